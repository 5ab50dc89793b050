// Where tall pictures are cut into bands for the recognizer.
#include <gtest/gtest.h>

#include <vector>

#include "local/picture_bands.h"

using kova::local::BandStarts;

namespace {

// A white page of the given height with black text lines (rows [top, bottom)).
struct Page {
    int width, height;
    std::vector<uint8_t> pixels;
    Page(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 255) {}
    void Line(int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; x += 2) pixels[size_t(y) * width + x] = 0;  // striped ink
    }
    std::vector<int> Starts(int maxRows) const { return BandStarts(pixels.data(), width, width, height, maxRows); }
};

bool InsideAnyLine(int row, const std::vector<std::pair<int, int>>& lines) {
    for (auto [top, bottom] : lines)
        if (row > top && row < bottom) return true;
    return false;
}

}  // namespace

TEST(PictureBands, PictureThatFitsIsOneBand) {
    Page page(8, 100);
    EXPECT_EQ(page.Starts(100), std::vector<int>{0});
    EXPECT_EQ(page.Starts(1000), std::vector<int>{0});
}

TEST(PictureBands, CutsFallBetweenTextLines) {
    // Lines of 30 rows every 40 rows: a cut must use one of the 10-row gaps.
    Page page(16, 1000);
    std::vector<std::pair<int, int>> lines;
    for (int top = 5; top + 30 <= 1000; top += 40) {
        page.Line(top, top + 30);
        lines.push_back({top, top + 30});
    }
    const std::vector<int> starts = page.Starts(170);
    ASSERT_GE(starts.size(), 6u);
    EXPECT_EQ(starts[0], 0);
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_LE(starts[i] - starts[i - 1], 170) << "band " << i;
        EXPECT_GT(starts[i], starts[i - 1]);
        EXPECT_FALSE(InsideAnyLine(starts[i], lines)) << "cut at row " << starts[i];
        // The cut row is blank (the top row of a line would cut nothing, but
        // a blank row is what the search finds).
        EXPECT_EQ(page.pixels[size_t(starts[i]) * page.width], 255);
    }
    EXPECT_LE(1000 - starts.back(), 170);
}

TEST(PictureBands, PictureWithoutRoomIsStillCutWithinTheLimit) {
    // Ink on every row (a photo, say): cuts are wherever the limit says.
    Page page(4, 1000);
    page.Line(0, 1000);
    const std::vector<int> starts = page.Starts(300);
    ASSERT_EQ(starts.size(), 4u);
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_LE(starts[i] - starts[i - 1], 300);
    EXPECT_LE(1000 - starts.back(), 300);
}

TEST(PictureBands, BandOfOneRowStillAdvances) {
    Page page(3, 5);
    EXPECT_EQ(page.Starts(1), (std::vector<int>{0, 1, 2, 3, 4}));
}
