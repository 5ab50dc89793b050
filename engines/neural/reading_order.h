// Reading order of the detected text boxes: columns left to right, lines top
// to bottom, and boxes that share a line joined left to right.
#pragma once

#include <vector>

namespace kova::neural {

struct Bounds {
    float left = 0, top = 0, right = 0, bottom = 0;
    float Height() const { return bottom - top; }
};

// Lines in reading order; each line lists indices into `boxes`, left to right.
// A block splits into columns only where a vertical white band crosses all
// of it and both sides are text columns (at least `columnWidthInLines`
// times the usual line height wide), so the cells of a receipt or a form
// stay on their lines.
std::vector<std::vector<int>> ReadingOrder(const std::vector<Bounds>& boxes, float columnWidthInLines = 8.f);

}  // namespace kova::neural
