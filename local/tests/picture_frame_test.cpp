// How a low picture is framed for the recognizer, and how boxes found on the
// framed copy come back to the picture.
#include <gtest/gtest.h>

#include "local/picture_frame.h"

using kova::local::BoxOnPicture;
using kova::local::Framing;
using kova::local::FramedGrey;
using kova::local::FramingFor;
using kova::output::LineBox;

TEST(PictureFrame, LowPicturesAreEnlargedAndGivenAMargin) {
    const struct {
        int width, height, scale, margin;
    } cases[] = {
        {396, 16, 3, 16},    // a tight capture of one line
        {120, 11, 4, 16},    // small interface text: at most four times
        {60, 47, 2, 16},     // just under the height it is enlarged to
        {600, 50, 1, 16},    // tall enough: only the margin
        {3000, 16, 2, 16},   // a long line: no wider than the limit allows
        {9000, 16, 1, 16},
        {800, 64, 1, 0},     // two lines and more: read as it is
        {0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        const Framing f = FramingFor(c.width, c.height);
        EXPECT_EQ(f.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(f.margin, c.margin) << c.width << "x" << c.height;
    }
}

TEST(PictureFrame, MarginHasTheBackgroundAndTheInkIsEnlarged) {
    // White with one black pixel in the middle column.
    const uint8_t grey[] = {255, 0, 255, 255, 255, 255};
    int width = 0, height = 0;
    const std::vector<uint8_t> framed = FramedGrey(grey, 3, 3, 2, Framing{2, 1}, width, height);
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 6);
    ASSERT_EQ(framed.size(), 48u);
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(framed[size_t(x)], 255) << x;                         // top margin
        EXPECT_EQ(framed[size_t((height - 1) * width + x)], 255) << x;  // bottom margin
    }
    // The darkest framed pixels lie where the black pixel went: columns 3-4, rows 1-2.
    int darkest = 255, at = -1;
    for (int i = 0; i < width * height; ++i)
        if (framed[size_t(i)] < darkest) darkest = framed[size_t(i)], at = i;
    EXPECT_LT(darkest, 128);
    EXPECT_GE(at % width, 3);
    EXPECT_LE(at % width, 4);
    EXPECT_GE(at / width, 1);
    EXPECT_LE(at / width, 2);
}

TEST(PictureFrame, BoxesComeBackToThePicturesPixels) {
    const Framing f{3, 16};
    const struct {
        const char* what;
        LineBox framed, expected;
    } cases[] = {
        {"a line inside", {16 + 30, 16 + 3, 60, 42}, {10, 1, 20, 14}},
        {"a line over the margin is clipped to the picture", {0, 0, 16 + 3 * 400, 200}, {0, 0, 396, 16}},
        {"a box in the margin only is no box", {0, 0, 10, 10}, {}},
        {"an unknown box stays unknown", {}, {}},
    };
    for (const auto& c : cases) {
        const LineBox got = BoxOnPicture(c.framed, f, 396, 16);
        EXPECT_EQ(got.left, c.expected.left) << c.what;
        EXPECT_EQ(got.top, c.expected.top) << c.what;
        EXPECT_EQ(got.width, c.expected.width) << c.what;
        EXPECT_EQ(got.height, c.expected.height) << c.what;
    }
    const LineBox same{5, 6, 7, 8};
    EXPECT_EQ(BoxOnPicture(same, Framing{}, 100, 100).left, 5);
}
