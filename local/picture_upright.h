// How a picture is read as a person sees it: turned by the orientation tag
// a camera or scanner stored with it, and with its transparent parts on a
// background its ink stands out from. These are the rules; the bridge, the
// proof-read pane, the upload and the PDF page apply them with GDI+
// (picture_upright_win.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kova::local {

// The turn that puts a picture stored with EXIF or TIFF orientation `tag`
// upright: quarter turns clockwise, then a mirror left to right. A tag
// outside 1..8 says nothing: the picture is taken as upright.
struct UprightTurn {
    int quarters = 0;
    bool mirror = false;
    bool None() const { return quarters == 0 && !mirror; }
    bool SwapsSides() const { return quarters % 2 == 1; }
};
UprightTurn TurnForOrientation(unsigned tag);

// 0.299·R + 0.587·G + 0.114·B, truncated, computed exactly.
inline uint8_t Grey(uint8_t r, uint8_t g, uint8_t b) { return uint8_t((299u * r + 587u * g + 114u * b) / 1000u); }

// For a picture with an alpha channel (rows of B, G, R, A bytes, not
// premultiplied): the grey of the background that keeps its ink visible —
// white when its opaque pixels are mostly dark, black when they are mostly
// light (each pixel counts as much as it is opaque). None when the alpha says
// nothing: every pixel opaque, or every pixel fully transparent (a 32-bit
// bitmap that leaves its alpha unset); its colours are then read as they are.
std::optional<uint8_t> BackgroundForTransparency(const uint8_t* bgra, std::ptrdiff_t stride, int width, int height);

// A value (a colour channel or a grey) of a pixel `alpha` opaque, laid on a
// background of value `background`; rounded, so that an opaque pixel keeps
// its value exactly.
inline uint8_t OnBackground(uint8_t value, uint8_t alpha, uint8_t background) {
    return uint8_t((unsigned(value) * alpha + unsigned(background) * (255u - alpha) + 127u) / 255u);
}

// The grey of a pixel laid on a background grey.
inline uint8_t GreyOnBackground(uint8_t b, uint8_t g, uint8_t r, uint8_t a, uint8_t background) {
    return OnBackground(Grey(r, g, b), a, background);
}

}  // namespace kova::local
