// Ruling lines, the cell grid with merged cells, cell images and the framed
// table finder, on small drawn pages.
#include "table_grid.h"

#include <gtest/gtest.h>

#include "ruling_lines.h"
#include "table_finder.h"
#include "test_page.h"

using namespace kova::tables;
using kova::tables::testing::TestPage;

namespace {

LineOptions Options(int minLength) {
    LineOptions o;
    o.minLength = minLength;
    return o;
}

TEST(RulingLines, RunsBandsAndGaps) {
    struct Case {
        const char* what;
        int gap, thickness, length;
        size_t segments;
    } cases[] = {
        {"a thin long line", 0, 2, 100, 1},
        {"a gap of two pixels is bridged", 2, 2, 100, 1},
        {"a gap of three pixels splits it", 3, 2, 100, 2},
        {"a band thicker than 8 pixels is a filled area", 0, 9, 100, 0},
        {"a run shorter than the minimum is a stroke", 0, 2, 19, 0},
    };
    for (const Case& c : cases) {
        TestPage page(200, 40);
        page.HLine(10, 10 + c.length, 20, c.thickness);
        if (c.gap) page.Clear(50, 0, 50 + c.gap, 40);
        std::vector<Segment> found = FindSegments(page.View(), Box{0, 0, 200, 40}, Options(20));
        ASSERT_EQ(found.size(), c.segments) << c.what;
        if (c.segments == 1) {
            EXPECT_TRUE(found[0].horizontal) << c.what;
            EXPECT_EQ(found[0].lo, 20) << c.what;
            EXPECT_EQ(found[0].hi, 19 + c.thickness) << c.what;
            EXPECT_EQ(found[0].from, 10) << c.what;
            EXPECT_EQ(found[0].to, 9 + c.length) << c.what;
        }
    }
    // Vertical lines, and nothing outside the area asked for.
    TestPage page(60, 200);
    page.VLine(30, 5, 195, 3);
    std::vector<Segment> found = FindSegments(page.View(), Box{0, 0, 60, 200}, Options(20));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].horizontal);
    EXPECT_EQ(found[0].lo, 30);
    EXPECT_EQ(found[0].hi, 32);
    EXPECT_EQ(found[0].from, 5);
    EXPECT_EQ(found[0].to, 194);
    EXPECT_TRUE(FindSegments(page.View(), Box{0, 0, 29, 200}, Options(20)).empty());
    EXPECT_TRUE(FindSegments(page.View(), Box{-50, -50, 1000, 1000}, Options(20)).size() == 1u);
}

TEST(RulingLines, OnlyLinesThatMeetTwoOthersAreFrameLines) {
    TestPage page(300, 300);
    page.HLine(10, 60, 30).VLine(34, 10, 60);                              // a cross, as in 十
    page.Grid({100, 200}, {100, 200});                                   // a box
    page.HLine(10, 290, 250);                                            // an underline
    std::vector<Segment> kept = KeepFrameLines(FindSegments(page.View(), Box{0, 0, 300, 300}, Options(20)), 3);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(BoundsOf(kept), (Box{100, 100, 202, 202}));
}

// Grid lines at x = 10, 110, 210, 310, 410 and y = 10, 70, 130, 190: three rows
// of four cells; the middle row's cells 1 and 2 are one, and the last column's
// cells of the first two rows are one. Two character-like shapes sit in cells.
TestPage MergedTable() {
    TestPage page(430, 210);
    page.Grid({10, 110, 210, 310, 410}, {10, 70, 130, 190});
    page.Clear(210, 72, 212, 130);  // no line between the middle row's cells 1 and 2
    page.Clear(312, 70, 410, 72);   // no line between the last column's first two cells
    page.HLine(30, 60, 35).VLine(44, 20, 55);         // 十 in the first cell
    page.Grid({140, 170}, {140, 170});                // 口 in the last row
    return page;
}

