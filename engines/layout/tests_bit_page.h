// A 1-bit test page with drawn "characters" for the layout analysis tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "layout/xy_cut.h"

namespace kova::layout::test_pages {

struct TestPage {
    int width, height, stride;
    std::vector<uint8_t> bits;
    std::vector<uint8_t*> rows;
    TestPage(int w, int h) : width(w), height(h), stride((w + 7) / 8), bits(std::size_t(stride) * h) {
        for (int y = 0; y < h; ++y) rows.push_back(&bits[std::size_t(y) * stride]);
    }
    void Fill(int l, int t, int r, int b) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) rows[y][x >> 3] |= 0x80 >> (x & 7);
    }
    void Clear(int l, int t, int r, int b) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) rows[y][x >> 3] &= ~(0x80 >> (x & 7));
    }
    // A line of 20-pixel "characters" (two bars and a stem each), 4 pixels apart, from x = l.
    void Text(int l, int t, int chars) {
        for (int i = 0; i < chars; ++i) {
            int x = l + i * 24;
            Fill(x, t, x + 20, t + 3);
            Fill(x, t + 17, x + 20, t + 20);
            Fill(x + 8, t, x + 11, t + 20);
        }
    }
    BitPage View() const { return BitPage{rows.data(), width, height}; }
};

inline void ExpectBlock(const Block& got, const Block& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

}  // namespace kova::layout::test_pages
