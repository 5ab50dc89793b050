// The neural reader's pre- and post-processing: picture to tensors, the
// detector's map to boxes, crops, CTC decoding, spacing, reading order and
// turned pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "detector_tiles.h"
#include "line_text.h"
#include "neural_image.h"
#include "page_turn.h"
#include "reading_order.h"
#include "text_boxes.h"

using namespace kova::neural;

namespace {

// A probability map with text-like blocks of `p` on 0.
struct Map {
    int width, height;
    std::vector<float> values;
    Map(int w, int h) : width(w), height(h), values(size_t(w) * size_t(h), 0.f) {}
    void Fill(int left, int top, int right, int bottom, float p = 0.9f) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) values[size_t(y) * size_t(width) + size_t(x)] = p;
    }
};

}  // namespace

TEST(DetectorInput, SizesAreMultiplesOf32WithinThePixelBudget) {
    struct Case {
        int width, height, limit, expectWidth, expectHeight;
    } cases[] = {
        {640, 300, 960, 640, 288},     // small enough: only rounded
        {2480, 3508, 960, 672, 960},   // A4 at 300 dpi: scaled to the pixel budget
        {1920, 1080, 960, 1056, 608},  // a full-screen capture
        {6000, 90, 960, 3840, 64},     // a long strip keeps its text tall enough to find
        {5000, 1, 960, 3840, 32},      // one pixel high and wider than four limits
        {1, 1, 960, 32, 32},
        {10, 20, 960, 32, 32},
    };
    for (const Case& c : cases) {
        DetectorSize s = DetectorSizeFor(c.width, c.height, c.limit);
        EXPECT_EQ(s.width, c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(s.height, c.expectHeight) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(s.scaleX, float(c.expectWidth) / float(c.width));
        EXPECT_FLOAT_EQ(s.scaleY, float(c.expectHeight) / float(c.height));
    }
    DetectorSize empty = DetectorSizeFor(0, 0, 960);
    EXPECT_EQ(empty.width, 0);
    EXPECT_TRUE(DetectorTensor(GreyImage(), empty).values.empty());
}

TEST(DetectorInput, ThreeNormalisedPlanes) {
    GreyImage picture(64, 32, 255);
    picture.At(0, 0) = 0;
    Tensor t = DetectorTensor(picture, DetectorSizeFor(64, 32, 960));
    ASSERT_EQ(t.shape, (std::vector<int64_t>{1, 3, 32, 64}));
    const size_t plane = 64 * 32;
    EXPECT_NEAR(t.values[0], (0.f - 0.485f) / 0.229f, 1e-4);           // black, first plane
    EXPECT_NEAR(t.values[1], (1.f - 0.485f) / 0.229f, 1e-4);           // white, first plane
    EXPECT_NEAR(t.values[plane + 1], (1.f - 0.456f) / 0.224f, 1e-4);   // second plane
    EXPECT_NEAR(t.values[2 * plane + 1], (1.f - 0.406f) / 0.225f, 1e-4);
}

TEST(DetectorInput, ShrinkingKeepsThinStrokes) {
    // A one-pixel line in a picture four times the limit still darkens the input.
    GreyImage picture(3840, 400, 255);
    for (int x = 0; x < 3840; ++x) picture.At(x, 201) = 0;
    GreyImage small = Resize(picture, 960, 100);
    int darkest = 255;
    for (int y = 0; y < 100; ++y) darkest = std::min<int>(darkest, small.At(480, y));
    EXPECT_LT(darkest, 255 - 40);
}

TEST(LineInput, ScaledToHeightPaddedWithZeros) {
    GreyImage line(100, 10, 255);
    for (int y = 0; y < 10; ++y) line.At(0, y) = 0;
    int used = 0;
    Tensor t = LineTensor(line, 48, 320, 3200, &used);
    ASSERT_EQ(t.shape, (std::vector<int64_t>{1, 3, 48, 480}));  // wider than the padding
    EXPECT_EQ(used, 480);
    t = LineTensor(GreyImage(20, 10, 255), 48, 320, 3200, &used);
    ASSERT_EQ(t.shape, (std::vector<int64_t>{1, 3, 48, 320}));
    EXPECT_EQ(used, 96);
    EXPECT_FLOAT_EQ(t.values[0], 1.f);    // white
    EXPECT_FLOAT_EQ(t.values[100], 0.f);  // padding
    // Black → −1; an over-long line is squeezed to the maximum width.
    t = LineTensor(GreyImage(10000, 10, 0), 48, 320, 3200, &used);
    EXPECT_EQ(used, 3200);
    EXPECT_FLOAT_EQ(t.values[5], -1.f);
    EXPECT_TRUE(LineTensor(GreyImage(), 48, 320, 3200, &used).values.empty());
    EXPECT_EQ(used, 0);
}

// A long line of ink blocks with white gaps at known places: every cut must
// fall in a gap, no piece may exceed the limit, and the pieces cover the line.
TEST(LineInput, LongLinesAreCutInGapsBetweenCharacters) {
    GreyImage line(1000, 20, 255);
    std::vector<bool> gap(1000, false);
    for (int x = 0; x < 1000; ++x) {
        bool white = x % 23 >= 18;  // 18 columns of "character", 5 of gap
        gap[size_t(x)] = white;
        if (!white)
            for (int y = 3; y < 17; ++y) line.At(x, y) = (x * 7 + y) % 3 ? 0 : 90;
    }
    for (int limit : {100, 137, 400}) {
        std::vector<int> starts = LinePieceStarts(line, limit);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), 0);
        for (size_t i = 0; i < starts.size(); ++i) {
            int right = i + 1 < starts.size() ? starts[i + 1] : line.width;
            EXPECT_GT(right, starts[i]) << limit;
            EXPECT_LE(right - starts[i], limit) << limit;
            if (i > 0) {
                EXPECT_TRUE(gap[size_t(starts[i])]) << "cut through ink at " << starts[i] << ", limit " << limit;
            }
        }
    }
    EXPECT_EQ(LinePieceStarts(line, 1000), std::vector<int>{0});
    EXPECT_EQ(LinePieceStarts(GreyImage(), 100), std::vector<int>{0});
    GreyImage piece = Columns(line, 990, 1200);
    EXPECT_EQ(piece.width, 10);
    EXPECT_EQ(piece.height, 20);
    EXPECT_EQ(piece.At(0, 5), line.At(990, 5));
}

