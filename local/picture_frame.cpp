/*
 * Enlarges a low grey picture onto a margin of its own background and maps boxes found there back
 * to the picture's pixels. FramingFor picks scale and margin, FramedGrey draws the copy with them,
 * and BoxOnPicture undoes both. The same Framing has to reach the last two, since the copy itself
 * does not record it.
 */
#include "picture_frame.h"

#include <algorithm>
#include <array>

namespace kova::local {

Framing FramingFor(int width, int height) {
    if (width <= 0 || height <= 0 || height >= kFramedBelowRows) return {};
    Framing f;
    // Rounds up, so 20 rows give (48 + 19) / 20 = 3 and 60 rows result; 10 rows give 5, held to 4.
    // From 48 rows on the scale is 1 and only the margin is added.
    f.scale = std::clamp((kFramedRows + height - 1) / height, 1, 4);
    while (f.scale > 1 && int64_t(width) * f.scale > kMaxFramedWidth) --f.scale;
    f.margin = kFrameMargin;
    return f;
}

namespace {

// Needs at least one row and one column. Corner pixels count twice, and on a tie the darker value
// wins because max_element returns the first maximum.
uint8_t EdgeBackground(const uint8_t* grey, std::ptrdiff_t stride, int width, int height) {
    std::array<int, 256> count{};
    for (int x = 0; x < width; ++x) ++count[grey[x]], ++count[grey[(height - 1) * stride + x]];
    for (int y = 0; y < height; ++y) ++count[grey[y * stride]], ++count[grey[y * stride + width - 1]];
    return uint8_t(std::max_element(count.begin(), count.end()) - count.begin());
}

// The picture's value at (x, y) in its own pixels, read between pixel centres.
uint8_t Between(const uint8_t* grey, std::ptrdiff_t stride, int width, int height, double x, double y) {
    x = std::clamp(x, 0.0, double(width - 1)), y = std::clamp(y, 0.0, double(height - 1));
    const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const double fx = x - x0, fy = y - y0;
    const double top = grey[y0 * stride + x0] * (1 - fx) + grey[y0 * stride + x1] * fx;
    const double bottom = grey[y1 * stride + x0] * (1 - fx) + grey[y1 * stride + x1] * fx;
    return uint8_t(top * (1 - fy) + bottom * fy + 0.5);
}

}  // namespace

std::vector<uint8_t> FramedGrey(const uint8_t* grey, std::ptrdiff_t stride, int width, int height, const Framing& f,
                                int& framedWidth, int& framedHeight) {
    framedWidth = width * f.scale + 2 * f.margin;
    framedHeight = height * f.scale + 2 * f.margin;
    std::vector<uint8_t> out(size_t(framedWidth) * size_t(framedHeight), EdgeBackground(grey, stride, width, height));
    for (int y = 0; y < height * f.scale; ++y) {
        uint8_t* row = out.data() + size_t(y + f.margin) * size_t(framedWidth) + f.margin;
        // Maps pixel centres, not corners: at scale 2 output rows 0 and 1 read source rows -0.25
        // and 0.25, and Between clamps the first to 0. Without the half pixels the enlarged text
        // would be shifted against its boxes.
        const double sourceY = (y + 0.5) / f.scale - 0.5;
        for (int x = 0; x < width * f.scale; ++x)
            row[x] = Between(grey, stride, width, height, (x + 0.5) / f.scale - 0.5, sourceY);
    }
    return out;
}

kova::output::LineBox BoxOnPicture(const kova::output::LineBox& box, const Framing& f, int width, int height) {
    if (!box.Known() || f.None()) return box;
    const int left = std::max(0, (box.left - f.margin) / f.scale);
    const int top = std::max(0, (box.top - f.margin) / f.scale);
    // Left and top round down, right and bottom round up, so that no touched pixel is lost. At
    // scale 3 and margin 16, a box from 20 to 30 becomes 1 to 5.
    const int right = std::min(width, (box.left + box.width - f.margin + f.scale - 1) / f.scale);
    const int bottom = std::min(height, (box.top + box.height - f.margin + f.scale - 1) / f.scale);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace kova::local
