// Placement of the children of vertical and horizontal layouts. Portable so
// that the arithmetic is tested natively.
#pragma once
#include <vector>
#include "attributes.h"

namespace toolkit::core {

// Lengths of items, paddings and child padding are in skin pixels (96 DPI);
// the area and the rects given back are in the window's pixels at dpi.
struct BoxItem {
    bool visible = true;
    bool floating = false;     // placed by floatPos relative to the container
    Rect floatPos;
    int fixedWidth = 0;        // 0: share of the free space (or full width across the axis)
    int fixedHeight = 0;
    int minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;  // 0: no limit
    Rect padding;              // outer margin
};

// Lays children along the vertical (true) or horizontal axis inside area
// (already reduced by the inset), with childPadding between visible items.
// Items without a fixed size along the axis share what is left equally
// (shares differ by one pixel at most, the odd pixels spread among them).
// scrollOffset shifts the items up/left. Returns one rect per item
// (empty for hidden ones) and the total extent needed along the axis.
struct BoxResult {
    std::vector<Rect> rects;
    int contentExtent = 0;
};
BoxResult LayoutBox(const Rect& area, const std::vector<BoxItem>& items, int childPadding,
                    bool vertical, int scrollOffset = 0, int dpi = 96);

// Nine-part stretching: the destination pieces for a source picture area
// with fixed corners. Pieces are in order TL, T, TR, L, C, R, BL, B, BR;
// a piece with no width or height is empty.
struct NinePatch {
    Rect src[9];
    Rect dst[9];
};
NinePatch SliceNine(const Rect& source, const Rect& dest, const Rect& corner);

}  // namespace toolkit::core
