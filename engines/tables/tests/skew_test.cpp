// Skewed tables: the angle of their ink, the level copy, and the form
// session reading a skewed table from it.
#include "skew.h"

#include <gtest/gtest.h>

#include <cmath>

#include "form_session.h"
#include "ruling_lines.h"
#include "test_page.h"

using namespace kova::tables;
using kova::tables::testing::TestPage;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A grid of 2-pixel rules turned by `degrees` about (0, 0): horizontal rules
// at ys between xs.front() and xs.back(), vertical rules at xs.
void SlantedGrid(TestPage& page, const std::vector<int>& xs, const std::vector<int>& ys, double degrees) {
    const double t = std::tan(degrees * kPi / 180);
    for (int y0 : ys)
        for (int x = xs.front(); x <= xs.back() + 1; ++x) {
            const int y = y0 + static_cast<int>(std::lround(t * x));
            page.Fill(x, y, x + 1, y + 2);
        }
    for (int x0 : xs)
        for (int y = ys.front(); y <= ys.back() + 1; ++y) {
            const int x = x0 - static_cast<int>(std::lround(t * y));
            page.Fill(x, y, x + 2, y + 1);
        }
}

TEST(Skew, AngleOfTheInk) {
    for (double degrees : {0.0, 1.0, -2.0, 2.5}) {
        SCOPED_TRACE(degrees);
        TestPage page(600, 400);
        SlantedGrid(page, {40, 300, 540}, {60, 160, 260, 330}, degrees);
        EXPECT_NEAR(EstimateSkew(page.View(), Box{0, 0, 600, 400}), degrees, 0.1);
    }
    EXPECT_EQ(EstimateSkew(TestPage(100, 100).View(), Box{0, 0, 100, 100}), 0.0) << "no ink";
}

TEST(Skew, LevelCopyMakesTheRulesLevel) {
    TestPage page(600, 400);
    SlantedGrid(page, {40, 300, 540}, {60, 160, 260, 330}, 2.0);
    const Box area{0, 0, 600, 400};
    LineOptions options;
    options.minLength = 200;
    auto longest = [](const std::vector<Segment>& segments) {
        int best = 0;
        for (const Segment& s : segments)
            if (s.horizontal) best = std::max(best, s.to - s.from + 1);
        return best;
    };
    EXPECT_LT(longest(FindSegments(page.View(), area, options)), 200) << "a slanted rule is no line";
    const OwnedPage level = LevelCopy(page.View(), area, EstimateSkew(page.View(), area));
    ASSERT_EQ(level.width, 600);
    ASSERT_EQ(level.height, 400);
    std::vector<Segment> levelled = FindSegments(level.View(), area, options);
    EXPECT_GT(longest(levelled), 480);
    // Points of the level rules lie on the page's rules, and a level box goes
    // back to the page box around its corners.
    for (const Segment& s : levelled) {
        if (!s.horizontal) continue;
        for (int x : {s.from + 5, (s.from + s.to) / 2, s.to - 5}) {
            double px, py;
            PagePoint(area, 2.0, x + 0.5, s.lo + 0.5, px, py);
            EXPECT_TRUE(page.View().Black(int(px), int(py)) || page.View().Black(int(px), int(py) + 1) ||
                        page.View().Black(int(px), int(py) - 1))
                << x << "," << s.lo;
        }
    }
    const Box back = PageBox(page.View(), area, 2.0, Box{100, 100, 500, 350});
    for (auto [x, y] : {std::pair{100, 100}, {500, 100}, {100, 350}, {500, 350}}) {
        double px, py;
        PagePoint(area, 2.0, x, y, px, py);
        EXPECT_TRUE(px >= back.left && px <= back.right && py >= back.top && py <= back.bottom) << x << "," << y;
    }
    EXPECT_LT(back.Width(), 400 + 20);
    EXPECT_LT(back.Height(), 250 + 20);
}

TEST(Skew, FormSessionReadsASkewedTableLevel) {
    TestPage page(600, 400);
    SlantedGrid(page, {40, 300, 540}, {60, 160, 260}, -1.5);
    page.Fill(150, 100, 170, 115);  // ink in the first cell
    FormSession form;
    const int32_t rect[4] = {0, 0, 599, 399};
    ASSERT_EQ(form.DetectFrameLines(page.Rows(), page.Stride(), page.Width(), page.Height(), rect), 4);
    EXPECT_TRUE(form.Levelled());
    ASSERT_EQ(form.CalculateBlocks(4), 0);
    FormCell cell{};
    ASSERT_EQ(form.CellImageOf(0, &cell), 0);
    EXPECT_EQ(cell.hasContent, 1);
    EXPECT_NEAR(cell.left, 40, 10);
    EXPECT_NEAR(cell.top, 60, 12);
    ASSERT_EQ(form.CellImageOf(3, &cell), 0);
    EXPECT_EQ(cell.hasContent, 0);
    // A level table is read from the page itself.
    TestPage level(600, 400);
    level.Grid({40, 300, 540}, {60, 160, 260});
    ASSERT_EQ(form.DetectFrameLines(level.Rows(), level.Stride(), level.Width(), level.Height(), rect), 4);
    EXPECT_FALSE(form.Levelled());
}

}  // namespace
