/*
 * Paints ink on small 1-bit pages, runs RecogOneRegion over them with a fake character library,
 * and checks both the boxes the library is handed and the text that comes out of the callbacks.
 * The fake answers each line by writing entries into the context's ring, which the engine passes
 * on through the job's function pointers. The RingEmitter tests leave out the cutting: they write
 * entries into a zeroed CutContext by hand and call EmitRing directly. Since the library and the
 * callbacks are plain functions, they reach their results through globals, which have to be set or
 * cleared before each run.
 */
#include "line_cutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "abi/ring_entry.h"

using namespace kova::linecut;
using kova::engines::RingEntry;
using kova::engines::RingPut;

namespace {

// A 1-bit page with helpers to paint ink.
struct BitPage {
    // A row takes whole bytes, so a width of 100 gives a stride of (100 + 7) / 8 = 13 bytes. The
    // bits start at zero, which is a page without ink.
    int width, height, stride;
    std::vector<uint8_t> bits;
    // These pointers lead into bits, which therefore must not be resized once the constructor has
    // filled them.
    std::vector<uint8_t*> rows;
    BitPage(int w, int h) : width(w), height(h), stride((w + 7) / 8), bits(size_t(stride) * h) {
        for (int y = 0; y < h; ++y) rows.push_back(&bits[size_t(y) * stride]);
    }
    // Right and bottom are exclusive. The leftmost pixel is the highest bit of a byte: x = 10 sets
    // 0x80 >> 2 = 0x20 in byte 1, the same order RegionView::Ink reads.
    void Fill(int l, int t, int r, int b) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) rows[y][x >> 3] |= 0x80 >> (x & 7);
    }
    // A line of "characters": blocks of ink separated by small gaps.
    void TextLine(int l, int t, int chars, int size) {
        // Size 30 gives a pitch of 30 + 10 + 2 = 42 and so gaps of 12; size 12 gives a pitch of 18
        // and gaps of 6.
        int pitch = size + size / 3 + 2;  // gaps wider than a stroke gap
        for (int i = 0; i < chars; ++i) Fill(l + i * pitch, t, l + i * pitch + size, t + size);
    }
};

// What the fake character library saw, and what it answers.
struct Recorder {
    // The fake adds one element to spans, attributes and hints per call, so their sizes count the
    // lines handed to the library.
    std::vector<CharBox> spans;
    std::vector<int> attributes;
    std::vector<int> hints;
    std::string text;  // the callbacks' output
    int result = 0;
};
// SetUp points this at the running fixture's recorder; the fake and the On... callbacks write
// through it unchecked.
Recorder* g_rec = nullptr;

// The smallest box around the line's cells. It starts from boxes[0], so the context must hold at
// least one cell.
CharBox Span(const CutContext* c) {
    CharBox s = c->boxes[0];
    for (int i = 1; i < c->boxCount; ++i) {
        s.left = std::min(s.left, c->boxes[i].left), s.top = std::min(s.top, c->boxes[i].top);
        s.right = std::max(s.right, c->boxes[i].right), s.bottom = std::max(s.bottom, c->boxes[i].bottom);
    }
    return s;
}

// Writes a new line and one character per box ('a', 'b', ...), closed by a type-7 entry.
int KOVA_ENGINE_CALL FakeRecogOneLine(CutContext* c) {
    g_rec->spans.push_back(Span(c));
    g_rec->attributes.push_back(c->attribute);
    g_rec->hints.push_back(c->hints);
    // Takes the entry at the write index and moves the index on, wrapping at kRingEntries. Zeroing
    // the entry keeps spaces, flags and codes of an earlier use out of the new one.
    auto next = [&] {
        uint8_t* e = RingEntry(*c, c->ringWrite);
        std::memset(e, 0, kRingEntrySize);
        c->ringWrite = (c->ringWrite + 1) % kRingEntries;
        return e;
    };
    RingPut<int32_t>(next(), kRingType, kRingNewLine);
    // The limit of 26 keeps the codes within 'a' to 'z'.
    for (int i = 0; i < c->boxCount && i < 26; ++i) {
        uint8_t* e = next();
        RingPut<int32_t>(e, kRingType, kRingOneChecked);
        RingPut<uint16_t>(e, kRingCodes, uint16_t('a' + i));
        // The -1 ends the candidate list after one code; without it the zeroed slots behind it
        // would be read as more candidates with code 0.
        RingPut<int16_t>(e, kRingCodes + 2, -1);
    }
    // EmitRing holds back the newest entry unless its type is final. This empty entry takes that
    // place, so the line's last character is handed on.
    RingPut<int32_t>(next(), kRingType, kRingNothing);
    return g_rec->result;
}
int KOVA_ENGINE_CALL FakeLoad(RecognitionParams*) { return 0; }

