#include <gtest/gtest.h>

#include "shrink_size.h"

TEST(ShrinkSizeForUpload, SizesForTheOfferedLimits) {
    struct Case {
        unsigned w, h;
        int limit;
        std::optional<PictureSize> expected;
    } cases[] = {
        {5000, 3000, 4096, PictureSize{4000, 2400}},
        {5000, 5000, 4096, PictureSize{4000, 4000}},  // equal sides take the height branch
        {1500, 1100, 1024, PictureSize{928, 680}},
        {1100, 1500, 1024, PictureSize{680, 928}},
        {3000, 2000, 2048, PictureSize{1952, 1301}},  // 1952/3000*2000 = 1301.33
        {4097, 10, 4096, PictureSize{4000, 9}},
        {10000, 1, 4096, std::nullopt},               // height truncates to 0
        {1, 10000, 4096, std::nullopt},
        {2048, 2048, 2048, std::nullopt},             // no side above the limit
        {4096, 1, 4096, std::nullopt},
        {500, 500, 96, std::nullopt},                 // limit leaves no room
        {500, 500, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = ShrinkSizeForUpload(c.w, c.h, c.limit);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.w << "x" << c.h << " at " << c.limit;
        if (got && c.expected) {
            EXPECT_EQ(*got, *c.expected) << c.w << "x" << c.h << " -> " << got->width << "x" << got->height;
        }
    }
}

TEST(ShrinkSizeForUpload, SidesAboveTwoToThe31AreStillCompared) {
    // Width and height are unsigned; a huge width must still count as too wide.
    auto got = ShrinkSizeForUpload(0x80000000u, 100, 4096);
    EXPECT_FALSE(got.has_value());  // height scales to 0
    got = ShrinkSizeForUpload(0x80000000u, 0x40000000u, 4096);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->width, 4000u);
    EXPECT_EQ(got->height, 2000u);
}
