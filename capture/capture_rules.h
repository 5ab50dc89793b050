// The rules of the screen capture overlay that need no window: snapping,
// the selection a mouse release makes, the size label's place, the dimmed
// background and the names of captured pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The first rectangle of the list (front first) that holds the point; empty
// when none does.
Rect HitTest(const std::vector<Rect>& snapRects, int x, int y);

// The rectangle a top-level window offers: its client area's left, right and
// bottom with its outer top (so the title bar is in), raised to 0 at the
// left and top and lowered to the screen's right and bottom edges.
Rect TopLevelSnapRect(const Rect& outer, const Rect& client, const Rect& screen);

// What a left-button release selects: a drag longer than 8 pixels selects the
// rectangle the two points span; a shorter one is a click and selects the
// snapped rectangle under the release point.
Rect SelectionOnRelease(int pressX, int pressY, int releaseX, int releaseY, const std::vector<Rect>& snapRects);

// The rectangle the two points span, whatever the drag's direction.
Rect Spanned(int x1, int y1, int x2, int y2);

// Where the band's size label goes: 200 pixels wide from the band's left,
// the 32 pixels above its top edge, or below it when above would leave the
// screen; those lengths are for 96 DPI and grow with the screen's dpi.
Rect SizeLabelRect(const Rect& band, int dpi = 96);

// Darkens pixel rows of 24 or 32 bits in place: blue, green and red each
// lose 50, down to 0; a fourth byte is left alone. Other depths are untouched.
void DimPixelRows(uint8_t* rows, int bitCount, int width, int height, size_t bytesPerLine);
// Turns palette entries (blue, green, red, reserved) grey without darkening.
void GreyPalette(uint8_t* entries, size_t count);

// The free name in the capture folder: "screen_cutting.jpg", then
// "screen_cutting1.jpg", "screen_cutting2.jpg", ...
std::wstring NextCapturePath(const std::wstring& folder, bool (*exists)(const std::wstring& path));

}  // namespace capture
