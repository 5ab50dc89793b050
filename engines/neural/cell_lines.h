// The text lines of a table cell found from its ink alone, without the text
// detector: a cell is small and clean, and the detector tends to miss what
// cells often hold (a lone digit, a dash, a short number by a rule).
#pragma once

#include <vector>

#include "neural_image.h"

namespace kova::neural {

struct LineBand {
    int left = 0, top = 0, right = 0, bottom = 0;  // ink of the line, right and bottom exclusive
};

// The lines of ink in `cell`, top to bottom. Ink is darker than halfway
// between the cell's lightest and darkest shades (none when they differ by
// less than `minContrast`). Rows and columns inked over nearly their whole
// length are what is left of the table's rules and count as ground. Bands of
// inked rows are joined while together they are no taller than a line: the
// tallest band, or most of a character's width for the strokes of 二 or 三.
// Lone inked pixels and specks of a pixel or two are dropped.
std::vector<LineBand> CellLineBands(const GreyImage& cell, int minContrast = 48);

}  // namespace kova::neural
