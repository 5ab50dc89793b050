/*
 * Checks CutPage on small synthetic pages, comparing the number, order and edges of the returned
 * blocks. Each test paints text, rules or dark areas into its own page, cuts it, and asserts the
 * block count before indexing, so a wrong count stops that test. The expected edges rest on
 * characters 20 pixels wide and high, set 24 apart.
 */
#include "layout/xy_cut.h"
#include "layout/tests_bit_page.h"

#include <gtest/gtest.h>

#include <vector>

using kova::layout::BitPage;
using kova::layout::Block;
using kova::layout::CutPage;

namespace {

struct Page : kova::layout::test_pages::TestPage {
    using TestPage::TestPage;
    // The capacity of 1024 is far above the block counts expected here, so it does not shorten a
    // result.
    std::vector<Block> Cut() { return CutPage(View(), Block{0, 0, width, height}, 1024); }
};

}  // namespace

TEST(XyCut, SingleColumnOfLinesIsOneBlock) {
    Page page(600, 400);
    for (int y = 20; y < 300; y += 32) page.Text(30, y, 12 + (y / 32) % 5);  // uneven line lengths
    std::vector<Block> blocks = page.Cut();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].left, 30);
    EXPECT_EQ(blocks[0].top, 20);
}

// The gutter runs from 304 to 420, far wider than the 24 columns a cut down needs.
TEST(XyCut, TwoColumnsAreReadColumnByColumn) {
    Page page(800, 400);
    for (int y = 20; y < 300; y += 32) {
        page.Text(20, y, 12);
        page.Text(420, y, 12);
    }
    std::vector<Block> blocks = page.Cut();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_LT(blocks[0].left, 400);
    EXPECT_GE(blocks[1].left, 400);
    EXPECT_EQ(blocks[0].bottom, blocks[1].bottom);
}

// The gap from 72 to 160 is 88 rows and cuts; the 12 rows between lines do not.
TEST(XyCut, ParagraphsSplitAtWideGaps) {
    Page page(600, 400);
    page.Text(20, 20, 10), page.Text(20, 52, 10);
    page.Text(20, 160, 10), page.Text(20, 192, 10);
    std::vector<Block> blocks = page.Cut();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].bottom, 72);
    EXPECT_EQ(blocks[1].top, 160);
}

// The rules must cut first. By white alone the 232 columns between the cells would win over the 30
// rows between table rows, and the table would be read column by column.
TEST(XyCut, RuledTableIsReadRowByRow) {
    Page page(620, 200);
    const int rowsY[] = {10, 60, 110, 160};
    for (int y : rowsY) page.Fill(10, y, 610, y + 2);  // horizontal rules
    for (int x : {10, 300, 608}) page.Fill(x, 10, x + 2, 162);  // vertical rules
    for (int r = 0; r < 3; ++r) {
        page.Text(30, rowsY[r] + 15, 3);   // left cell
        page.Text(330, rowsY[r] + 15, 2);  // right cell
    }
    std::vector<Block> blocks = page.Cut();
    ASSERT_EQ(blocks.size(), 6u);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(blocks[2 * r].top, rowsY[r] + 15);
        EXPECT_LT(blocks[2 * r].left, 300);
        EXPECT_GT(blocks[2 * r + 1].left, 300);
        // Cells hold their text only, not the rules around them.
        EXPECT_EQ(blocks[2 * r].right, 30 + 2 * 24 + 20);
    }
}

TEST(XyCut, BlankOrEmptyAreas) {
    Page page(100, 100);
    EXPECT_TRUE(page.Cut().empty());
    page.Text(10, 10, 2);
    // Left equals right here, so the area has no pixels.
    EXPECT_TRUE(CutPage(BitPage{page.rows.data(), 100, 100}, Block{50, 50, 50, 90}, 10).empty());
    // An area reaching past the page is clamped to it.
    std::vector<Block> blocks = CutPage(BitPage{page.rows.data(), 100, 100}, Block{-20, -20, 500, 500}, 10);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].right, 54);
}

TEST(XyCut, FilledBarIsNoTextAndNoRule) {
    Page page(600, 200);
    page.Fill(0, 0, 600, 30);  // a filled bar, 30 rows deep: not text, and no row separator
    page.Text(20, 80, 10);
    page.Text(20, 112, 10);
    std::vector<Block> blocks = page.Cut();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].top, 80);
    EXPECT_EQ(blocks[0].bottom, 132);
}

// The bottom edge is 15 rows deep, more than the 8 a rule may have, so it leaves the ink without
// becoming a separator.
TEST(XyCut, DarkPageBorderAndPicturesDoNotHideTheColumns) {
    Page page(800, 500);
    page.Fill(780, 0, 800, 500);  // the dark edge of a scanned page, right and bottom
    page.Fill(0, 485, 800, 500);
    page.Fill(20, 340, 380, 470);  // a photograph under the left column
    for (int y = 20; y < 280; y += 32) {
        page.Text(20, y, 12);
        page.Text(420, y, 12);
    }
    std::vector<Block> blocks = page.Cut();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_LT(blocks[0].right, 400);
    EXPECT_LE(blocks[0].bottom, 300);
    EXPECT_GE(blocks[1].left, 400);
    EXPECT_LE(blocks[1].right, 780);
}

// With the photograph's ink gone, the gutter is white from 208 to 420 over the full height.
TEST(XyCut, PhotoAcrossTheGutterDoesNotJoinTheColumns) {
    Page page(800, 420);
    page.Fill(150, 120, 500, 262);  // a photograph over the gutter, text flowing round it
    for (int y = 20; y < 400; y += 32) {
        bool beside = y + 20 > 110 && y < 270;
        page.Text(20, y, beside ? 5 : 8);
        page.Text(beside ? 520 : 420, y, beside ? 10 : 14);
    }
    std::vector<Block> blocks = page.Cut();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].left, 20);
    EXPECT_LT(blocks[0].right, 300);
    EXPECT_EQ(blocks[0].bottom, blocks[1].bottom);
    EXPECT_EQ(blocks[1].left, 420);
}

// Columns past 496 hold ink from this line alone, at most 20 rows. They survive because the noise
// limit is a fixed 2 pixels, not a share of the height.
TEST(XyCut, TheLongestLineKeepsItsEnd) {
    Page page(1000, 900);
    for (int y = 20; y < 860; y += 32) page.Text(20, y, 20);
    page.Text(20, 860, 38);  // one line reaching far past the others
    std::vector<Block> blocks = page.Cut();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].right, 20 + 37 * 24 + 20);
}
