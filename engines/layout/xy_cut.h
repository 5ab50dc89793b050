// Page layout by recursive cutting along white gaps: the page is split at its
// widest white band, across or down, until no band is wide enough, and the
// pieces are text regions in reading order. Ruled lines (long thin runs of
// ink) are ignored when looking for white, so table cells and underlined
// text come apart as they should.
#pragma once

#include <cstdint>
#include <vector>

namespace kova::layout {

struct Block {
    int left, top, right, bottom;  // right/bottom exclusive
};

struct BitPage {
    uint8_t* const* rows;  // 1 bit per pixel, 1 = black
    int width, height;
};

// Blocks of text inside [left, right) x [top, bottom), at most `capacity`.
std::vector<Block> CutPage(const BitPage& page, Block area, int capacity);

}  // namespace kova::layout