TEST(TableGrid, CellsOfAGridWithMergedCells) {
    TestPage page = MergedTable();
    TableGrid grid;
    ASSERT_TRUE(DetectTableGrid(page.View(), Box{0, 0, 430, 210}, RegionLineOptions(Box{0, 0, 430, 210}), grid));
    ASSERT_EQ(grid.columns.size(), 5u);
    ASSERT_EQ(grid.rows.size(), 4u);
    EXPECT_EQ(grid.columns[1].position, 111);
    EXPECT_EQ(grid.rows[2].position, 131);
    struct Expected {
        int c0, r0, c1, r1;
    } expected[] = {
        {0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 4, 2},
        {0, 1, 1, 2}, {1, 1, 3, 2},
        {0, 2, 1, 3}, {1, 2, 2, 3}, {2, 2, 3, 3}, {3, 2, 4, 3},
    };
    ASSERT_EQ(grid.cells.size(), std::size(expected));
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        const TableCellBox& cell = grid.cells[i];
        EXPECT_EQ(cell.column0, expected[i].c0) << i;
        EXPECT_EQ(cell.row0, expected[i].r0) << i;
        EXPECT_EQ(cell.column1, expected[i].c1) << i;
        EXPECT_EQ(cell.row1, expected[i].r1) << i;
    }
    EXPECT_EQ(grid.cells[5].box, (Box{111, 71, 311, 131}));
}

TEST(TableGrid, NoGridWithoutTwoLinesEachWay) {
    TableGrid grid;
    TestPage lines(200, 200);
    lines.HLine(10, 190, 50).HLine(10, 190, 150);  // two rules, no verticals
    EXPECT_FALSE(DetectTableGrid(lines.View(), Box{0, 0, 200, 200}, Options(20), grid));
    TestPage empty(200, 200);
    EXPECT_FALSE(DetectTableGrid(empty.View(), Box{0, 0, 200, 200}, Options(20), grid));
    EXPECT_TRUE(grid.cells.empty());
}

