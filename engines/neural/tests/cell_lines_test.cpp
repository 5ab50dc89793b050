// The lines of a table cell found from its ink: drawn cells with strokes,
// rule remnants and specks.
#include <gtest/gtest.h>

#include <vector>

#include "cell_lines.h"

using namespace kova::neural;

namespace {

struct Box {
    int left, top, right, bottom;
};

GreyImage Cell(int width, int height, const std::vector<Box>& ink, uint8_t ground = 255, uint8_t shade = 0) {
    GreyImage cell(width, height, ground);
    for (const Box& b : ink)
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) cell.At(x, y) = shade;
    return cell;
}

// A row of "characters": blocks of `size` pixels with gaps of a fifth of it.
std::vector<Box> Line(int left, int top, int size, int count) {
    std::vector<Box> boxes;
    for (int i = 0; i < count; ++i) {
        int x = left + i * (size + size / 5);
        boxes.push_back({x, top, x + size, top + size});
    }
    return boxes;
}

std::vector<Box> Join(std::vector<Box> a, const std::vector<Box>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void ExpectBands(const std::vector<LineBand>& found, const std::vector<Box>& expected) {
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].left, expected[i].left);
        EXPECT_EQ(found[i].top, expected[i].top);
        EXPECT_EQ(found[i].right, expected[i].right);
        EXPECT_EQ(found[i].bottom, expected[i].bottom);
    }
}

}  // namespace

TEST(CellLines, OneLineAndSeveralLines) {
    ExpectBands(CellLineBands(Cell(200, 60, Line(20, 15, 30, 3))), {{20, 15, 20 + 3 * 30 + 2 * 6, 45}});
    // Two lines 8 pixels apart stay two lines, whatever their lengths.
    std::vector<Box> two = Join(Line(10, 10, 30, 4), Line(10, 48, 30, 2));
    ExpectBands(CellLineBands(Cell(220, 100, two)), {{10, 10, 10 + 4 * 30 + 3 * 6, 40}, {10, 48, 10 + 2 * 30 + 6, 78}});
}

TEST(CellLines, StrokesOfOneCharacterStayOneLine) {
    // 三 alone: three flat strokes, far apart for their height, as wide as a character.
    std::vector<Box> three = {{20, 12, 48, 15}, {22, 24, 46, 27}, {18, 37, 50, 40}};
    ExpectBands(CellLineBands(Cell(80, 55, three)), {{18, 12, 50, 40}});
    // A line whose first character is 二 beside full ones.
    std::vector<Box> line = Join({{10, 14, 38, 17}, {10, 38, 38, 41}}, Line(44, 10, 32, 2));
    ExpectBands(CellLineBands(Cell(160, 60, line)), {{10, 10, 44 + 2 * 32 + 6, 42}});
}

TEST(CellLines, RuleRemnantsAndSpecksAreGround) {
    // A rule left along the left and bottom edges would join both lines into
    // one band spanning the cell.
    std::vector<Box> lines = Join(Line(12, 8, 24, 3), Line(12, 44, 24, 3));
    std::vector<Box> withRules = Join(lines, {{0, 0, 2, 80}, {0, 77, 120, 80}, {100, 30, 101, 31}});
    const int right = 12 + 3 * 24 + 2 * 4;
    ExpectBands(CellLineBands(Cell(120, 80, withRules)), {{12, 8, right, 32}, {12, 44, right, 68}});
    // A long stroke in the middle of the cell is text (a dash), not a rule.
    ExpectBands(CellLineBands(Cell(120, 40, {{4, 19, 116, 22}})), {{4, 19, 116, 22}});
}

TEST(CellLines, ShadesAndBlankCells) {
    // Grey text on a filled header: ink is what is darker than halfway.
    ExpectBands(CellLineBands(Cell(120, 40, Line(10, 8, 24, 2), 200, 60)), {{10, 8, 10 + 2 * 24 + 4, 32}});
    // A blank cell, a faint smudge and an empty image hold no lines.
    EXPECT_TRUE(CellLineBands(Cell(120, 40, {})).empty());
    EXPECT_TRUE(CellLineBands(Cell(120, 40, {{10, 10, 60, 30}}, 255, 230)).empty());
    EXPECT_TRUE(CellLineBands(GreyImage()).empty());
}
