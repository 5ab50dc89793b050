// Table regions joining the layout's text regions in reading order.
#include "table_regions.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_page.h"

using namespace kova::tables;
using kova::tables::testing::TestPage;

namespace {

RegionRecord Text(int left, int top, int right, int bottom) {
    RegionRecord r{};
    r.left = left, r.top = top, r.right = right, r.bottom = bottom;
    r.attribute = kRegionHorizontal;
    r.language = 0;
    return r;
}

// A table of two cells from (100, 100) to (1002, 302) at 300 dpi.
TestPage PageWithTable() {
    TestPage page(1200, 600);
    page.Grid({100, 550, 1000}, {100, 300});
    return page;
}

TEST(TableRegions, TableTakesItsPlaceAndSwallowsItsText) {
    TestPage page = PageWithTable();
    const int32_t rect[4] = {0, 0, 1200, 600};
    RegionRecord regions[8] = {Text(100, 20, 900, 60), Text(150, 150, 500, 180), Text(600, 150, 950, 180),
                               Text(100, 400, 900, 450)};
    ASSERT_EQ(AddTableRegions(page.View(), rect, 300, 5, regions, 4, 8), 3);
    EXPECT_EQ(regions[0].top, 20);
    EXPECT_EQ(regions[0].attribute, kRegionHorizontal);
    EXPECT_EQ(regions[1].attribute, kRegionTable);
    EXPECT_EQ(regions[1].language, 5);
    EXPECT_EQ(regions[1].left, 98);
    EXPECT_EQ(regions[1].top, 98);
    EXPECT_EQ(regions[1].right, 1004);
    EXPECT_EQ(regions[1].bottom, 304);
    EXPECT_EQ(regions[2].top, 400);
    EXPECT_EQ(regions[2].attribute, kRegionHorizontal);
}

// A text line found across a table's row and the paragraph beside the table
// keeps the paragraph's part; the table's part is read in its cells.
TEST(TableRegions, TextBesideATableStays) {
    TestPage page = PageWithTable();
    const int32_t rect[4] = {0, 0, 1200, 600};
    RegionRecord regions[8] = {Text(150, 150, 1150, 180), Text(1020, 200, 1150, 230)};
    ASSERT_EQ(AddTableRegions(page.View(), rect, 300, 0, regions, 2, 8), 3);
    EXPECT_EQ(regions[0].attribute, kRegionTable);
    EXPECT_EQ(regions[1].attribute, kRegionHorizontal);
    EXPECT_EQ(std::vector<int>({regions[1].left, regions[1].top, regions[1].right, regions[1].bottom}),
              std::vector<int>({1004, 150, 1150, 180}));
    EXPECT_EQ(regions[2].left, 1020);
}

TEST(TableRegions, EdgeCases) {
    const int32_t rect[4] = {0, 0, 1200, 600};
    // No table: the regions stay as they are.
    TestPage blank(1200, 600);
    RegionRecord regions[2] = {Text(100, 20, 900, 60), Text(100, 400, 900, 450)};
    EXPECT_EQ(AddTableRegions(blank.View(), rect, 300, 0, regions, 2, 2), 2);
    EXPECT_EQ(regions[1].top, 400);
    // A table and no text; a full region table keeps the first regions.
    TestPage page = PageWithTable();
    RegionRecord none[1] = {};
    EXPECT_EQ(AddTableRegions(page.View(), rect, 300, 0, none, 0, 1), 1);
    EXPECT_EQ(none[0].attribute, kRegionTable);
    EXPECT_EQ(AddTableRegions(page.View(), rect, 300, 0, regions, 2, 2), 2);
    EXPECT_EQ(regions[0].top, 20);
    EXPECT_EQ(regions[1].attribute, kRegionTable);
    // A table outside the analysis rectangle is not added.
    const int32_t lower[4] = {0, 350, 1200, 600};
    RegionRecord below[1] = {Text(100, 400, 900, 450)};
    EXPECT_EQ(AddTableRegions(page.View(), lower, 300, 0, below, 1, 4), 1);
    EXPECT_EQ(AddTableRegions(page.View(), nullptr, 300, 0, below, 1, 4), 1);
}

}  // namespace