TEST(TextBoxes, BlockBecomesItsUnclippedBoxInPicturePixels) {
    Map map(200, 60);
    map.Fill(40, 20, 140, 30);  // 100 × 10 text pixels
    // The map is of a picture twice its size.
    std::vector<Quad> boxes = BoxesFromMap(map.values.data(), 200, 60, 0.5f, 0.5f, 400, 120);
    ASSERT_EQ(boxes.size(), 1u);
    const Quad& q = boxes[0];
    // Pixel centres 40..139 × 20..29: 99 × 9, grown by 99·9·ratio / (2·108) on every side.
    const float d = 99.f * 9.f * DetectorSettings{}.unclipRatio / (2.f * 108.f);
    EXPECT_NEAR(q.Left(), (40 - d) * 2, 0.1);
    EXPECT_NEAR(q.Right(), (139 + d) * 2, 0.1);
    EXPECT_NEAR(q.Top(), (20 - d) * 2, 0.1);
    EXPECT_NEAR(q.Bottom(), (29 + d) * 2, 0.1);
    EXPECT_NEAR(q.p[0].x, q.Left(), 0.01);  // clockwise from the top left
    EXPECT_NEAR(q.p[0].y, q.Top(), 0.01);
    EXPECT_NEAR(q.p[2].x, q.Right(), 0.01);
    EXPECT_NEAR(q.score, 0.9f, 0.01);
}

TEST(TextBoxes, BoxesAtThePictureEdgesAreClipped) {
    Map map(100, 40);
    map.Fill(0, 0, 50, 8);      // top left corner
    map.Fill(60, 30, 100, 40);  // bottom right corner
    std::vector<Quad> boxes = BoxesFromMap(map.values.data(), 100, 40, 1.f, 1.f, 100, 40);
    ASSERT_EQ(boxes.size(), 2u);
    for (const Quad& q : boxes) {
        EXPECT_GE(q.Left(), 0.f);
        EXPECT_GE(q.Top(), 0.f);
        EXPECT_LE(q.Right(), 100.f);
        EXPECT_LE(q.Bottom(), 40.f);
    }
    EXPECT_FLOAT_EQ(boxes[0].Left(), 0.f);
    EXPECT_FLOAT_EQ(boxes[0].Top(), 0.f);
    EXPECT_FLOAT_EQ(boxes[1].Right(), 100.f);
    EXPECT_FLOAT_EQ(boxes[1].Bottom(), 40.f);
}