int OnProgress(int, int, OutputContext*) { return 1; }
// The result 1 lets the engine go on; EmitEntry takes a 0 from a callback as the wish to stop.
int OnNewLine(int, int, int, int, OutputContext*) { g_rec->text += "|"; return 1; }
int OnSpaces(int n, OutputContext*) { g_rec->text.append(n, ' '); return 1; }
int OnCharacter(int code, int, int, int, int, const uint8_t*, const uint8_t*, uint8_t, int32_t, OutputContext*) {
    g_rec->text += static_cast<char>(code);
    return 1;
}

class LineCutterTest : public ::testing::Test {
protected:
    // Only load and recogOneLine are bound. The other entry points stay null, so these tests hold
    // only as long as the engine gets by without calling them. A failed assertion here keeps the
    // test body from running.
    void SetUp() override {
        g_rec = &rec;
        CutLibrary cut;
        cut.load = FakeLoad;
        cut.recogOneLine = FakeRecogOneLine;
        BindLibraries(cut, FormLibrary{});
        RecognitionParams params{0, 0, 0};
        ASSERT_EQ(RecogStart(&params), 0);
    }
    // Cuts the region [l, r) x [t, b) and returns the engine's result. The job only borrows the
    // page's rows and the local output context, so both have to outlive the call, which they do
    // here.
    int Run(BitPage& page, int l, int t, int r, int b, uint8_t attribute = kRegionHorizontal, uint8_t hints = 0) {
        OutputContext out{};
        RegionJob job{};
        job.pageWidth = page.width, job.pageHeight = page.height, job.rows = page.rows.data();
        job.left = l, job.top = t, job.right = r, job.bottom = b;
        job.attribute = attribute, job.hints = hints;
        job.output = &out;
        job.onProgress = OnProgress, job.onNewLine = OnNewLine, job.onSpaces = OnSpaces;
        job.onCharacter = OnCharacter;
        return RecogOneRegion(&job);
    }
    Recorder rec;
};

}  // namespace

