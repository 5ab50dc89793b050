// The table text layout on traces built like the driver's: grids and frames,
// the edge tolerance, text outside tables, the rewritten trace, the limits
// and the trace file replacement.
#include "table_text_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "table_block.h"
#include "trace_builder.h"

using namespace kova::table;
using namespace kova::table::testing;
namespace fs = std::filesystem;

namespace {

struct Laid {
    int result;
    std::string text, trace;
};

Laid LayOut(const TraceBuilder& b) {
    Laid out;
    out.result = LayOutTables(b.Text(), b.Trace(), out.text, out.trace);
    return out;
}

std::string Rows(std::initializer_list<const char*> rows) {
    std::string out;
    for (const char* row : rows) out += Gb(row) + "\r\n";
    return out;
}

// Every character record of the new trace points at its own byte in the new
// text (test characters carry their byte in the left value).
void ExpectTraceMatchesText(const Laid& laid) {
    const std::vector<std::string> lines = SplitLines(laid.text);
    int characters = 0;
    for (const TraceRecord& r : Records(laid.trace)) {
        if (r.Type() != kCharacterRecord) continue;
        ++characters;
        const int line = r.Value(kCharacterLine), column = r.Value(kCharacterColumn);
        ASSERT_GE(line, 0);
        ASSERT_LT(size_t(line), lines.size());
        ASSERT_GE(column, 0);
        ASSERT_LT(size_t(column), lines[line].size()) << "line " << line;
        EXPECT_EQ(uint8_t(lines[line][column]), r.Value(kCharacterLeft)) << "line " << line << " column " << column;
    }
    EXPECT_GT(characters, 0);
}

TEST(TableTextLayout, TwoCellsSideBySideMakeTheTwelveByteGrid) {
    TraceBuilder b;
    b.Region(2).Cell(0, 0, 100, 50).Line("AB").Cell(100, 0, 300, 50).Line("CDEF");
    Laid laid = LayOut(b);
    ASSERT_EQ(laid.result, kTableLayoutDone);
    EXPECT_EQ(laid.text, Rows({"┌─┬──┐", "│AB│CDEF│", "└─┴──┘"}));
    for (const std::string& row : SplitLines(laid.text)) EXPECT_EQ(row.size(), 12u);
    ExpectTraceMatchesText(laid);
}

TEST(TableTextLayout, EdgesCloserThanFourPixelsAreOneGridLine) {
    // Two cells stacked; the lower one's left edge is moved by `shift` pixels.
    struct Case {
        int shift;
        std::initializer_list<const char*> rows;
    } cases[] = {
        {3, {"┌─┐", "│AB│", "├─┤", "│CD│", "└─┘"}},
        {-3, {"┌─┐", "│AB│", "├─┤", "│CD│", "└─┘"}},
        {4, {"┌──┐", "│AB  │", "└┬─┤", "  │CD│", "  └─┘"}},
    };
    for (const Case& c : cases) {
        TraceBuilder b;
        b.Region(2).Cell(0, 0, 100, 50).Line("AB").Cell(c.shift, 50, 100, 100).Line("CD");
        Laid laid = LayOut(b);
        EXPECT_EQ(laid.text, Rows(c.rows)) << "shift " << c.shift;
        ExpectTraceMatchesText(laid);
    }
}

TEST(TableTextLayout, EmptyCellTakesOneRowAndWidthTwo) {
    TraceBuilder b;
    b.Region(2).Cell(0, 0, 100, 50).Cell(100, 0, 200, 50).Line("AB");
    EXPECT_EQ(LayOut(b).text, Rows({"┌─┬─┐", "│  │AB│", "└─┴─┘"}));
}

TEST(TableTextLayout, MergedCellSpansTheRowsOfItsNeighbours) {
    // A tall cell on the left beside two stacked cells; odd-length texts are
    // padded to even widths; a cell of two lines is two rows high.
    TraceBuilder b;
    b.Region(2)
        .Cell(0, 0, 100, 100).Line("A1")
        .Cell(100, 0, 200, 50).Line("B")
        .Cell(100, 50, 200, 100).Line("C").Line("C2x");
    Laid laid = LayOut(b);
    EXPECT_EQ(laid.text, Rows({"┌─┬──┐", "│A1│B   │", "│  ├──┤", "│  │C   │", "│  │C2x │", "└─┴──┘"}));
    ExpectTraceMatchesText(laid);
}

TEST(TableTextLayout, TextBeforeAndAfterTableIsUnchanged) {
    TraceBuilder b;
    b.Region(0).Line("first line").Line("second")
        .Region(2).Cell(0, 0, 100, 50).Line("AB").Cell(100, 0, 300, 50).Line("CDEF")
        .Region(1).Line("after");
    Laid laid = LayOut(b);
    EXPECT_EQ(laid.text,
              "first line\r\nsecond\r\n" + Rows({"┌─┬──┐", "│AB│CDEF│", "└─┴──┘"}) + "after\r\n");
    ExpectTraceMatchesText(laid);
    // Region records are copied; cell records do not survive; the line record
    // of "after" follows the three grid rows.
    std::vector<TraceRecord> records = Records(laid.trace);
    int regions = 0, cells = 0;
    for (const TraceRecord& r : records) regions += r.Type() == kRegionRecord, cells += r.Type() == kCellRecord;
    EXPECT_EQ(regions, 3);
    EXPECT_EQ(cells, 0);
    EXPECT_EQ(laid.trace.substr(0, 4), b.Trace().substr(0, 4));
}

TEST(TableTextLayout, OneLineRecordPerGridRowWithItsHighestLineTop) {
    TraceBuilder b;
    b.Region(2).Cell(0, 0, 100, 50).Line("AB", 50).Cell(100, 0, 300, 50).Line("CD", 20)
        .Cell(0, 50, 300, 100);  // an empty row: no records
    Laid laid = LayOut(b);
    std::vector<TraceRecord> records = Records(laid.trace);
    ASSERT_EQ(records.size(), 1u + 1u + 4u);  // region, one line, four characters
    EXPECT_EQ(records[1].Type(), kLineRecord);
    EXPECT_EQ(records[1].Value(kLineTop), 20);
    std::string order;
    for (size_t i = 2; i < records.size(); ++i) {
        EXPECT_EQ(records[i].Value(kCharacterLine), 1);  // grid row 1 is output line 1
        order += char(records[i].Value(kCharacterLeft));
    }
    EXPECT_EQ(order, "ABCD");
    ExpectTraceMatchesText(laid);
}

TEST(TableTextLayout, CharacterLinesFollowTheTextOfEarlierTables) {
    TraceBuilder b;
    b.Region(2).Cell(0, 0, 100, 50).Line("AB")
        .Region(0).Line("mid")
        .Region(2).Cell(0, 0, 100, 50).Line("XY").Line("Z")
        .Region(0).Line("end");
    Laid laid = LayOut(b);
    EXPECT_EQ(laid.text, Rows({"┌─┐", "│AB│", "└─┘"}) + "mid\r\n" +
                             Rows({"┌─┐", "│XY│", "│Z │", "└─┘"}) + "end\r\n");
    ExpectTraceMatchesText(laid);
}

TEST(TableTextLayout, TablesThatCannotBeDrawnKeepTheirLinesAsPlainText) {
    // A cell thinner than the tolerance has no inside in the grid; a grid of
    // 600 diagonal cells would pass the 1 MiB output limit.
    TraceBuilder thin;
    thin.Region(2).Cell(0, 0, 100, 2).Line("AB").Cell(100, 0, 200, 50).Line("CD").Region(0).Line("x");
    Laid laid = LayOut(thin);
    EXPECT_EQ(laid.text, "AB\r\nCD\r\nx\r\n");
    ExpectTraceMatchesText(laid);

    TraceBuilder diagonal;
    diagonal.Region(2);
    std::string expected;
    for (int i = 0; i < 600; ++i) {
        diagonal.Cell(i * 10, i * 10, i * 10 + 10, i * 10 + 10).Line("xy");
        expected += "xy\r\n";
    }
    laid = LayOut(diagonal);
    EXPECT_EQ(laid.text, expected);
    ExpectTraceMatchesText(laid);
}

TEST(TableTextLayout, TableOfTooManyRecordsGoesOutAsPlainLines) {
    // 9998 three-character lines in one cell: past 29999 buffered records the
    // table is given up, without losing any of its lines.
    TraceBuilder b;
    b.Region(0).Line("before").Region(2).Cell(0, 0, 100, 50);
    std::string expected = "before\r\n";
    for (int i = 0; i < 9998; ++i) {
        std::string line(1, char('a' + i % 26));
        line += char('a' + (i / 26) % 26);
        line += char('a' + (i / 676) % 26);
        b.Line(line);
        expected += line + "\r\n";
    }
    b.Cell(100, 0, 200, 50);  // dropped: the region is plain text by now
    b.Line("tail");
    expected += "tail\r\n";
    Laid laid = LayOut(b);
    ASSERT_EQ(laid.result, kTableLayoutDone);
    EXPECT_EQ(laid.text, expected);
    ExpectTraceMatchesText(laid);
}

TEST(TableTextLayout, LineLimit) {
    for (int lines : {10000, 10001}) {
        std::string text;
        for (int i = 1; i < lines; ++i) text += "\r\n";
        TraceBuilder b;
        std::string newText = "untouched", newTrace;
        int result = LayOutTables(text, b.Trace(), newText, newTrace);
        EXPECT_EQ(result, lines > 10000 ? kTableLayoutNoMemory : kTableLayoutDone) << lines;
        if (lines > 10000) {
            EXPECT_EQ(newText, "untouched");
        }
    }
}

TEST(TableTextLayout, DamagedTracesLoseNoText) {
    // More line records than text lines (a full text buffer), and text lines
    // that no record claims.
    TraceBuilder b;
    b.Region(2).Cell(0, 0, 100, 50).Line("AB");
    b.Add(TraceBuilder::Make(kLineRecord, 0, 0, 0, 0));
    Laid laid = LayOut(b);
    EXPECT_EQ(laid.text, Rows({"┌─┐", "│AB│", "│  │", "└─┘"}));

    TraceBuilder unclaimed;
    unclaimed.Region(0).Line("one");
    std::string text = unclaimed.Text() + "\r\nlost?\r\n";
    std::string newText, newTrace;
    ASSERT_EQ(LayOutTables(text, unclaimed.Trace(), newText, newTrace), kTableLayoutDone);
    EXPECT_EQ(newText, "one\r\nlost?\r\n");

    // Coordinates at the ends of their range.
    TraceBuilder extreme;
    extreme.Region(2).Cell(INT32_MIN, INT32_MIN, 0, 0).Line("AB").Cell(0, 0, INT32_MAX, INT32_MAX).Line("CD");
    laid = LayOut(extreme);
    EXPECT_EQ(laid.text, Rows({"┌─┐    ", "│AB│    ", "└─┼─┐", "    │CD│", "    └─┘"}));

    // A trace cut inside a record: the whole records are used.
    std::string cut = b.Trace().substr(0, b.Trace().size() - 10);
    ASSERT_EQ(LayOutTables(b.Text(), cut, newText, newTrace), kTableLayoutDone);
    EXPECT_EQ(newText, Rows({"┌─┐", "│AB│", "└─┘"}));
}

// ---- The trace file ----

class TableTraceFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("table_layout_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        picture_ = (folder_ / "page.bmp").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder_;
    std::string picture_;
};

TEST_F(TableTraceFile, TraceIsReplacedAndTextLaidOut) {
    TraceBuilder b;
    b.Region(0).Line("head").Region(2).Cell(0, 0, 100, 50).Line("AB").Cell(100, 0, 300, 50).Line("CDEF");
    Write("page.TRC", b.Trace());
    std::string text = b.Text();
    ASSERT_EQ(TableTextLayout(picture_, text), kTableLayoutDone);
    EXPECT_EQ(text, "head\r\n" + Rows({"┌─┬──┐", "│AB│CDEF│", "└─┴──┘"}));
    EXPECT_FALSE(fs::exists(folder_ / "page.TTR"));
    Laid laid{0, text, Read("page.TRC")};
    EXPECT_NE(laid.trace, b.Trace());
    ExpectTraceMatchesText(laid);
}

TEST_F(TableTraceFile, NothingChangesWithoutAReadableTrace) {
    const std::string original = "AB\r\nCD";
    std::string text = original;
    EXPECT_EQ(TableTextLayout(picture_, text), kTableLayoutDone);  // no trace file
    EXPECT_EQ(text, original);
    Write("page.TRC", "\x01\x02");  // shorter than its header
    EXPECT_EQ(TableTextLayout(picture_, text), kTableLayoutDone);
    EXPECT_EQ(text, original);
    EXPECT_EQ(TableTextLayoutText(picture_, original), original);
    EXPECT_EQ(TableTextLayout((folder_ / "nodot").string(), text), kTableLayoutDone);
    EXPECT_EQ(text, original);
    EXPECT_FALSE(fs::exists(folder_ / "page.TTR"));
    EXPECT_EQ(Read("page.TRC"), std::string("\x01\x02"));
}

TEST_F(TableTraceFile, TooManyLinesLeavesTextAndTrace) {
    TraceBuilder b;
    b.Region(2).Cell(0, 0, 100, 50).Line("AB");
    Write("page.TRC", b.Trace());
    std::string text = b.Text();
    for (int i = 0; i < 10000; ++i) text += "\r\n";
    const std::string original = text;
    EXPECT_EQ(TableTextLayout(picture_, text), kTableLayoutNoMemory);
    EXPECT_EQ(text, original);
    EXPECT_EQ(Read("page.TRC"), b.Trace());
    EXPECT_FALSE(fs::exists(folder_ / "page.TTR"));
}

}  // namespace