TEST(TextBoxes, WeakTinyAndEmptyMapsGiveNoBoxes) {
    Map map(100, 40);
    map.Fill(10, 10, 60, 20, 0.4f);  // above the pixel threshold, below the box threshold
    map.Fill(70, 10, 72, 30);        // two pixels wide
    EXPECT_TRUE(BoxesFromMap(map.values.data(), 100, 40, 1.f, 1.f, 100, 40).empty());
    Map empty(32, 32);
    EXPECT_TRUE(BoxesFromMap(empty.values.data(), 32, 32, 1.f, 1.f, 32, 32).empty());
    EXPECT_TRUE(BoxesFromMap(nullptr, 0, 0, 1.f, 1.f, 0, 0).empty());
    // A one-pixel-high picture stretched to the detector's 32 rows.
    Map flat(320, 32);
    flat.Fill(0, 0, 320, 32);
    std::vector<Quad> boxes = BoxesFromMap(flat.values.data(), 320, 32, 1.f, 32.f, 320, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].Top(), 0.f);
    EXPECT_FLOAT_EQ(boxes[0].Bottom(), 1.f);
}

TEST(TextBoxes, SlantedLineGetsItsRotatedRectangle) {
    // Points of a 100 × 10 rectangle turned by 30 degrees.
    const float angle = 0.5235988f, c = std::cos(angle), s = std::sin(angle);
    std::vector<Point> points;
    for (int u = 0; u <= 100; u += 2)
        for (int v = 0; v <= 10; v += 2) points.push_back(Point{50 + u * c - v * s, 20 + u * s + v * c});
    Quad q = MinimumAreaRectangle(points);
    float lengths[2] = {q.Width(), q.Height()};
    EXPECT_NEAR(std::max(lengths[0], lengths[1]), 100.f, 0.5);
    EXPECT_NEAR(std::min(lengths[0], lengths[1]), 10.f, 0.5);
}

TEST(Crops, UprightBoxIsCutOutAndTallBoxIsTurned) {
    GreyImage picture(40, 30, 200);
    picture.At(10, 5) = 0;  // the crop's top-left pixel
    Quad box;
    box.p[0] = {10, 5}, box.p[1] = {30, 5}, box.p[2] = {30, 15}, box.p[3] = {10, 15};
    bool turned = true;
    GreyImage crop = CropBox(picture, box, &turned);
    EXPECT_FALSE(turned);
    ASSERT_EQ(crop.width, 20);
    ASSERT_EQ(crop.height, 10);
    EXPECT_EQ(crop.At(0, 0), 0);
    EXPECT_EQ(crop.At(5, 5), 200);
    // A column 4 wide, 20 high: turned so its top ends up on the left.
    Quad column;
    column.p[0] = {10, 5}, column.p[1] = {14, 5}, column.p[2] = {14, 25}, column.p[3] = {10, 25};
    crop = CropBox(picture, column, &turned);
    EXPECT_TRUE(turned);
    ASSERT_EQ(crop.width, 20);
    ASSERT_EQ(crop.height, 4);
    EXPECT_EQ(crop.At(0, 3), 0);
    EXPECT_TRUE(CropBox(GreyImage(), box).Empty());
}

TEST(Ctc, DecodesWithTheKeyListBlankAndSpace) {
    KeyList keys;
    ASSERT_TRUE(keys.Load("a\nb\r\n\xE4\xB8\xAD\n"));  // a, b, 中
    ASSERT_EQ(keys.Size(), 3u);
    // Classes: 0 blank, 1 a, 2 b, 3 中, 4 space.
    const int steps[] = {1, 1, 0, 1, 2, 4, 3, 3, 0};
    std::vector<float> p(9 * 5, 0.01f);
    for (int s = 0; s < 9; ++s) p[size_t(s) * 5 + size_t(steps[s])] = 0.9f;
    p[1] = 0.6f;  // the first step of the first a is less sure
    std::vector<DecodedCharacter> out = DecodeCtc(p.data(), 9, 5, keys);
    std::u32string text;
    for (const DecodedCharacter& c : out) text += c.code;
    EXPECT_EQ(text, U"aab \u4E2D");
    EXPECT_EQ(out[0].firstStep, 0);
    EXPECT_EQ(out[0].lastStep, 1);
    EXPECT_FLOAT_EQ(out[0].confidence, 0.9f);
    EXPECT_EQ(out[4].firstStep, 6);
    EXPECT_EQ(out[4].lastStep, 7);
    EXPECT_TRUE(DecodeCtc(p.data(), 0, 5, keys).empty());
}

TEST(Ctc, KeyListRejectsBrokenText) {
    KeyList keys;
    EXPECT_FALSE(keys.Load(""));
    EXPECT_FALSE(keys.Load("\xE4\xB8\n"));  // cut UTF-8
    EXPECT_FALSE(keys.Load("\xFF\n"));
    EXPECT_EQ(keys.Size(), 0u);
    EXPECT_EQ(keys.CodeOf(1), char32_t(0));
}

