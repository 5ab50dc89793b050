// Finds framed tables on a page for the layout analysis: groups of ruling
// lines that enclose a grid of at least two cells.
#pragma once

#include <vector>

#include "bit_page.h"

namespace kova::tables {

// Tables inside `area` of the page, top to bottom. `resolution` (dots per
// inch, 0 when unknown) sets how long a ruling line must be. Each box takes
// the table's frame with a small margin, clipped to the page.
std::vector<Box> FindFramedTables(const BitPage& page, Box area, int resolution);

// Whether a text block belongs to a table: most of its area lies inside.
bool InsideTable(const Box& block, const Box& table);

}  // namespace kova::tables
