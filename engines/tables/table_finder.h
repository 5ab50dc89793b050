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

// Share of black pixels in the cells of the table in `region`, its rules
// wiped; 1 when it has no grid. A table's text is sparse, the shapes of a
// photograph whose edges look like a frame are not.
double CellInk(const BitPage& page, Box region);

// Whether a text block belongs to a table: most of its area lies inside.
bool InsideTable(const Box& block, const Box& table);

// The parts of a text block that lie beside a table it runs into: left and
// right of it (the block's full height, at least half that wide) and above
// and below it (at least 8 pixels high). A text line that runs on from a
// table's row into the paragraph beside it keeps the paragraph's part.
std::vector<Box> PartsBesideTable(const Box& block, const Box& table);

}  // namespace kova::tables
