// A region much taller than wide goes to the detector in overlapping tiles
// of rows, each at the scale a region of its width gets, so that small text
// is not shrunk away as the whole region would be; the tiles' boxes are then
// joined into one set.
#pragma once

#include <vector>

#include "text_boxes.h"

namespace kova::neural {

struct RowSpan {
    int top = 0, bottom = 0;  // rows [top, bottom)
};

// The detector's tiles of a width × height region (`limit` as for
// DetectorSizeFor), top to bottom. One tile, the whole region, unless the
// region has half as many rows again as the detector takes at the scale of a
// square region of its width (at most 1); then tiles of at most that many
// rows, each overlapping the next by a quarter of a tile at least, so that
// every line short of that lies whole in one tile.
std::vector<RowSpan> DetectorTiles(int width, int height, int limit);

// The boxes found in each tile, moved to region pixels, as one set: a box
// that touches an inner edge of its tile (a line the edge cuts) gives way to
// the box of a tile that holds the line whole, a line found whole in two
// tiles is kept once, and the cut parts of a line taller than the overlap
// are joined.
std::vector<Quad> JoinTileBoxes(const std::vector<RowSpan>& tiles, const std::vector<std::vector<Quad>>& boxes,
                                int height);

}  // namespace kova::neural
