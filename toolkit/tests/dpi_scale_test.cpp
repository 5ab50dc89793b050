/*
 * Checks the arithmetic behind high-DPI drawing without opening a window: lengths and rectangles
 * scaled by a ratio, the picture scale picked for a DPI, and the file name of a picture at that
 * scale. Literal values go into free functions, so the tests share no state and can run in any
 * order.
 */
#include "toolkit/core/dpi_scale.h"

#include <gtest/gtest.h>

using namespace toolkit::core;

TEST(DpiScale, LengthsScaleWithRoundingHalfAwayFromZero) {
    struct Case { int value, dpi, expected; } cases[] = {
        {100, 96, 100}, {100, 120, 125}, {100, 144, 150}, {100, 192, 200},
        {1, 120, 1},     // 1.25
        {2, 120, 3},     // 2.5 rounds up
        {3, 144, 5},     // 4.5 rounds up
        {-3, 144, -5},   // and away from zero below it
        {719, 144, 1079},  // 1078.5
        {0, 192, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
    // With a zero divisor the value comes back unscaled, here 7.
    EXPECT_EQ(ScaleBy(7, 1, 0), 7);   // no division by zero
}

TEST(DpiScale, RectanglesScaleEachEdge) {
    // At 3/2 the bottom edge 21 becomes 31.5 and rounds to 32.
    EXPECT_EQ(ScaleRect({12, 0, 24, 21}, 3, 2), (Rect{18, 0, 36, 32}));
    EXPECT_EQ(ScaleRect({-4, 5, 10, 11}, 200, 100), (Rect{-8, 10, 20, 22}));
}

TEST(DpiScale, NearestPictureForEachDpi) {
    struct Case { int dpi, scale; } cases[] = {
        {72, 100}, {96, 100}, {108, 100}, {120, 150},   // 125 % is a tie: the larger picture
        {132, 150}, {144, 150}, {168, 200}, {192, 200}, {288, 200},
    };
    // 108 DPI is 112.5 %, nearer to 100 than to 150; 288 DPI is 300 % and still gets 200.
    for (const Case& c : cases) EXPECT_EQ(NearestPictureScale(c.dpi), c.scale) << c.dpi;
}

TEST(DpiScale, ScaledPictureNamesKeepFolderAndExtension) {
    struct Case { const wchar_t* file; int scale; const wchar_t* expected; } cases[] = {
        {L"../default/images/logo.png", 100, L"../default/images/logo.png"},
        {L"../default/images/logo.png", 150, L"../default/images/logo@1.5x.png"},
        {L"default/button/close.png", 200, L"default/button/close@2x.png"},
        {L"a.b/picture", 200, L"a.b/picture@2x"},          // a dot in the folder is not an extension
        {L"C:\\skin.d\\x.png", 150, L"C:\\skin.d\\x@1.5x.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(PictureNameAtScale(c.file, c.scale), c.expected) << c.file;
}