namespace {

// Characters of `text` as a font sets them: CJK characters one `advance`
// apart, Latin ones about half that. A space read where the picture has none
// takes no room; with a visible gap the rest moves on by `gap`.
std::vector<PlacedCharacter> Placed(const std::u32string& text, float advance, float gap) {
    std::vector<PlacedCharacter> out;
    float x = 0;
    for (char32_t c : text) {
        if (c == U' ') {
            out.push_back(PlacedCharacter{c, x, x, 0.9f});
            x += gap;
            continue;
        }
        float width = IsCjk(c) ? advance : 0.55f * advance;
        out.push_back(PlacedCharacter{c, x + 0.2f * width, x + 0.8f * width, 0.9f});
        x += width;
    }
    return out;
}

std::u32string Text(const std::vector<PlacedCharacter>& line) {
    std::u32string s;
    for (const PlacedCharacter& c : line) s += c.code;
    return s;
}

}  // namespace

TEST(Spacing, ChineseTextKeepsOnlyVisibleGaps) {
    struct Case {
        std::u32string read;
        float gap;  // room the picture gives each space, in advances
        std::u32string expected;
    } cases[] = {
        {U"\u81EA 12 \u6708 1 \u65E5\u8D77", 0.f, U"\u81EA12\u67081\u65E5\u8D77"},  // 自 12 月 1 日起
        {U"\u4E2D \u6587\u5B57", 0.f, U"\u4E2D\u6587\u5B57"},
        {U"\u4E2D \u6587\u5B57", 0.5f, U"\u4E2D \u6587\u5B57"},  // a gap of half a character stays
        {U"\u5171 4 \u4E2A\u9879\u76EE", 0.3f, U"\u5171 4 \u4E2A\u9879\u76EE"},  // 共 4 个项目, set with spaces
        {U"hello  world", 0.f, U"hello world"},  // Latin words keep one space
        {U" kova OCR ", 0.f, U"kova OCR"},       // none at the ends
        {U"\u540D\u79F0 : x", 0.f, U"\u540D\u79F0 : x"},  // ASCII punctuation is not joined
        {U"\u8C22\u8C22 \uFF01", 0.f, U"\u8C22\u8C22\uFF01"},  // full-width punctuation is
    };
    for (const Case& c : cases) {
        std::vector<PlacedCharacter> line = Placed(c.read, 10.f, c.gap * 10.f);
        EXPECT_EQ(Text(ApplySpacing(line, CjkAdvance(line, 10.f))), c.expected) << int(&c - cases);
    }
}

// A line read with little confidence is still text when it holds a letter,
// a digit or an ideograph, however short; of doubtful marks alone only those
// on a box smaller than the page's lines (dust, a fleck of picture texture)
// are dropped.
TEST(KeepingLines, DoubtfulTextStaysAndOnlySpecksGo) {
    struct Case {
        const char* what;
        std::u32string read;
        float confidence;
        float width, height, usualThickness;  // picture pixels
        bool kept;
    } cases[] = {
        {"a sure line", U"\u516C\u4EA4\u7EBF\u8DEF", 0.95f, 200, 40, 40, true},
        {"a sure lone bracket", U"}", 0.9f, 12, 21, 40, true},
        {"a sure lone dot", U".", 0.9f, 6, 6, 40, true},
        {"a doubtful lone digit", U"1", 0.3f, 12, 21, 40, true},
        {"a doubtful short word", U"OK", 0.35f, 30, 21, 40, true},
        {"a doubtful ideograph", U"\u4E2D", 0.2f, 24, 24, 40, true},
        {"doubtful text among marks", U"a.,b", 0.4f, 40, 21, 40, true},
        {"doubtful kana", U"\u30A2", 0.3f, 20, 20, 40, true},
        {"doubtful hangul", U"\uD55C", 0.3f, 20, 20, 40, true},
        {"doubtful full-width digits", U"\uFF11\uFF12", 0.3f, 40, 20, 40, true},
        {"a doubtful accented letter", U"\u00E9", 0.3f, 12, 21, 40, true},
        {"a doubtful tiny digit", U"1", 0.3f, 5, 6, 40, true},
        {"a doubtful bracket at text size", U"}", 0.4f, 12, 21, 40, true},
        {"a doubtful bracket alone on its page", U"}", 0.4f, 12, 21, 12, true},
        {"a doubtful dash as long as a word", U"\u2014\u2014", 0.3f, 31, 6, 40, true},
        {"a doubtful dot", U".", 0.3f, 6, 6, 40, false},
        {"a doubtful hyphen", U"-", 0.3f, 9, 5, 40, false},
        {"doubtful full-width marks", U"\u3001\u3002", 0.3f, 11, 8, 40, false},
        {"a doubtful speck alone on its page", U"\u00B7", 0.3f, 6, 6, 6, false},
        {"a doubtful fleck on a page of large print", U"'", 0.3f, 20, 20, 110, false},
        {"nothing read", U"", 0.f, 30, 20, 40, false},
        {"only spaces", U"  ", 0.9f, 30, 20, 40, false},
    };
    for (const Case& c : cases) {
        std::vector<PlacedCharacter> line = Placed(c.read, 10.f, 0.f);
        for (PlacedCharacter& p : line) p.confidence = c.confidence;
        EXPECT_EQ(KeepReadLine(line, c.width, c.height, c.usualThickness, 0.5f), c.kept) << c.what;
    }
}

