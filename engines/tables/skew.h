// Small skews of scanned and photographed tables: the angle at which a
// region's ink lines up in rows best, and a level copy of the region.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_page.h"

namespace kova::tables {

// Angles below this are left alone: a ruling line of a page's width stays
// within its own thickness.
inline constexpr double kNegligibleSkew = 0.2;

// The skew of the ink in `area` in degrees, within ±maxDegrees: positive
// when lines fall to the right (y grows with x). 0 for an area without ink.
double EstimateSkew(const BitPage& page, Box area, double maxDegrees = 3.0);

// A 1-bit page that owns its pixels.
struct OwnedPage {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
    std::vector<uint8_t*> rows;

    BitPage View() const { return BitPage{rows.data(), width, height}; }
};

// The area turned by -degrees about its centre, so that lines at `degrees`
// become level: a page of the area's size whose (0, 0) is the area's corner.
OwnedPage LevelCopy(const BitPage& page, Box area, double degrees);

// Where a point of the level copy lies on the page.
void PagePoint(Box area, double degrees, double x, double y, double& pageX, double& pageY);

// The page box around a box of the level copy, clipped to the page.
Box PageBox(const BitPage& page, Box area, double degrees, Box levelBox);

}  // namespace kova::tables
