// A 1-bit page as the recognizer hands it to its libraries: an array of row
// addresses, most significant bit = leftmost pixel, 1 = black.
#pragma once

#include <cstdint>

namespace kova::tables {

struct BitPage {
    uint8_t* const* rows = nullptr;
    int width = 0, height = 0;

    bool Black(int x, int y) const { return (rows[y][x >> 3] & (0x80 >> (x & 7))) != 0; }
};

// A rectangle of pixels; right and bottom are exclusive.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const Box&) const = default;
};

// The part of `box` that lies on the page.
inline Box ClipToPage(Box box, const BitPage& page) {
    if (box.left < 0) box.left = 0;
    if (box.top < 0) box.top = 0;
    if (box.right > page.width) box.right = page.width;
    if (box.bottom > page.height) box.bottom = page.height;
    return box;
}

}  // namespace kova::tables
