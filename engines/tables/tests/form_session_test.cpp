// The form library's table calls in the order the recognition driver makes
// them: detect, cut the blocks, take each cell image, release it.
#include "form_session.h"

#include <gtest/gtest.h>

#include "test_page.h"

using namespace kova::tables;
using kova::tables::testing::TestPage;

namespace {

// Two rows: a wide merged cell over two cells; ink only in the lower right cell.
TestPage TwoRowTable() {
    TestPage page(320, 140);
    page.Grid({10, 150, 300}, {10, 60, 120});
    page.Clear(150, 12, 152, 60);  // the top row is one cell
    page.Fill(200, 80, 220, 95);
    return page;
}

TEST(FormSession, CellsInTheDriversOrder) {
    TestPage page = TwoRowTable();
    FormSession form;
    const int32_t rect[4] = {0, 0, 319, 139};
    ASSERT_EQ(form.DetectFrameLines(page.Rows(), page.Stride(), page.Width(), page.Height(), rect), 3);
    ASSERT_EQ(form.CalculateBlocks(3), 0);
    struct Expected {
        int left, top, right, bottom, hasContent;
    } expected[] = {
        {11, 11, 301, 61, 0},
        {11, 61, 151, 121, 0},
        {151, 61, 301, 121, 1},
    };
    for (int i = 0; i < 3; ++i) {
        FormCell cell{};
        ASSERT_EQ(form.CellImageOf(i, &cell), 0) << i;
        EXPECT_EQ(cell.left, expected[i].left) << i;
        EXPECT_EQ(cell.top, expected[i].top) << i;
        EXPECT_EQ(cell.right, expected[i].right) << i;
        EXPECT_EQ(cell.bottom, expected[i].bottom) << i;
        EXPECT_EQ(cell.hasContent, expected[i].hasContent) << i;
        // The image lies inside the 2-pixel rules, a pixel clear of them.
        int x0 = 0, y0 = 0;
        ASSERT_TRUE(form.ImageOrigin(i, x0, y0));
        EXPECT_EQ(x0, cell.left + 2) << i;
        EXPECT_EQ(y0, cell.top + 2) << i;
        EXPECT_EQ(cell.width, cell.right - cell.left - 4) << i;
        EXPECT_EQ(cell.height, cell.bottom - cell.top - 4) << i;
        ASSERT_NE(cell.rows, nullptr);
        EXPECT_EQ(cell.attribute, 0);
        if (i == 2) {
            // The ink at page (200, 80) is at (200 - x0, 80 - y0) in the image.
            const int x = 200 - x0, y = 80 - y0;
            EXPECT_TRUE(cell.rows[y][x >> 3] & (0x80 >> (x & 7)));
            EXPECT_FALSE(cell.rows[y - 1][x >> 3] & (0x80 >> (x & 7)));
        }
        EXPECT_EQ(form.FreeBlock(i), 0);
        EXPECT_EQ(form.CellImageOf(i, &cell), -1) << "released";
        EXPECT_FALSE(form.ImageOrigin(i, x0, y0));
    }
}

TEST(FormSession, FailuresAreMinusOne) {
    TestPage page = TwoRowTable();
    FormSession form;
    const int32_t whole[4] = {0, 0, 319, 139};
    const int32_t blank[4] = {0, 125, 319, 139};   // below the table
    const int32_t outside[4] = {400, 400, 500, 500};
    const int32_t huge[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    FormCell cell{};
    EXPECT_EQ(form.CalculateBlocks(0), -1) << "nothing detected yet";
    EXPECT_EQ(form.CellImageOf(0, &cell), -1);
    EXPECT_EQ(form.DetectFrameLines(nullptr, page.Stride(), page.Width(), page.Height(), whole), -1);
    EXPECT_EQ(form.DetectFrameLines(page.Rows(), page.Stride() - 1, page.Width(), page.Height(), whole), -1);
    EXPECT_EQ(form.DetectFrameLines(page.Rows(), page.Stride(), page.Width(), page.Height(), nullptr), -1);
    EXPECT_EQ(form.DetectFrameLines(page.Rows(), page.Stride(), page.Width(), page.Height(), blank), -1);
    EXPECT_EQ(form.DetectFrameLines(page.Rows(), page.Stride(), page.Width(), page.Height(), outside), -1);
    EXPECT_EQ(form.DetectFrameLines(page.Rows(), page.Stride(), page.Width(), page.Height(), huge), 3);
    ASSERT_EQ(form.DetectFrameLines(page.Rows(), page.Stride(), page.Width(), page.Height(), whole), 3);
    EXPECT_EQ(form.CalculateBlocks(4), -1) << "a count detection did not give";
    ASSERT_EQ(form.CalculateBlocks(3), 0);
    EXPECT_EQ(form.CellImageOf(3, &cell), -1);
    EXPECT_EQ(form.CellImageOf(-1, &cell), -1);
    EXPECT_EQ(form.CellImageOf(0, nullptr), -1);
    EXPECT_EQ(form.FreeBlock(3), -1);
    // A new detection forgets the cells of the last one.
    EXPECT_EQ(form.DetectFrameLines(page.Rows(), page.Stride(), page.Width(), page.Height(), blank), -1);
    EXPECT_EQ(form.CellImageOf(0, &cell), -1);
}

}  // namespace
