// Reads our rendered samples with the installed models.
#include "tess/page_reader.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kova::engines;

namespace {

struct GreyFile {
    std::vector<uint8_t> pixels;
    std::vector<const uint8_t*> rows;
    int width = 0, height = 0;
};

GreyFile Load(const std::string& name) {
    GreyFile file;
    std::string path = std::string(KOVA_SAMPLES) + "/" + name;
    PIX* pix = pixRead(path.c_str());
    if (!pix) return file;
    PIX* grey = pixConvertTo8(pix, 0);
    file.width = pixGetWidth(grey), file.height = pixGetHeight(grey);
    file.pixels.resize(size_t(file.width) * file.height);
    for (int y = 0; y < file.height; ++y)
        for (int x = 0; x < file.width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(grey, x, y, &v);
            file.pixels[size_t(y) * file.width + x] = static_cast<uint8_t>(v);
        }
    for (int y = 0; y < file.height; ++y) file.rows.push_back(&file.pixels[size_t(y) * file.width]);
    pixDestroy(&grey);
    pixDestroy(&pix);
    return file;
}

std::string Utf8(const std::vector<Glyph>& glyphs) {
    std::string out;
    for (const Glyph& g : glyphs) {
        uint32_t c = g.codes[0];
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
        else out += char(0xE0 | c >> 12), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
    return out;
}

PageSource Source(const GreyFile& file) {
    PageSource page;
    page.grey = file.rows.data();
    page.width = file.width, page.height = file.height;
    return page;
}

}  // namespace

TEST(TessEngine, ReadsAChineseLineWithBoxesInsideTheLine) {
    GreyFile file = Load("page.png");
    ASSERT_GT(file.width, 0);
    // The second line of the page: "kovaOCR 可以在没有网络的情况下识别图片中的文字。"
    Rect line{60, 150, 1240, 215};
    std::vector<Glyph> glyphs;
    ASSERT_TRUE(ReadRectangle("chi_sim+eng", Source(file), line, ReadMode::kLine, glyphs));
    EXPECT_EQ(Utf8(glyphs), "kovaOCR可以在没有网络的情况下识别图片中的文字。");
    ASSERT_FALSE(glyphs.empty());
    EXPECT_TRUE(glyphs[0].wordStart);
    for (const Glyph& g : glyphs) {
        EXPECT_GE(g.left, line.left);
        EXPECT_LE(g.right, line.right);
        EXPECT_GE(g.top, line.top);
        EXPECT_LE(g.bottom, line.bottom);
        EXPECT_LT(g.left, g.right);
    }
    EXPECT_LT(glyphs[0].left, glyphs[1].left);
}

TEST(TessEngine, SmallScreenTextIsEnlargedAndReadBack) {
    GreyFile file = Load("screenshot.png");
    ASSERT_GT(file.width, 0);
    Rect line{10, 148, 300, 172};  // "Settings saved at 10:42", 15-pixel text
    std::vector<Glyph> glyphs;
    ASSERT_TRUE(ReadRectangle("chi_sim+eng", Source(file), line, ReadMode::kLine, glyphs));
    std::string text = Utf8(glyphs);
    EXPECT_EQ(text, "Settingssavedat10:42");
    // Boxes come back at the picture's own scale.
    ASSERT_FALSE(glyphs.empty());
    EXPECT_LT(glyphs.back().right, 300);
    EXPECT_GT(glyphs.back().left, 100);
}

TEST(TessEngine, MissingModelsAndEmptyRectangles) {
    GreyFile file = Load("page.png");
    std::vector<Glyph> glyphs;
    EXPECT_FALSE(ModelsInstalled("xyz_missing"));
    EXPECT_FALSE(ModelsInstalled(""));
    EXPECT_FALSE(ReadRectangle("xyz_missing", Source(file), Rect{0, 0, 100, 100}, ReadMode::kLine, glyphs));
    // A rectangle entirely outside the page reads nothing and does not fail.
    EXPECT_TRUE(ReadRectangle("eng", Source(file), Rect{5000, 5000, 6000, 6000}, ReadMode::kLine, glyphs));
    EXPECT_TRUE(glyphs.empty());
}

TEST(TessEngine, LightTextOnADarkBarIsRead) {
    GreyFile file = Load("screenshot.png");
    ASSERT_GT(file.width, 0);
    Rect bar{0, 0, 200, 34};  // white menu titles on the blue title bar
    std::vector<Glyph> glyphs;
    ASSERT_TRUE(ReadRectangle("chi_sim+eng", Source(file), bar, ReadMode::kLine, glyphs));
    EXPECT_EQ(Utf8(glyphs), "文件编辑视图帮助");
}

// A tight box around light text on a dark bar: its edge is the bar, so it is
// read inverted even though the light text makes up much of the box.
TEST(TessEngine, TightBoxOnADarkBarIsReadInverted) {
    GreyFile file = Load("screenshot.png");
    ASSERT_GT(file.width, 0);
    Rect tight{12, 12, 156, 29};
    Ground ground = MeasureGround(Source(file), tight);
    EXPECT_TRUE(ground.invert);
    EXPECT_GT(ground.inkRows, 8);
    std::vector<Glyph> glyphs;
    ASSERT_TRUE(ReadRectangle("chi_sim+eng", Source(file), tight, ReadMode::kLine, glyphs));
    EXPECT_EQ(Utf8(glyphs), "文件编辑视图帮助");
    // Dark text on paper is not inverted.
    EXPECT_FALSE(MeasureGround(Source(file), Rect{10, 148, 300, 172}).invert);
}

std::vector<int> Tops(const std::vector<LayoutBox>& boxes) {
    std::vector<int> tops;
    for (const LayoutBox& b : boxes) tops.push_back(b.top);
    return tops;
}

// The page layout gives every text row as one line, top to bottom: the
// rendered page has ten rows, the screenshot six (its title bar included,
// light text on a filled bar, and its bold heading, which the analysis alone
// takes for a picture).
TEST(TessLayout, FindsEveryTextRowOnceInReadingOrder) {
    struct Case {
        const char* picture;
        size_t rows;
        Rect area;
    };
    const Case cases[] = {
        {"page.png", 10, Rect{0, 0, 100000, 100000}},
        {"screenshot.png", 6, Rect{0, 0, 100000, 100000}},
        {"page.png", 5, Rect{0, 0, 1240, 380}},  // the upper part only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        GreyFile file = Load(c.picture);
        ASSERT_GT(file.width, 0);
        std::vector<LayoutBox> boxes;
        ASSERT_TRUE(LayoutOfRectangle(Source(file), c.area, boxes));
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const LayoutBox& b) { return b.picture; }),
                    boxes.end());
        ASSERT_EQ(boxes.size(), c.rows);
        std::vector<int> tops = Tops(boxes);
        EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
        for (const LayoutBox& b : boxes) {
            EXPECT_FALSE(b.vertical);
            EXPECT_GE(b.left, 0);
            EXPECT_GE(b.top, 0);
            EXPECT_LE(b.right, std::min(file.width, c.area.right));
            EXPECT_LE(b.bottom, std::min(file.height, c.area.bottom));
            EXPECT_LT(b.bottom - b.top, 80);  // one row each, never two
        }
    }
}

