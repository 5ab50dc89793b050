/*
 * Makes the geometry, pixel and file name decisions of a screen capture in plain functions that
 * share no state. A mouse release ends either in the spanned drag or in a hit test of the snap
 * list, whose order decides between overlapping rectangles. An empty rectangle means that nothing
 * was hit.
 */
#include "capture_rules.h"

#include <algorithm>
#include <cmath>

#include "toolkit/core/dpi_scale.h"

namespace capture {

Rect HitTest(const std::vector<Rect>& snapRects, int x, int y) {
    for (const Rect& r : snapRects)
        if (r.contains(x, y)) return r;
    return {};
}

Rect TopLevelSnapRect(const Rect& outer, const Rect& client, const Rect& screen) {
    Rect r;
    r.left = std::max(client.left, 0);
    r.top = std::max(outer.top, 0);
    // A window wholly off the screen gives right <= left or bottom <= top here, which
    // Rect::empty() reports.
    r.right = std::min(client.right, screen.right);
    r.bottom = std::min(client.bottom, screen.bottom);
    return r;
}

Rect Spanned(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

Rect SelectionOnRelease(int pressX, int pressY, int releaseX, int releaseY, const std::vector<Rect>& snapRects) {
    const double dx = releaseX - pressX, dy = releaseY - pressY;
    // Moving by (5, 6) is about 7.8 pixels and counts as a click; (6, 6) is about 8.5 and counts
    // as a drag.
    if (std::sqrt(dx * dx + dy * dy) > 8) return Spanned(pressX, pressY, releaseX, releaseY);
    return HitTest(snapRects, releaseX, releaseY);
}

Rect SizeLabelRect(const Rect& band, int dpi) {
    const int width = toolkit::core::ScaleToDpi(200, dpi), height = toolkit::core::ScaleToDpi(32, dpi);
    Rect r{band.left, band.top - height, band.left + width, band.top};
    // At 96 DPI a band with top 20 would put the label at -12, so it goes to 20..52 instead.
    if (r.top < 0) {
        r.top = band.top;
        r.bottom = band.top + height;
    }
    return r;
}

void DimPixelRows(uint8_t* rows, int bitCount, int width, int height, size_t bytesPerLine) {
    if (bitCount != 24 && bitCount != 32) return;
    const int step = bitCount / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows + size_t(y) * bytesPerLine;
        for (int x = 0; x < width; ++x, p += step)
            for (int c = 0; c < 3; ++c) p[c] = p[c] < 50 ? 0 : uint8_t(p[c] - 50);
    }
}

void GreyPalette(uint8_t* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t* e = entries + 4 * i;
        // The weights add up to 1000, so white stays 255.
        auto grey = uint8_t((299 * e[2] + 587 * e[1] + 114 * e[0]) / 1000);
        e[0] = e[1] = e[2] = grey;
    }
}

std::wstring NextCapturePath(const std::wstring& folder, bool (*exists)(const std::wstring& path)) {
    std::wstring path = folder + L"\\screen_cutting.jpg";
    // Ends only when exists returns false for a name.
    for (int n = 1; exists(path); ++n) path = folder + L"\\screen_cutting" + std::to_wstring(n) + L".jpg";
    return path;
}

}  // namespace capture