// Grid lines at x = 20, 120, 220, 320 and y = 20, 80, 140, 200, with some of
// the outer frame lines left out: the inner lines run on to where the frame
// would be, and the cells reach there.
TEST(TableGrid, TablesWithoutTheirOuterFrame) {
    struct Case {
        const char* what;
        bool left, top, right, bottom;  // which frame lines are drawn
    } cases[] = {
        {"full frame", true, true, true, true},
        {"no frame", false, false, false, false},
        {"top and bottom rules only", false, true, false, true},
        {"no right edge", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPage page(360, 230);
        for (int y : {80, 140}) page.HLine(20, 322, y);
        for (int x : {120, 220}) page.VLine(x, 20, 202);
        if (c.top) page.HLine(20, 322, 20);
        if (c.bottom) page.HLine(20, 322, 200);
        if (c.left) page.VLine(20, 20, 202);
        if (c.right) page.VLine(320, 20, 202);
        TableGrid grid;
        const Box region{0, 0, 360, 230};
        ASSERT_TRUE(DetectTableGrid(page.View(), region, RegionLineOptions(region), grid));
        ASSERT_EQ(grid.cells.size(), 9u);
        EXPECT_EQ(grid.columns.size(), 4u);
        EXPECT_EQ(grid.rows.size(), 4u);
        // The corner cells reach the table's edges, give or take the rule.
        EXPECT_NEAR(grid.cells[0].box.left, 20, 1);
        EXPECT_NEAR(grid.cells[0].box.top, 20, 1);
        EXPECT_NEAR(grid.cells[8].box.right, 321, 1);
        EXPECT_NEAR(grid.cells[8].box.bottom, 201, 1);
        EXPECT_TRUE(SoundGrid(page.View(), region, grid));
    }
    // Lines that run on a little past the frame do not open a new column.
    TestPage page(360, 230);
    page.Grid({20, 120, 220, 320}, {20, 80, 140, 200});
    page.HLine(14, 330, 80);
    TableGrid grid;
    ASSERT_TRUE(DetectTableGrid(page.View(), Box{0, 0, 360, 230}, RegionLineOptions(Box{0, 0, 360, 230}), grid));
    EXPECT_EQ(grid.cells.size(), 9u);
}

// Text in the region that no cell holds makes the grid unfit to be read cell
// by cell: its reader would drop that text.
TEST(TableGrid, InkOutsideTheFrameIsNoSoundGrid) {
    TestPage page(400, 260);
    page.Grid({20, 120, 220}, {20, 80, 140});
    page.Fill(60, 40, 80, 60);  // text in a cell
    const Box region{0, 0, 400, 260};
    TableGrid grid;
    ASSERT_TRUE(DetectTableGrid(page.View(), region, RegionLineOptions(region), grid));
    EXPECT_EQ(GridFrame(grid), (Box{20, 20, 222, 142}));
    EXPECT_EQ(InkOutsideGrid(page.View(), region, grid), 0);
    EXPECT_TRUE(SoundGrid(page.View(), region, grid));
    page.Fill(300, 100, 306, 105);  // a speck beside it
    EXPECT_EQ(InkOutsideGrid(page.View(), region, grid), 30);
    EXPECT_TRUE(SoundGrid(page.View(), region, grid));
    page.Fill(260, 180, 380, 200);  // a line of text below it
    EXPECT_EQ(InkOutsideGrid(page.View(), region, grid), 30 + 120 * 20);
    EXPECT_FALSE(SoundGrid(page.View(), region, grid));
    EXPECT_TRUE(SoundGrid(page.View(), Box{0, 0, 250, 170}, grid)) << "outside the region it does not count";
}

// Text written across a rule would be cut in two by the cells; text that
// only touches a rule is no matter.
TEST(TableGrid, TextAcrossARuleIsNoSoundGrid) {
    struct Case {
        const char* what;
        std::vector<Box> strokes;
        int places;
        bool sound;
    } cases[] = {
        {"strokes touching the rule from the left", {{100, 40, 120, 43}, {100, 50, 120, 53}}, 0, true},
        {"strokes across a vertical rule", {{100, 40, 140, 43}, {100, 50, 140, 53}}, 6, false},
        {"a dot of two rows across", {{100, 40, 140, 42}}, 2, true},
        {"a stroke down across a horizontal rule", {{50, 70, 53, 90}, {60, 70, 63, 90}}, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPage page(260, 170);
        page.Grid({20, 120, 220}, {20, 80, 140});
        for (const Box& b : c.strokes) page.Fill(b.left, b.top, b.right, b.bottom);
        const Box region{0, 0, 260, 170};
        TableGrid grid;
        ASSERT_TRUE(DetectTableGrid(page.View(), region, RegionLineOptions(region), grid));
        EXPECT_EQ(grid.cells.size(), 4u);
        EXPECT_EQ(InkAcrossLines(page.View(), grid), c.places);
        EXPECT_EQ(SoundGrid(page.View(), region, grid), c.sound);
    }
}

TEST(TableGrid, CellImageKeepsTheInkAndWipesTheFrame) {
    TestPage page = MergedTable();
    page.Fill(150, 90, 160, 100);  // 100 black pixels in the merged middle cell
    TableGrid grid;
    ASSERT_TRUE(DetectTableGrid(page.View(), Box{0, 0, 430, 210}, RegionLineOptions(Box{0, 0, 430, 210}), grid));
    CellImage image = CutCellImage(page.View(), grid, grid.cells[5]);
    // Inside the rules at x = 110..111 and 310..311, y = 70..71 and 130..131,
    // a pixel clear of them.
    EXPECT_EQ(image.left, 113);
    EXPECT_EQ(image.top, 73);
    ASSERT_EQ(image.width, 196);
    ASSERT_EQ(image.height, 56);
    EXPECT_EQ(image.blackPixels, 100);
    auto black = [&](int x, int y) { return (image.rows[y][x >> 3] >> (7 - (x & 7))) & 1; };
    EXPECT_TRUE(black(150 - 113, 90 - 73));
    EXPECT_TRUE(black(159 - 113, 99 - 73));
    EXPECT_FALSE(black(160 - 113, 99 - 73));
    // The first cell: the cross stays, the frame goes.
    CellImage first = CutCellImage(page.View(), grid, grid.cells[0]);
    EXPECT_EQ(first.blackPixels, 30 * 2 + 35 * 2 - 4);
    CellImage empty = CutCellImage(page.View(), grid, grid.cells[1]);
    EXPECT_EQ(empty.blackPixels, 0);
}

TEST(TableFinder, FindsFramedTablesOnly) {
    // 300 dpi: lines of at least 60 pixels, tables at least 300 × 150.
    TestPage page(1400, 1200);
    page.Grid({100, 400, 700, 1000}, {100, 200, 300});                   // a table of six cells
    page.Grid({100, 160, 220}, {500, 560, 620}, 4);                      // 田, four "cells" but small
    page.HLine(100, 1000, 700);                                          // a rule
    page.Grid({100, 1300}, {800, 1100});                                 // a framed paragraph: one cell
    page.Grid({300, 600, 900}, {900, 1060});                             // a table inside that frame
    std::vector<Box> tables = FindFramedTables(page.View(), Box{0, 0, 1400, 1200}, 300);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], (Box{98, 98, 1004, 304}));
    EXPECT_EQ(tables[1], (Box{298, 898, 904, 1064}));
    EXPECT_TRUE(FindFramedTables(page.View(), Box{0, 400, 1400, 800}, 300).empty());
    EXPECT_TRUE(FindFramedTables(TestPage(50, 50).View(), Box{0, 0, 50, 50}, 0).empty());
}

