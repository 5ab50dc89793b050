// Line regions widened to the characters the analysis left beside them.
#include "layout/line_reach.h"
#include "layout/tests_bit_page.h"

#include <gtest/gtest.h>

#include <vector>

using kova::layout::BitPage;
using kova::layout::Block;
using kova::layout::FindFrames;
using kova::layout::ReachLineEnds;

namespace {

using Page = kova::layout::test_pages::TestPage;
using kova::layout::test_pages::ExpectBlock;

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

TEST(LineReach, StaysInsideTheFrameOfAButton) {
    Page page(200, 60);
    page.Text(40, 20, 2);  // the label, 40..84, rows 20..40
    // Its frame, rows 12..41, columns 20..109, the corners rounded: the
    // lower corners reach into the label's rows.
    for (int x : {20, 109}) page.Fill(x, 15, x + 1, 39);
    for (int y : {12, 41}) page.Fill(23, y, 107, y + 1);
    for (int x : {21, 107}) page.Fill(x, 13, x + 2, 14), page.Fill(x, 40, x + 2, 41);
    page.Fill(21, 14, 22, 15), page.Fill(21, 39, 22, 40), page.Fill(108, 14, 109, 15), page.Fill(108, 39, 109, 40);
    const Block area{0, 0, 200, 60};
    std::vector<Block> frames = FindFrames(page.View(), area);
    ASSERT_EQ(frames.size(), 1u);
    ExpectBlock(frames[0], {20, 12, 110, 42});
    std::vector<Block> regions = {{37, 19, 87, 41}};
    ReachLineEnds(page.View(), area, regions, {true}, frames);
    ExpectBlock(regions[0], {37, 19, 87, 41});
    // A line outside the frame stops at it.
    page.Text(120, 20, 1);  // a character the analysis left out, 120..140
    std::vector<Block> beside = {{137, 19, 144, 41}};
    ReachLineEnds(page.View(), area, beside, {true}, frames);
    ExpectBlock(beside[0], {120, 19, 144, 41});  // its character, not the frame's side
}

TEST(LineReach, StopsAtTheFilledGroundOfAButton) {
    Page page(200, 60);
    page.Fill(30, 10, 130, 50);  // a filled button, its label left white: two holes
    page.Clear(60, 20, 70, 40), page.Clear(84, 20, 94, 40);
    page.Text(150, 20, 1);       // and a character beside a stroke across the whole line
    page.Fill(176, 20, 178, 40);
    std::vector<Block> regions = {{57, 19, 97, 41}, {147, 19, 173, 41}};
    ReachLineEnds(page.View(), Block{0, 0, 200, 60}, regions, {true, true});
    ExpectBlock(regions[0], {57, 19, 97, 41});
    ExpectBlock(regions[1], {147, 19, 178, 41});  // the stroke is part of the line
}