// What the analysis took for pictures: a bold word or a title of line
// height is read as a line; a photograph, which comes as strips of line
// height that touch, is a picture as a whole, and so is anything taller than
// one and a half text lines.
TEST(TessLayout, PhotographStripsArePicturesBoldWordsAreText) {
    const int line = 40;  // the page's typical text line height
    struct Piece {
        LayoutBox box;
        bool picture;
    };
    auto Box = [](int left, int top, int right, int bottom) { return LayoutBox{left, top, right, bottom}; };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
    } cases[] = {
        {"a lone bold word", {{Box(100, 100, 300, 140), false}}},
        {"a lone piece taller than a line and a half", {{Box(100, 100, 300, 161), true}}},
        {"strips of a photograph, touching and overlapping",
         {{Box(0, 200, 500, 240), true}, {Box(10, 240, 480, 290), true}, {Box(0, 288, 500, 296), true},
          {Box(0, 296, 500, 330), true}, {Box(0, 331, 300, 380), true}}},
        {"three bold lines apart by their leading",
         {{Box(100, 100, 400, 140), false}, {Box(100, 150, 400, 190), false}, {Box(100, 200, 400, 240), false}}},
        {"two touching strips no taller than three lines",
         {{Box(0, 0, 400, 40), false}, {Box(0, 40, 400, 80), false}}},
        {"a bold word beside a photograph",
         {{Box(0, 0, 500, 45), true}, {Box(0, 45, 500, 90), true}, {Box(0, 90, 500, 135), true},
          {Box(600, 50, 700, 90), false}}},
        {"strips above one another that do not overlap sideways",
         {{Box(0, 0, 100, 40), false}, {Box(200, 40, 300, 80), false}, {Box(0, 80, 100, 120), false},
          {Box(200, 120, 300, 160), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<LayoutBox> boxes;
        for (const Piece& p : c.pieces) boxes.push_back(p.box);
        MarkPictures(boxes, line);
        ASSERT_EQ(boxes.size(), c.pieces.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(boxes[i].picture, c.pieces[i].picture);
            EXPECT_EQ(boxes[i].top, c.pieces[i].box.top);
        }
    }
}

TEST(TessLayout, BlankAndMissingPages) {
    std::vector<uint8_t> white(200 * 100, 255);
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < 100; ++y) rows.push_back(&white[size_t(y) * 200]);
    PageSource page;
    page.grey = rows.data(), page.width = 200, page.height = 100;
    std::vector<LayoutBox> boxes{LayoutBox{}};
    EXPECT_TRUE(LayoutOfRectangle(page, Rect{0, 0, 200, 100}, boxes));
    EXPECT_TRUE(boxes.empty());
    // A rectangle off the page: nothing, no failure.
    EXPECT_TRUE(LayoutOfRectangle(page, Rect{300, 300, 400, 400}, boxes));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(AnalyseLayout(GreyPicture{}, boxes));
}

namespace {

Glyph At(uint16_t code, int left, int right, uint8_t confidence = 95) {
    Glyph g;
    g.codes[0] = code, g.confidence[0] = confidence;
    g.left = left, g.right = right, g.top = 0, g.bottom = 20;
    return g;
}

}  // namespace

// A mixed line: the ideographic model's sure ideographs, the Latin model's letters.
TEST(TessEngine, MixedLineKeepsTheIdeographsBesideTheLatinReading) {
    struct Case {
        const char* what;
        std::vector<Glyph> first, latin;
        const char* want;
    } cases[] = {
        {"a label before an address",
         {At(0x96FB, 0, 20), At(0x5B50, 22, 42), At(0x90F5, 44, 64), At('w', 70, 78, 60)},
         {At('S', 0, 18), At('T', 24, 40), At('i', 44, 62), At('w', 70, 78), At('a', 78, 86)}, "電子郵wa"},
        {"one or two ideographs inside a Latin line are misread letters",
         {At(0x4EBA, 0, 10), At(0x53CA, 10, 20), At('d', 24, 32), At(0x4E00, 40, 48)},
         {At('&', 0, 20), At('d', 24, 32), At('-', 40, 48)}, "&d-"},
        {"an unsure ideograph is a misread letter", {At(0x53E3, 0, 10, 40), At('b', 10, 18)},
         {At('o', 0, 10), At('b', 10, 18)}, "ob"},
        {"full-width punctuation is the Latin reading's", {At('a', 0, 8), At(0xFF0C, 8, 12), At('b', 14, 22)},
         {At('a', 0, 8), At(',', 8, 11), At('b', 14, 22)}, "a,b"},
        {"nothing read by the first", {}, {At('x', 0, 8)}, "x"},
        {"a glyph the Latin model put between two kept ideographs",
         {At(0x4E09, 0, 20), At(0x4E09, 30, 50), At(0x4E09, 60, 80), At('x', 90, 98)},
         {At('3', 0, 12), At('4', 18, 32), At('7', 48, 62), At('x', 90, 98)}, "三三三x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Glyph> merged = KeepIdeographs(c.first, c.latin);
        EXPECT_EQ(Utf8(merged), c.want);
        ASSERT_FALSE(merged.empty());
        EXPECT_TRUE(merged[0].lineStart);
        for (size_t i = 1; i < merged.size(); ++i) EXPECT_LE(merged[i - 1].left, merged[i].left);
    }
}

// On a Latin page, a line that holds ideographs keeps a Chinese name of two:
// "Li Na 李娜" read by the Latin model alone came out "Li Na 348".
TEST(TessEngine, NameOfTwoIdeographsIsKeptInAMixedLine) {
    const std::vector<Glyph> first = {At('N', 0, 10), At('a', 10, 18), At(0x674E, 26, 44), At(0x5A1C, 46, 64)};
    const std::vector<Glyph> latin = {At('N', 0, 10), At('a', 10, 18), At('3', 26, 36), At('4', 40, 50),
                                      At('8', 54, 64)};
    EXPECT_EQ(Utf8(KeepIdeographs(first, latin, 2)), "Na李娜");
    EXPECT_EQ(Utf8(KeepIdeographs(first, latin)), "Na348");  // the rule for whole pages wants three
}