TEST_F(LineCutterTest, RegionsThatYieldNothing) {
    struct Case { const char* name; int l, t, r, b; int inkHeight; };
    // The first two cases have ink of a usable height, so only the empty rectangle can be the
    // reason for getting nothing; the last two have a good rectangle and ink that is too low.
    const Case cases[] = {
        {"right equals left", 20, 0, 20, 100, 20},
        {"bottom above top", 0, 50, 200, 40, 20},
        {"ink runs shorter than 5 rows", 0, 0, 200, 100, 4},
        {"lines thinner than 10 rows", 0, 0, 200, 100, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning to the member empties the results of the previous case while its address,
        // which g_rec holds, stays the same.
        rec = Recorder{};
        BitPage page(200, 100);
        // Stacks lines with 6 blank rows between them: height 20 starts at rows 5, 31 and 57,
        // while height 4 starts every 10 rows from 5 to 95.
        for (int y = 5; y + c.inkHeight < 100; y += c.inkHeight + 6) page.TextLine(10, y, 8, c.inkHeight);
        EXPECT_EQ(Run(page, c.l, c.t, c.r, c.b), 0);
        EXPECT_TRUE(rec.spans.empty());
        EXPECT_EQ(rec.text, "");
    }
}

TEST_F(LineCutterTest, SeparateLinesAreRecognisedInOrderWithTheirCells) {
    BitPage page(400, 200);
    page.TextLine(20, 20, 5, 30);   // line 1: five cells
    page.TextLine(20, 100, 3, 30);  // line 2: three cells
    ASSERT_EQ(Run(page, 0, 0, 400, 200), 0);
    ASSERT_EQ(rec.spans.size(), 2u);
    EXPECT_EQ(rec.spans[0].top, 20);
    EXPECT_EQ(rec.spans[0].bottom, 50);
    EXPECT_EQ(rec.spans[0].left, 20);
    // The fifth cell starts four pitches of 42 after the first and is 30 wide: 20 + 168 + 30 =
    // 218.
    EXPECT_EQ(rec.spans[0].right, 20 + 4 * 42 + 30);
    EXPECT_EQ(rec.spans[1].top, 100);
    // Every character arrives, the last one of each line included.
    EXPECT_EQ(rec.text, "|abcde|abc");
}

// The driver's hints about the page reach the library with every line.
TEST_F(LineCutterTest, EveryLineCarriesTheRegionsHints) {
    // Running with zero and with a set hint shows that the value comes from the job and is not a
    // constant.
    for (uint8_t hints : {uint8_t(0), kHintLatinPage}) {
        SCOPED_TRACE(int(hints));
        rec = Recorder{};
        BitPage page(400, 200);
        page.TextLine(20, 20, 5, 30);
        page.TextLine(20, 100, 3, 30);
        ASSERT_EQ(Run(page, 0, 0, 400, 200, kRegionHorizontal, hints), 0);
        // The parentheses make two copies of hints, one per line; braces would make a list of the
        // numbers 2 and hints.
        EXPECT_EQ(rec.hints, std::vector<int>(2, hints));
    }
}

TEST_F(LineCutterTest, TwoShortLinesInSixtyPixelsAreOneLine) {
    BitPage page(100, 100);
    // Two cells of 12 at pitch 18 reach from x = 10 to 40. With the second line ending at row 52
    // the pair measures 30 by 42 pixels, small enough to be merged into one span.
    page.TextLine(10, 10, 2, 12);
    page.TextLine(10, 40, 2, 12);
    ASSERT_EQ(Run(page, 0, 0, 100, 100), 0);
    ASSERT_EQ(rec.spans.size(), 1u);
    EXPECT_EQ(rec.spans[0].top, 10);
    EXPECT_EQ(rec.spans[0].bottom, 52);
}

// A line's own box (a little taller than its ink) is read at its full
// height; a region with room for more than the line keeps the ink rows.
TEST_F(LineCutterTest, ARegionThatIsOneLineBoxGivesTheLineItsHeight) {
    struct Case {
        int top, bottom;           // region rows
        int spanTop, spanBottom;   // rows handed to the character library
    };
    // The ink is 20 rows high, so the limit of one and a half times is 30 rows: regions of 28 and
    // 20 rows give the line their own height, one of 60 rows does not.
    const Case cases[] = {
        {8, 36, 8, 36},    // 28 rows around 20 rows of ink
        {10, 30, 10, 30},  // exactly the ink
        {0, 60, 10, 30},   // three times the ink: the ink rows stand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom - c.top);
        rec = Recorder{};
        BitPage page(200, 64);
        page.TextLine(20, 10, 4, 20);
        ASSERT_EQ(Run(page, 0, c.top, 200, c.bottom), 0);
        ASSERT_EQ(rec.spans.size(), 1u);
        EXPECT_EQ(rec.spans[0].top, c.spanTop);
        EXPECT_EQ(rec.spans[0].bottom, c.spanBottom);
        // Only the height is widened; along the line the box still begins at the ink, not at the
        // region's left edge of 0.
        EXPECT_EQ(rec.spans[0].left, 20);
    }
    // Vertical text: the column takes the region's whole width.
    rec = Recorder{};
    BitPage page(64, 200);
    // Five blocks 20 wide in a region 28 wide, again below the limit of 30, so the column grows
    // from 20..40 to 16..44.
    for (int y = 10; y < 150; y += 30) page.Fill(20, y, 40, y + 20);
    ASSERT_EQ(Run(page, 16, 0, 44, 200, kRegionVertical), 0);
    ASSERT_EQ(rec.spans.size(), 1u);
    EXPECT_EQ(rec.spans[0].left, 16);
    EXPECT_EQ(rec.spans[0].right, 44);
}

TEST_F(LineCutterTest, TallerBlockOfShortLinesStaysSeparate) {
    BitPage page(100, 200);
    page.TextLine(10, 10, 2, 12);
    // The second line ends at row 102, so the pair would be 92 rows high and is not merged.
    page.TextLine(10, 90, 2, 12);
    ASSERT_EQ(Run(page, 0, 0, 100, 200), 0);
    EXPECT_EQ(rec.spans.size(), 2u);
}

TEST_F(LineCutterTest, VerticalRegionIsCutIntoColumnsFromTheRight) {
    BitPage page(200, 300);
    // Six blocks per column, the last from row 220 to 250, which gives the bottom of 250 and the
    // letters a to f for each column.
    for (int y = 20; y < 260; y += 40) {
        page.Fill(130, y, 160, y + 30);  // right column
        page.Fill(40, y, 70, y + 30);    // left column
    }
    ASSERT_EQ(Run(page, 0, 0, 200, 300, kRegionVertical), 0);
    ASSERT_EQ(rec.spans.size(), 2u);
    // Across positions of a vertical region count from its right edge, so the right column is the
    // first line.
    EXPECT_EQ(rec.spans[0].left, 130);
    EXPECT_EQ(rec.spans[0].right, 160);
    EXPECT_EQ(rec.spans[0].top, 20);
    EXPECT_EQ(rec.spans[0].bottom, 250);
    EXPECT_EQ(rec.spans[1].left, 40);
    EXPECT_EQ(rec.attributes[0], kRegionVertical);
    EXPECT_EQ(rec.text, "|abcdef|abcdef");
}

TEST_F(LineCutterTest, RegionReachingPastThePageIsClamped) {
    BitPage page(64, 64);
    page.TextLine(4, 10, 3, 14);
    // RegionView::Ink indexes the rows without a check, so the region has to be cut down to the 64
    // by 64 page before it is projected.
    ASSERT_EQ(Run(page, -10, -10, 500, 500), 0);
    ASSERT_EQ(rec.spans.size(), 1u);
    EXPECT_GE(rec.spans[0].left, 0);
    EXPECT_LE(rec.spans[0].right, 64);
}

TEST_F(LineCutterTest, LibraryFailureEndsTheRegionWithItsResult) {
    BitPage page(200, 100);
    page.TextLine(10, 10, 4, 20);
    page.TextLine(10, 60, 4, 20);
    // The fake still writes its entries but returns 9. The region ends with that value, and the
    // single span shows that the second line was never tried.
    rec.result = 9;
    EXPECT_EQ(Run(page, 0, 0, 200, 100), 9);
    EXPECT_EQ(rec.spans.size(), 1u);
}

TEST_F(LineCutterTest, OtherAttributesYieldNothing) {
    BitPage page(200, 100);
    page.TextLine(10, 10, 4, 20);
    // The same ink would be a line in a horizontal region; with the table attribute the result is
    // still 0, but the library is not called.
    EXPECT_EQ(Run(page, 0, 0, 200, 100, kRegionTable), 0);
    EXPECT_TRUE(rec.spans.empty());
}

// ---- The ring, entry by entry ----

namespace {

std::string g_log;
int LogNewLine(int a, int b, int c, int, OutputContext*) {
    g_log += "[NL " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "]";
    return 1;
}
int LogSpaces(int n, OutputContext*) { g_log += "[SP" + std::to_string(n) + "]"; return 1; }
int LogCharacter(int code, int l, int, int, int, const uint8_t* cand, const uint8_t*, uint8_t flag, int32_t, OutputContext*) {
    uint16_t second;
    // The candidate block holds two-byte codes from byte 0 and one-byte confidences from byte 10,
    // so the second candidate is at cand + 2 with its confidence in cand[11].
    std::memcpy(&second, cand + 2, 2);
    g_log += std::string(1, char(code)) + "@" + std::to_string(l);
    if (second) g_log += "/" + std::string(1, char(second)) + ":" + std::to_string(cand[11]);
    if (flag) g_log += "!";
    return 1;
}

}  // namespace

TEST(RingEmitter, EveryEntryTypeReachesTheCallbacks) {
    auto c = std::make_unique<CutContext>();
    std::memset(c.get(), 0, sizeof(CutContext));
    c->ringRead = c->ringWrite = 198;  // the run wraps past entry 199
    auto add = [&](int32_t type) {
        uint8_t* e = RingEntry(*c, c->ringWrite);
        std::memset(e, 0, kRingEntrySize);
        RingPut<int32_t>(e, kRingType, type);
        c->ringWrite = (c->ringWrite + 1) % kRingEntries;
        return e;
    };
    uint8_t* e = add(kRingNewLine);
    RingPut<int16_t>(e, kRingConfidence, 5), RingPut<int16_t>(e, kRingConfidence + 2, 6), RingPut<int16_t>(e, kRingConfidence + 4, 7);
    e = add(kRingOneChecked);  // with a second candidate and a flag
    RingPut<int32_t>(e, kRingBox, 11);
    // The candidate in slot 1 takes its confidence from kRingConfidence + 2 * 1, so 'y' arrives
    // with 42.
    RingPut<uint16_t>(e, kRingCodes, 'x'), RingPut<uint16_t>(e, kRingCodes + 2, 'y'), RingPut<int16_t>(e, kRingCodes + 4, -1);
    e[kRingConfidence + 2] = 42;
    e[kRingFlag] = 3;
    e = add(kRingRun);  // two codes sharing one box, one space before
    // EmitEntry makes one onSpaces call before the first code of the run, hence a single [SP2]
    // ahead of both characters.
    RingPut<int16_t>(e, kRingSpaces, 2);
    RingPut<int32_t>(e, kRingCount, 2);
    RingPut<uint16_t>(e, kRingCodes, 'p'), RingPut<uint16_t>(e, kRingCodes + 2, 'q');
    e = add(kRingCell);  // two characters, each with its own list
    RingPut<int32_t>(e, kRingCount, 2);
    RingPut<uint16_t>(e, kRingCodes, 'm'), RingPut<int16_t>(e, kRingCodes + 2, -1);
    // The first list fills slots 0 and 1, the second slots 2 to 4, each closed by its own -1.
    // Cells are read without confidences, which is why the log shows "/o:0".
    RingPut<uint16_t>(e, kRingCodes + 4, 'n'), RingPut<uint16_t>(e, kRingCodes + 6, 'o'), RingPut<int16_t>(e, kRingCodes + 8, -1);
    add(kRingNothing);
    e = add(kRingOneChecked);  // newest entry: held back
    RingPut<uint16_t>(e, kRingCodes, 'z');

    OutputContext out{};
    RegionJob job{};
    job.output = &out;
    job.onNewLine = LogNewLine, job.onSpaces = LogSpaces, job.onCharacter = LogCharacter;
    g_log.clear();
    ASSERT_TRUE(EmitRing(*c, job));
    EXPECT_EQ(g_log, "[NL 5,6,7]x@11/y:42![SP2]p@0q@0m@0n@0/o:0");
    // Six entries were added and five consumed, the empty one included, so the read index stops at
    // entry 3, the one with 'z'.
    EXPECT_EQ(c->ringRead, (198 + 5) % kRingEntries);
    EXPECT_EQ(RingEntry(*c, 199)[kRingFlag], 2);  // bit 0 cleared once handed on
    // A final entry (type 6) is not held back.
    RingPut<int32_t>(RingEntry(*c, c->ringRead), kRingType, kRingBare);
    g_log.clear();
    // The entry held back before is still in place; with its type now final it is handed on, and
    // the ring is empty.
    ASSERT_TRUE(EmitRing(*c, job));
    EXPECT_EQ(g_log, "z@0");
}

namespace {

// What the recognizer keeps of a character: the first candidate's code.
std::string g_kept;
// Ignores the code argument on purpose and looks only at the first candidate, so a character sent
// with an empty block shows up as "<lost>".
int KeepCharacter(int, int, int, int, int, const uint8_t* cand, const uint8_t*, uint8_t, int32_t, OutputContext*) {
    uint16_t first;
    std::memcpy(&first, cand, 2);
    g_kept += first ? std::string(1, char(first)) : std::string("<lost>");
    return 1;
}
int KeepSpaces(int n, OutputContext*) { g_kept.append(size_t(n), ' '); return 1; }
int KeepNewLine(int, int, int, int, OutputContext*) { g_kept += "|"; return 1; }

}  // namespace

TEST(RingEmitter, CharactersWithoutCandidatesKeepTheirCodes) {
    // A line too long for one entry per character comes as runs of codes
    // sharing a box (type 9); a bare character (type 6) has no candidates
    // either. Their characters must reach the text all the same.
    auto c = std::make_unique<CutContext>();
    std::memset(c.get(), 0, sizeof(CutContext));
    auto add = [&](int32_t type) {
        uint8_t* e = RingEntry(*c, c->ringWrite);
        std::memset(e, 0, kRingEntrySize);
        RingPut<int32_t>(e, kRingType, type);
        c->ringWrite = (c->ringWrite + 1) % kRingEntries;
        return e;
    };
    add(kRingNewLine);
    const std::string run = "a line too long for one entry per character comes in runs of codes";
    // Splits the text into full entries and a shorter last one. The runs need no closing -1, since
    // kRingCount says how many codes are valid.
    for (size_t start = 0; start < run.size(); start += kRingMaxCodes) {
        uint8_t* e = add(kRingRun);
        const size_t n = std::min<size_t>(kRingMaxCodes, run.size() - start);
        RingPut<int32_t>(e, kRingCount, int32_t(n));
        for (size_t k = 0; k < n; ++k) RingPut<uint16_t>(e, kRingCodes + 2 * int(k), uint16_t(run[start + k]));
    }
    // As the newest entry this would be held back if its type were not final, so no closing entry
    // has to follow.
    uint8_t* bare = add(kRingBare);
    RingPut<uint16_t>(bare, kRingCodes, '!');

    OutputContext out{};
    RegionJob job{};
    job.output = &out;
    job.onNewLine = KeepNewLine, job.onSpaces = KeepSpaces, job.onCharacter = KeepCharacter;
    g_kept.clear();
    ASSERT_TRUE(EmitRing(*c, job));
    EXPECT_EQ(g_kept, "|" + run + "!");
}
