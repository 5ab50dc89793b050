// A small 1-bit page to draw tables on in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_page.h"

namespace kova::tables::testing {

// Draws rules and filled boxes into a 1-bit page in memory, the leftmost pixel in a byte's top
// bit. Lines and grids come down to Fill, which does not clip, so boxes must lie on the page.
// rows_ points into bits_, so bits_ must keep its size after construction.
class TestPage {
public:
    TestPage(int width, int height)
        : width_(width), height_(height), stride_((width + 7) / 8), bits_(size_t(stride_) * height, 0),
          rows_(height) {
        for (int y = 0; y < height; ++y) rows_[y] = bits_.data() + size_t(stride_) * y;
    }
    // Blackens [left, right) × [top, bottom).
    TestPage& Fill(int left, int top, int right, int bottom) {
        // Pixel x = 10 is byte 1, mask 0x20. An empty or reversed box draws nothing.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) rows_[y][x >> 3] |= uint8_t(0x80 >> (x & 7));
        return *this;
    }
    TestPage& HLine(int x0, int x1, int y, int thickness = 2) { return Fill(x0, y, x1, y + thickness); }
    TestPage& VLine(int x, int y0, int y1, int thickness = 2) { return Fill(x, y0, x + thickness, y1); }
    // A frame of lines around [x0, x1) × [y0, y1) with its inside cut by the given lines.
    TestPage& Grid(const std::vector<int>& xs, const std::vector<int>& ys, int thickness = 2) {
        // Running on by the thickness fills the bottom right corner: xs 100 and 200 with 2-pixel
        // rules cover 100 to 202, right end exclusive. Both lists must be non-empty and ascending.
        for (int y : ys) HLine(xs.front(), xs.back() + thickness, y, thickness);
        for (int x : xs) VLine(x, ys.front(), ys.back() + thickness, thickness);
        return *this;
    }
    TestPage& Clear(int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) rows_[y][x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
        return *this;
    }

    BitPage View() const { return BitPage{rows_.data(), width_, height_}; }
    uint8_t** Rows() { return rows_.data(); }
    int Stride() const { return stride_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_, height_, stride_;
    std::vector<uint8_t> bits_;
    std::vector<uint8_t*> rows_;
};

}  // namespace kova::tables::testing
