// A picture that is only a line or two high (a tight screen capture of one
// line, small interface text at 100 %) is enlarged and given a margin of its
// background before the recognizer reads it: its detector needs room around
// a line and more than about ten pixels of glyph height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "output/result_document.h"

namespace kova::local {

struct Framing {
    int scale = 1;   // each pixel becomes scale × scale pixels
    int margin = 0;  // rows and columns of background added on every side, after scaling
    bool None() const { return scale == 1 && margin == 0; }
};

// Pictures lower than kFramedBelowRows rows are framed: enlarged to at least
// kFramedRows rows (at most 4 times, and not beyond kMaxFramedWidth columns)
// with a margin of kFrameMargin pixels; others are read as they are.
inline constexpr int kFramedBelowRows = 64;
inline constexpr int kFramedRows = 48;
inline constexpr int kFrameMargin = 16;
inline constexpr int kMaxFramedWidth = 8000;
Framing FramingFor(int width, int height);

// The framed copy of an 8-bit grey picture (rows of `width` bytes, no
// padding), enlarged bilinearly; the margin has the picture's background,
// the most common value of its edge pixels.
std::vector<uint8_t> FramedGrey(const uint8_t* grey, std::ptrdiff_t stride, int width, int height, const Framing& f,
                                int& framedWidth, int& framedHeight);

// A box found on the framed picture, in the picture's own pixels (clipped to
// it; unknown when nothing of it lies on the picture).
kova::output::LineBox BoxOnPicture(const kova::output::LineBox& box, const Framing& f, int width, int height);

}  // namespace kova::local