TEST(KeepingLines, WordCharactersAreLettersDigitsIdeographsKanaAndHangul) {
    for (char32_t c : std::u32string(U"aZ09\u00E9\u00DF\u0416\u03A9\u4E2D\u3005\u3400\u30A2\u3042\uD55C\uFF11\uFF21"
                                     U"\U00020000"))
        EXPECT_TRUE(IsWordCharacter(c)) << std::hex << uint32_t(c);
    for (char32_t c : std::u32string(U".,;:!?-_|~'\"(){}#*+=/\\\u00B7\u00D7\u2014\u2026\u3001\u3002\u300C\uFF0C"
                                     U"\uFF01\uFF08\u30FB\u25A1 "))
        EXPECT_FALSE(IsWordCharacter(c)) << std::hex << uint32_t(c);
}

TEST(ReadingOrder, ColumnsLeftToRightLinesTopToBottom) {
    // A heading over two text columns, then a footer across both.
    std::vector<Bounds> boxes = {
        {420, 110, 800, 130},  // 0 right column, line 1
        {20, 20, 800, 50},     // 1 heading
        {20, 110, 400, 130},   // 2 left column, line 1
        {20, 140, 400, 160},   // 3 left column, line 2
        {420, 140, 800, 160},  // 4 right column, line 2
        {20, 300, 800, 320},   // 5 footer
    };
    std::vector<std::vector<int>> expected = {{1}, {2}, {3}, {0}, {4}, {5}};
    EXPECT_EQ(ReadingOrder(boxes), expected);
}

TEST(ReadingOrder, ReceiptRowsStayTogether) {
    // Item names and prices: the price column is too narrow to be a column of text.
    std::vector<Bounds> boxes = {
        {300, 50, 360, 70}, {20, 50, 150, 70},   // row 1: price, name
        {20, 80, 170, 100}, {300, 81, 360, 99},  // row 2
        {20, 20, 360, 40},                       // title
    };
    std::vector<std::vector<int>> expected = {{4}, {1, 0}, {2, 3}};
    EXPECT_EQ(ReadingOrder(boxes), expected);
    EXPECT_TRUE(ReadingOrder({}).empty());
}

TEST(ReadingOrder, SlantedLinesThatTouchStayApart) {
    // Lines of a photographed page overlap a little; no white band separates them.
    std::vector<Bounds> boxes = {{10, 38, 400, 62}, {10, 10, 400, 42}, {10, 58, 400, 90}};
    std::vector<std::vector<int>> expected = {{1}, {0}, {2}};
    EXPECT_EQ(ReadingOrder(boxes), expected);
}

// A textured or dithered ground gives the detector thousands of specks;
// only the boxes kept count against the cap, so the text below them is
// still found, and the cap still bounds the boxes.
TEST(TextBoxes, SpecksAboveTheTextDoNotUseUpTheCap) {
    Map map(400, 400);
    for (int y = 0; y < 300; y += 3)
        for (int x = (y / 3) % 2; x < 400; x += 3) map.Fill(x, y, x + 1, y + 1);  // 13 000 one-pixel specks
    map.Fill(40, 350, 300, 362);
    std::vector<Quad> boxes = BoxesFromMap(map.values.data(), 400, 400, 1.f, 1.f, 400, 400);
    ASSERT_EQ(boxes.size(), 1u);  // the block's, grown by its margin
    EXPECT_GT(boxes[0].Top(), 300.f);
    EXPECT_LT(boxes[0].Top(), 350.f);
    EXPECT_GT(boxes[0].Bottom(), 362.f);

    Map blocks(400, 400);  // 40 × 40 blocks that are all boxes
    for (int y = 0; y < 400; y += 10)
        for (int x = 0; x < 400; x += 10) blocks.Fill(x, y, x + 5, y + 5);
    DetectorSettings settings;
    settings.maxCandidates = 1000;
    EXPECT_EQ(BoxesFromMap(blocks.values.data(), 400, 400, 1.f, 1.f, 400, 400, settings).size(), 1000u);
}

