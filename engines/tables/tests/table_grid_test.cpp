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

TEST(TableGrid, CellImageKeepsTheInkAndWipesTheFrame) {
    TestPage page = MergedTable();
    page.Fill(150, 90, 160, 100);  // 100 black pixels in the merged middle cell
    TableGrid grid;
    ASSERT_TRUE(DetectTableGrid(page.View(), Box{0, 0, 430, 210}, RegionLineOptions(Box{0, 0, 430, 210}), grid));
    CellImage image = CutCellImage(page.View(), grid, grid.cells[5]);
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 60);
    EXPECT_EQ(image.blackPixels, 100);
    auto black = [&](int x, int y) { return (image.rows[y][x >> 3] >> (7 - (x & 7))) & 1; };
    EXPECT_TRUE(black(150 - 111, 90 - 71));
    EXPECT_TRUE(black(159 - 111, 99 - 71));
    EXPECT_FALSE(black(160 - 111, 99 - 71));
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

}  // namespace
