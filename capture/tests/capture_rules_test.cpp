#include <gtest/gtest.h>

#include <set>

#include "capture_rules.h"

using namespace capture;

TEST(CaptureRules, ReleaseSelectsADragOrTheSnappedRectangle) {
    // A child control stands before its window: the first match wins.
    const std::vector<Rect> snaps = {{20, 20, 60, 40}, {0, 0, 300, 200}};
    struct Case {
        int px, py, rx, ry;
        Rect selection;
    } cases[] = {
        {100, 100, 108, 100, {0, 0, 300, 200}},      // 8 pixels: a click
        {100, 100, 109, 100, {100, 100, 109, 100}},  // 9 pixels: a drag, even if flat
        {30, 30, 35, 36, {20, 20, 60, 40}},          // 7.8 pixels: click on the child
        {150, 120, 50, 20, {50, 20, 150, 120}},      // right to left, bottom to top
        {50, 20, 150, 120, {50, 20, 150, 120}},
        {400, 300, 402, 301, {}},                    // a click on nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionOnRelease(c.px, c.py, c.rx, c.ry, snaps), c.selection)
            << c.px << "," << c.py << " -> " << c.rx << "," << c.ry;
    EXPECT_TRUE(HitTest(snaps, 300, 10).empty()) << "right edge is outside";
}

TEST(CaptureRules, TopLevelRectangleMixesEdgesAndIsClamped) {
    const Rect screen{0, 0, 1600, 1000};
    // Outer frame with a title bar; client area inside it.
    EXPECT_EQ(TopLevelSnapRect({100, 50, 500, 400}, {104, 80, 496, 396}, screen), (Rect{104, 50, 496, 396}));
    // Partly off the left/top and past the right/bottom edges.
    EXPECT_EQ(TopLevelSnapRect({-40, -20, 1700, 1100}, {-36, 10, 1696, 1096}, screen), (Rect{0, 0, 1600, 1000}));
}

TEST(CaptureRules, SizeLabelGoesAboveTheBandUnlessThatLeavesTheScreen) {
    EXPECT_EQ(SizeLabelRect({10, 100, 50, 150}), (Rect{10, 68, 210, 100}));
    EXPECT_EQ(SizeLabelRect({10, 32, 50, 150}), (Rect{10, 0, 210, 32}));
    EXPECT_EQ(SizeLabelRect({10, 31, 50, 150}), (Rect{10, 31, 210, 63}));
    // At 150 % and 200 % the label grows with the text drawn in it.
    EXPECT_EQ(SizeLabelRect({10, 100, 50, 150}, 144), (Rect{10, 52, 310, 100}));
    EXPECT_EQ(SizeLabelRect({10, 63, 50, 150}, 192), (Rect{10, 63, 410, 127}));
}

TEST(CaptureRules, DimmingDarkensTrueColourAndGreysPalettes) {
    // Two 32-bit pixels in a row padded to 12 bytes, two rows.
    uint8_t rows[24] = {49, 50, 51, 7, 255, 100, 0, 200, 1, 2, 3, 4,
                        10, 60, 250, 9, 0, 0, 0, 0, 9, 9, 9, 9};
    DimPixelRows(rows, 32, 2, 2, 12);
    const uint8_t dimmed[24] = {0, 0, 1, 7, 205, 50, 0, 200, 1, 2, 3, 4,
                                0, 10, 200, 9, 0, 0, 0, 0, 9, 9, 9, 9};
    EXPECT_TRUE(std::equal(rows, rows + 24, dimmed)) << "alpha and row padding stay";

    uint8_t rgb[8] = {100, 100, 100, 60, 61, 62, 77, 77};
    DimPixelRows(rgb, 24, 2, 1, 8);
    const uint8_t rgbDimmed[8] = {50, 50, 50, 10, 11, 12, 77, 77};
    EXPECT_TRUE(std::equal(rgb, rgb + 8, rgbDimmed));

    uint8_t eight[4] = {1, 2, 3, 4};
    DimPixelRows(eight, 8, 4, 1, 4);
    EXPECT_EQ(eight[0], 1) << "indexed pixels are not touched";

    // Blue, green, red, reserved: pure red and pure green become their grey.
    uint8_t palette[8] = {0, 0, 255, 0, 0, 255, 0, 0};
    GreyPalette(palette, 2);
    EXPECT_EQ(palette[0], 76);
    EXPECT_EQ(palette[2], 76);
    EXPECT_EQ(palette[4], 149);
    EXPECT_EQ(palette[5], 149);
}

namespace {
std::set<std::wstring> existing;
bool Exists(const std::wstring& p) { return existing.count(p) != 0; }
}  // namespace

TEST(CaptureRules, CapturePathTakesTheFirstFreeName) {
    existing = {};
    EXPECT_EQ(NextCapturePath(L"T\\cut", Exists), L"T\\cut\\screen_cutting.jpg");
    existing = {L"T\\cut\\screen_cutting.jpg", L"T\\cut\\screen_cutting1.jpg"};
    EXPECT_EQ(NextCapturePath(L"T\\cut", Exists), L"T\\cut\\screen_cutting2.jpg");
}