// A region much taller than wide goes to the detector in overlapping tiles,
// each at the scale a square region of its width gets; ordinary pages stay whole.
TEST(DetectorTiles, TallRegionsAreCutIntoOverlappingTilesAtTheirWidthsScale) {
    struct Case {
        int width, height;
        size_t tiles;
    } cases[] = {
        {420, 16000, 14},   // a long chat captured by scrolling
        {1080, 16000, 20},  // a phone's
        {2480, 3508, 1},    // A4 at 300 dpi
        {1920, 1080, 1},
        {720, 1300, 1},     // up to half as many rows again as a tile
        {40, 16000, 6},     // a narrow column: four limits on a side
        {10, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<RowSpan> tiles = DetectorTiles(c.width, c.height, 960);
        ASSERT_EQ(tiles.size(), c.tiles);
        EXPECT_EQ(tiles.front().top, 0);
        EXPECT_EQ(tiles.back().bottom, c.height);
        if (tiles.size() == 1) continue;
        const float square = DetectorSizeFor(c.width, c.width, 960).scaleY;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const int rows = tiles[i].bottom - tiles[i].top;
            // Not shrunk beyond the scale of a square region (the rounding to 32 aside).
            EXPECT_GE(DetectorSizeFor(c.width, rows, 960).scaleY, 0.95f * std::min(square, 1.f)) << i;
            if (i > 0) {
                EXPECT_GE(tiles[i - 1].bottom - tiles[i].top, rows / 4) << i;
            }
        }
    }
}

TEST(DetectorTiles, LinesOfOverlappingTilesAreKeptOnceAndWhole) {
    auto box = [](float top, float bottom, float left = 10, float right = 300) {
        Quad q;
        q.p[0] = {left, top}, q.p[1] = {right, top}, q.p[2] = {right, bottom}, q.p[3] = {left, bottom};
        q.score = 0.9f;
        return q;
    };
    const std::vector<RowSpan> tiles = {{0, 1000}, {750, 1750}, {1500, 2500}};
    const std::vector<std::vector<Quad>> found = {
        {box(0, 20),                    // at the region's top: whole
         box(100, 130),                 // in tile 0 only
         box(800, 830),                 // in the overlap: whole in tiles 0 and 1
         box(980, 1000)},               // cut by tile 0's lower edge
        {box(801, 829, 12, 298),        // the overlap's line again
         box(975, 1010),                // the cut line, whole
         box(1300, 1750)},              // the upper part of a line taller than the overlap
        {box(1500, 1900),               // its lower part
         box(2400, 2430),
         box(2480, 2500)},              // at the region's bottom: whole
    };
    std::vector<Quad> joined = JoinTileBoxes(tiles, found, 2500);
    std::sort(joined.begin(), joined.end(), [](const Quad& a, const Quad& b) { return a.Top() < b.Top(); });
    const std::vector<std::pair<float, float>> expected = {{0, 20},       {100, 130},   {800, 830},  {975, 1010},
                                                           {1300, 1900}, {2400, 2430}, {2480, 2500}};
    ASSERT_EQ(joined.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(joined[i].Top(), expected[i].first, 1.f) << i;
        EXPECT_NEAR(joined[i].Bottom(), expected[i].second, 1.f) << i;
        EXPECT_NEAR(joined[i].Left(), 10.f, 2.f) << i;
        EXPECT_NEAR(joined[i].Right(), 300.f, 2.f) << i;
    }
}

// Turned pages: the quarter turns, boxes placed back, and the signs of a page
// that lies sideways or upside down.
namespace {

Quad Box(float left, float top, float right, float bottom) {
    Quad q;
    q.p[0] = {left, top}, q.p[1] = {right, top}, q.p[2] = {right, bottom}, q.p[3] = {left, bottom};
    return q;
}

ReadLine LineOf(size_t characters, float confidence) {
    ReadLine line;
    for (size_t i = 0; i < characters; ++i) line.characters.push_back(ReadCharacter{U'字', {}, confidence});
    return line;
}

}  // namespace