// A frame with text written across its rules is no table for the layout:
// the text lines stay text lines.
TEST(TableFinder, NoTableWhereTextRunsAcrossTheRules) {
    TestPage page(1000, 500);
    page.Grid({100, 400, 700}, {100, 250, 400});
    EXPECT_EQ(FindFramedTables(page.View(), Box{0, 0, 1000, 500}, 300).size(), 1u);
    page.Fill(350, 150, 450, 153).Fill(350, 170, 450, 173);  // strokes across the rule at x = 400
    EXPECT_TRUE(FindFramedTables(page.View(), Box{0, 0, 1000, 500}, 300).empty());
}

TEST(TableFinder, TextBlocksInsideTables) {
    const Box table{100, 100, 500, 300};
    struct Case {
        Box block;
        bool inside;
    } cases[] = {
        {{150, 150, 200, 180}, true},
        {{80, 150, 200, 180}, true},    // mostly inside
        {{0, 150, 150, 180}, false},    // mostly outside
        {{600, 150, 700, 180}, false},
        {{150, 150, 150, 180}, false},  // empty
    };
    for (const Case& c : cases) EXPECT_EQ(InsideTable(c.block, table), c.inside) << c.block.left;
}

TEST(TableFinder, PartsOfTextBlocksBesideATable) {
    const Box table{100, 100, 500, 300};
    struct Case {
        const char* what;
        Box block;
        std::vector<Box> parts;
    } cases[] = {
        {"inside", {150, 150, 400, 180}, {}},
        {"runs on to the right", {150, 150, 800, 180}, {{500, 150, 800, 180}}},
        {"starts on the left", {20, 150, 400, 180}, {{20, 150, 100, 180}}},
        {"both sides", {20, 150, 800, 180}, {{20, 150, 100, 180}, {500, 150, 800, 180}}},
        {"less than half its height beside it", {150, 150, 510, 180}, {}},
        {"over the top edge", {150, 80, 400, 180}, {{150, 80, 400, 100}}},
        {"a few pixels below the bottom", {150, 280, 400, 305}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PartsBesideTable(c.block, table), c.parts) << c.what;
}

}  // namespace
