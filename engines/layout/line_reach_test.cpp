// Line regions widened to the characters the analysis left beside them.
#include "layout/line_reach.h"
#include "layout/tests_bit_page.h"

#include <gtest/gtest.h>

#include <vector>

using kova::layout::BitPage;
using kova::layout::Block;
using kova::layout::ReachLineEnds;

namespace {

using Page = kova::layout::test_pages::TestPage;

void ExpectBlock(const Block& got, const Block& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

}  // namespace

TEST(LineReach, CharactersLeftOutAreTakenBackIn) {
    Page page(400, 100);
    page.Text(10, 10, 10);  // a heading 10..250, its 4th character (82..102) left out between two regions
    page.Text(34, 50, 8);   // a paragraph line 34..226 whose first two characters were left out
    std::vector<Block> regions = {{10, 10, 82, 30}, {106, 10, 250, 30}, {82, 50, 226, 70}};
    ReachLineEnds(page.View(), Block{0, 0, 400, 100}, regions, {true, true, true});
    ExpectBlock(regions[0], {10, 10, 102, 30});  // to the character's last ink, short of the next region
    ExpectBlock(regions[1], {106, 10, 250, 30});
    ExpectBlock(regions[2], {34, 50, 226, 70});
}

TEST(LineReach, StopsAtWideGapsRulesTablesAndTheArea) {
    Page page(400, 100);
    page.Text(100, 10, 3);  // 100..168
    page.Text(200, 10, 1);  // 32 pixels further: beyond a gap wider than the line is high
    page.Fill(60, 0, 62, 100);  // a rule crossing the line
    page.Text(40, 10, 1);       // a character beyond the rule
    page.Text(100, 60, 3);      // a line with a table region right of it and text inside the table
    page.Text(172, 60, 2);
    std::vector<Block> regions = {{100, 10, 168, 30}, {100, 60, 148, 80}, {170, 50, 300, 90}};
    ReachLineEnds(page.View(), Block{0, 0, 400, 100}, regions, {true, true, false});
    ExpectBlock(regions[0], {100, 10, 168, 30});
    ExpectBlock(regions[1], {100, 60, 168, 80});
    ExpectBlock(regions[2], {170, 50, 300, 90});  // not a line: left as it is
    // Nothing reaches outside the analysed area.
    std::vector<Block> inside = {{100, 10, 120, 30}};
    ReachLineEnds(page.View(), Block{95, 0, 130, 100}, inside, {true});
    ExpectBlock(inside[0], {100, 10, 130, 30});
}