TEST(PageTurn, EveryPixelComesBackToItsPlace) {
    // A 5 × 3 picture whose pixels are all different.
    GreyImage picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) picture.At(x, y) = uint8_t(10 * y + x);
    // Where the top-left pixel goes: a clockwise quarter turn takes it to the top right.
    const struct {
        int quarters, width, height, cornerX, cornerY;
    } turns[] = {{0, 5, 3, 0, 0}, {1, 3, 5, 2, 0}, {2, 5, 3, 4, 2}, {3, 3, 5, 0, 4}, {-1, 3, 5, 0, 4}, {5, 3, 5, 2, 0}};
    for (const auto& t : turns) {
        GreyImage turned = Turned(picture, t.quarters);
        ASSERT_EQ(turned.width, t.width) << t.quarters;
        ASSERT_EQ(turned.height, t.height) << t.quarters;
        EXPECT_EQ(turned.At(t.cornerX, t.cornerY), picture.At(0, 0)) << t.quarters;
        // Each pixel of the turned picture, placed back, lands on the pixel it came from.
        for (int v = 0; v < turned.height; ++v)
            for (int u = 0; u < turned.width; ++u) {
                Bounds back = UnturnedBounds(Bounds{float(u), float(v), float(u + 1), float(v + 1)}, t.quarters, 5, 3);
                ASSERT_FLOAT_EQ(back.right - back.left, 1.f);
                ASSERT_FLOAT_EQ(back.bottom - back.top, 1.f);
                EXPECT_EQ(picture.At(int(back.left), int(back.top)), turned.At(u, v))
                    << t.quarters << " at " << u << "," << v;
            }
    }
    // Turned twice by half a turn, the picture is itself again.
    EXPECT_EQ(Turned(Turned(picture, 2), 2).pixels, picture.pixels);
}

TEST(PageTurn, BoxesHalfTurnedKeepTheirCornerOrder) {
    std::vector<Quad> turned = HalfTurned({Box(10, 20, 110, 40)}, 200, 100);
    ASSERT_EQ(turned.size(), 1u);
    const Quad& q = turned[0];
    EXPECT_FLOAT_EQ(q.Left(), 90);
    EXPECT_FLOAT_EQ(q.Right(), 190);
    EXPECT_FLOAT_EQ(q.Top(), 60);
    EXPECT_FLOAT_EQ(q.Bottom(), 80);
    // Still clockwise from the top left: the top edge is the long one.
    EXPECT_FLOAT_EQ(q.p[0].x, 90);
    EXPECT_FLOAT_EQ(q.p[0].y, 60);
    EXPECT_FLOAT_EQ(q.Width(), 100);
    EXPECT_FLOAT_EQ(q.Height(), 20);
}

TEST(PageTurn, TextRunningUpThePageIsToldFromColumnsAndCharacters) {
    const struct {
        const char* page;
        std::vector<Quad> boxes;
        bool sideways;
    } pages[] = {
        {"lines across", {Box(0, 0, 300, 20), Box(0, 30, 280, 50), Box(0, 60, 200, 80)}, false},
        {"lines up the page", {Box(0, 0, 20, 300), Box(30, 0, 50, 280), Box(60, 0, 80, 200)}, true},
        {"two lines only", {Box(0, 0, 20, 300), Box(30, 0, 50, 280)}, false},
        {"single characters", {Box(0, 0, 20, 22), Box(30, 0, 50, 22), Box(60, 0, 80, 22), Box(90, 0, 110, 22)},
         false},
        // A page of lines across with a few narrow upright boxes (a scroll bar's
        // marks, a table's rule) stays upright.
        {"mostly across",
         {Box(0, 0, 600, 20), Box(0, 30, 580, 50), Box(0, 60, 500, 80), Box(700, 0, 710, 200),
          Box(720, 0, 730, 200)},
         false},
        {"a column beside a longer one", {Box(0, 0, 300, 20), Box(0, 0, 20, 400), Box(30, 0, 50, 400),
                                          Box(60, 0, 80, 300)}, true},
    };
    for (const auto& p : pages) EXPECT_EQ(TextRunsSideways(p.boxes), p.sideways) << p.page;
}

TEST(PageTurn, UpsideDownOnlyWhenMostLinesClearlySaySo) {
    const struct {
        std::vector<float> lines;
        bool upsideDown;
    } verdicts[] = {
        {{}, false},
        {{0.99f, 0.98f, 0.95f}, true},
        {{0.99f, 0.02f, 0.95f}, false},     // two against one: not clear enough
        {{0.99f, 0.5f, 0.6f, 0.97f}, true},  // undecided lines do not count
        {{0.6f, 0.7f, 0.5f}, false},
        {{0.01f, 0.02f, 0.95f}, false},
    };
    for (const auto& v : verdicts)
        EXPECT_EQ(MostLinesUpsideDown(v.lines), v.upsideDown) << ::testing::PrintToString(v.lines);
}

