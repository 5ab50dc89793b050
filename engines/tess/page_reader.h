// Reads a rectangle of the page the recognizer program holds: from its grey
// copy when there is one, else from the 1-bit rows. Results come back in page
// coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tess_engine.h"

namespace kova::engines {

struct PageSource {
    uint8_t* const* bits = nullptr;          // 1 bit per pixel, 1 = black
    const uint8_t* const* grey = nullptr;    // optional 8-bit copy of the same page
    int width = 0, height = 0;
    int dpi = 300;
};

struct Rect {
    int left, top, right, bottom;  // right/bottom exclusive
};

// Clamps the rectangle to the page; false when nothing is left of it.
bool ClampToPage(const PageSource& page, Rect& rect);

// The ground of a rectangle: its commonest edge colour, whether it is dark
// (then the rectangle is read inverted) and how many rows hold ink.
struct Ground {
    int value = 255;
    bool invert = false;
    int inkRows = 0;
};
Ground MeasureGround(const PageSource& page, const Rect& rect);

// An 8-bit copy of the rectangle with a margin of `margin` pixels in the
// ground's colour on every side, enlarged `scale` times.
struct Crop {
    std::vector<uint8_t> pixels;
    GreyPicture picture;
    int originX = 0, originY = 0, margin = 0, scale = 1;
};
Crop CropRectangle(const PageSource& page, const Rect& rect, int margin, int scale, const Ground& ground);

// Text lines and vertical text blocks of the rectangle in reading order, in
// page coordinates (Tesseract's page layout analysis of its shades).
bool LayoutOfRectangle(const PageSource& page, Rect rect, std::vector<LayoutBox>& boxes);

// Recognises the rectangle as one line (horizontal or vertical) or a block.
bool ReadRectangle(const std::string& languages, const PageSource& page, Rect rect,
                   ReadMode mode, std::vector<Glyph>& glyphs);

}  // namespace kova::engines
