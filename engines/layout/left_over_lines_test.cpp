// Lines the page analysis left out altogether, found in the ink no region covers.
#include "layout/left_over_lines.h"
#include "layout/tests_bit_page.h"

#include <gtest/gtest.h>

#include <vector>

using kova::layout::Block;
using kova::layout::FindLeftOverLines;
using kova::layout::LeftOverLine;

namespace {

using Page = kova::layout::test_pages::TestPage;
using kova::layout::test_pages::ExpectBlock;

// A dialog: five lines of text the analysis found (regions 22 high around
// 20-pixel characters), 40 pixels apart, from y = 20.
struct Dialog : Page {
    std::vector<Block> regions;
    std::vector<bool> horizontal;
    Dialog() : Page(600, 360) {
        for (int y = 20; y < 220; y += 40) {
            Text(20, y, 8);
            regions.push_back(Block{17, y - 1, 215, y + 21});
            horizontal.push_back(true);
        }
    }
    void Frame(int l, int t, int r, int b) {
        Fill(l, t, r, t + 1), Fill(l, b - 1, r, b), Fill(l, t, l + 1, b), Fill(r - 1, t, r, b);
    }
    std::vector<LeftOverLine> Find(const std::vector<Block>& pictures = {}) {
        return FindLeftOverLines(View(), Block{0, 0, width, height}, regions, horizontal, pictures);
    }
};

}  // namespace

TEST(LeftOverLines, ButtonLabelsInsideTheirFramesAreFoundLeftToRight) {
    Dialog page;
    page.Frame(400, 300, 500, 340), page.Text(426, 310, 2);  // "OK" button, characters 426..470
    page.Frame(300, 300, 380, 340), page.Text(316, 310, 2);  // "Cancel" further left, 316..360
    std::vector<LeftOverLine> lines = page.Find();
    ASSERT_EQ(lines.size(), 2u);
    ExpectBlock(lines[0].box, {313, 309, 363, 331});  // the label's ink with the lines' room, no frame
    ExpectBlock(lines[1].box, {423, 309, 473, 331});
    EXPECT_EQ(lines[0].before, page.regions.size());  // nothing below them: read last
    EXPECT_EQ(lines[1].before, page.regions.size());
}

TEST(LeftOverLines, LinesTakeTheirPlaceInTheReadingOrder) {
    Dialog page;
    page.Text(300, 60, 3);  // beside the second line, 40 pixels right of its column
    page.Text(20, 240, 4);  // in the column, above its last line
    page.regions.push_back(Block{17, 279, 215, 301});
    page.horizontal.push_back(true);
    page.Text(20, 280, 8);
    std::vector<LeftOverLine> lines = page.Find();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].box.top, 59);
    EXPECT_EQ(lines[0].before, 2u);  // nothing above or below in its column: after the line beside it
    EXPECT_EQ(lines[1].box.top, 239);
    EXPECT_EQ(lines[1].before, 5u);  // before the line at 280

    Dialog columns;  // a second column; a line left out at the foot of the first
    columns.regions.push_back(Block{317, 19, 515, 41});
    columns.horizontal.push_back(true);
    columns.Text(20, 240, 4);
    std::vector<LeftOverLine> foot = columns.Find();
    ASSERT_EQ(foot.size(), 1u);
    EXPECT_EQ(foot[0].before, 5u);  // after the first column's last line, before the second column
}

// Ink that is no left-out line of text gives nothing.
TEST(LeftOverLines, WhatIsNoTextLineIsLeftAlone) {
    struct Case {
        const char* what;
        void (*draw)(Dialog&);
        std::vector<Block> pictures;
    } cases[] = {
        {"specks", [](Dialog& p) { p.Fill(300, 300, 302, 302), p.Fill(340, 310, 342, 312), p.Fill(360, 305, 363, 308); }, {}},
        {"a rule", [](Dialog& p) { p.Fill(20, 300, 580, 302); }, {}},
        {"a frame with nothing inside", [](Dialog& p) { p.Frame(300, 300, 380, 340); }, {}},
        {"characters on a picture", [](Dialog& p) { p.Text(300, 300, 3); }, {Block{290, 280, 500, 350}}},
        {"a character partly inside a region", [](Dialog& p) { p.Text(205, 30, 1); }, {}},
        {"a blob taller than a line and a half", [](Dialog& p) { p.Fill(300, 280, 330, 340); }, {}},
        {"a thin stroke lower than half a line", [](Dialog& p) { p.Fill(300, 300, 340, 308); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog page;
        c.draw(page);
        EXPECT_TRUE(page.Find(c.pictures).empty());
    }
}

TEST(LeftOverLines, PageWithoutLinesOrAreaGivesNothing) {
    Dialog page;
    page.Text(300, 300, 3);
    EXPECT_TRUE(FindLeftOverLines(page.View(), Block{0, 0, 600, 360}, {}, {}, {}).empty());
    EXPECT_TRUE(FindLeftOverLines(page.View(), Block{0, 0, 0, 360}, page.regions, page.horizontal, {}).empty());
    // Only what lies inside the area counts.
    EXPECT_TRUE(FindLeftOverLines(page.View(), Block{0, 0, 280, 360}, page.regions, page.horizontal, {}).empty());
    EXPECT_EQ(page.Find().size(), 1u);
}

TEST(LeftOverLines, SideBarIsReadBeforeTheLinesBesideIt) {
    Page page(600, 200);
    std::vector<Block> regions;
    for (int y = 20; y < 140; y += 40) {
        page.Text(200, y, 8);
        regions.push_back(Block{197, y - 1, 395, y + 21});
        page.Text(20, y + 4, 2);  // the side bar's items, a little lower than the lines
    }
    page.Fill(20, 160, 140, 180);  // and characters that touch: one wide piece
    std::vector<LeftOverLine> lines =
        FindLeftOverLines(page.View(), Block{0, 0, 600, 200}, regions, {true, true, true}, {});
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].before, 0u);
        EXPECT_EQ(lines[i].box.left, 17);
        EXPECT_EQ(lines[i].box.top, i < 3 ? 23 + 40 * int(i) : 159);
    }
    EXPECT_EQ(lines[3].box.right, 143);
}

TEST(LeftOverLines, LineBelowBubblesOnEitherSideComesAfterThemAll) {
    Page page(420, 300);
    std::vector<Block> regions;
    for (int i = 0; i < 4; ++i) {  // a chat: bubbles left and right, read top to bottom
        const int x = i % 2 ? 250 : 20, y = 20 + 50 * i;
        page.Text(x, y, 6);
        regions.push_back(Block{x - 3, y - 1, x + 140 + 3, y + 21});
    }
    page.Text(150, 240, 3);  // the note under the last bubble, in the column of the left ones
    std::vector<LeftOverLine> lines =
        FindLeftOverLines(page.View(), Block{0, 0, 420, 300}, regions, {true, true, true, true}, {});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].before, 4u);
}