TEST(PageTurn, ReadingOfAnUpsideDownPageLooksDoubtful) {
    const struct {
        const char* reading;
        std::vector<ReadLine> lines;
        size_t rows;
        bool doubtful;
    } readings[] = {
        {"every row read surely", {LineOf(10, 0.99f), LineOf(8, 0.97f)}, 2, false},
        {"most rows dropped", {LineOf(10, 0.99f)}, 3, true},
        {"rows read unsurely", {LineOf(10, 0.6f), LineOf(8, 0.7f)}, 2, true},
        {"one unsure line among sure ones", {LineOf(10, 0.99f), LineOf(10, 0.99f), LineOf(2, 0.5f)}, 3, false},
        {"nothing found", {}, 0, false},
    };
    for (const auto& r : readings) EXPECT_EQ(ReadingLooksDoubtful(r.lines, r.rows), r.doubtful) << r.reading;
}

// Gaps the picture shows between characters: blank columns of the line crop
// wider than its letter spacing become spaces where the recognizer gave none.
namespace {

// A crop 20 rows high on a light ground, ink in the given column ranges.
GreyImage CropWithInk(int width, std::vector<std::pair<int, int>> inked) {
    GreyImage crop(width, 20, 240);
    for (auto [left, right] : inked)
        for (int y = 3; y < 17; ++y)
            for (int x = left; x < right; ++x) crop.At(x, y) = 30;
    return crop;
}

std::u32string Codes(const std::vector<PlacedCharacter>& line) {
    std::u32string s;
    for (const PlacedCharacter& c : line) s += c.code;
    return s;
}

PlacedCharacter Char(char32_t code, float centre) { return PlacedCharacter{code, centre - 2, centre + 2, 0.9f}; }

}  // namespace

TEST(SeenGaps, BlankRunsLieBetweenTheInkOnly) {
    int inkHeight = 0;
    std::vector<BlankRun> runs = BlankRuns(CropWithInk(100, {{5, 19}, {21, 35}, {45, 59}}), inkHeight);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].left, 19);
    EXPECT_EQ(runs[0].right, 21);
    EXPECT_EQ(runs[1].left, 35);
    EXPECT_EQ(runs[1].right, 45);
    EXPECT_EQ(inkHeight, 14);
    EXPECT_TRUE(BlankRuns(GreyImage(50, 20, 240), inkHeight).empty());  // no ink: no gap
    EXPECT_EQ(inkHeight, 0);
    EXPECT_TRUE(BlankRuns(GreyImage(), inkHeight).empty());
}

TEST(SeenGaps, WideBlanksBetweenCharactersBecomeSpacesThatTheSpacingKeeps) {
    // Four ideographs 14 wide; the second and third apart by 8 (a menu's
    // two spaces), the others by 2; the third has a blank of 4 inside it (儿).
    const std::vector<BlankRun> runs = {{14, 16}, {30, 38}, {44, 48}, {52, 54}};
    const float em = 14;
    std::vector<PlacedCharacter> line = {Char(U'文', 7), Char(U'件', 23), Char(U'儿', 45), Char(U'童', 61)};
    AddSeenGaps(line, runs, 1.f, em);
    EXPECT_EQ(Codes(line), U"文件 儿童");
    ASSERT_EQ(line.size(), 5u);
    EXPECT_TRUE(line[2].seenGap);
    // The spacing convention keeps it, though the centres are close.
    EXPECT_EQ(Codes(ApplySpacing(line, 20.f)), U"文件 儿童");

    // Beside a figure a single space (a quarter em) shows; beside a colon
    // set in a full-width cell the blank is the colon's own, and beside a
    // narrow figure the figure's.
    const std::vector<BlankRun> narrow = {{14, 19}};
    std::vector<PlacedCharacter> figure = {Char(U'共', 7), Char(U'4', 23)};
    AddSeenGaps(figure, narrow, 1.f, em);
    EXPECT_EQ(Codes(figure), U"共 4");
    const std::vector<BlankRun> colon = {{5, 14}};
    std::vector<PlacedCharacter> label = {Char(U'：', 3), Char(U'张', 21)};
    AddSeenGaps(label, colon, 1.f, em);
    EXPECT_EQ(Codes(label), U"：张");
    std::vector<PlacedCharacter> date = {Char(U'1', 7), Char(U'日', 23)};
    AddSeenGaps(date, narrow, 1.f, em);
    EXPECT_EQ(Codes(date), U"1日");

    // A space the recognizer gave already is not doubled; between Latin
    // letters its own spacing stands.
    std::vector<PlacedCharacter> spaced = {Char(U'字', 5), Char(U' ', 12), Char(U'b', 20)};
    AddSeenGaps(spaced, {{8, 16}}, 1.f, em);
    EXPECT_EQ(Codes(spaced), U"字 b");
    std::vector<PlacedCharacter> letters = {Char(U'M', 5), Char(U'B', 20)};
    AddSeenGaps(letters, {{8, 16}}, 1.f, em);
    EXPECT_EQ(Codes(letters), U"MB");
}
