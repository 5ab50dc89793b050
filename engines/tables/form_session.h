// The table side of the form library: what its four entry points do, kept
// portable. One session serves one table region at a time: detection finds
// the cells, the block step cuts their images, each image is handed out and
// released by its index.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/engine_abi.h"
#include "skew.h"
#include "table_grid.h"

namespace kova::tables {

class FormSession {
public:
    // Finds the cells of the table in rectangle (left, top, right, bottom;
    // right and bottom inclusive). Returns the number of cells, or -1.
    int DetectFrameLines(uint8_t** rows, int bytesPerRow, int width, int height, const int32_t* rectangle);
    // Cuts the images of the cells found; cellCount must be what detection
    // returned. 0, or -1.
    int CalculateBlocks(int cellCount);
    // Box, content flag and image of one cell. 0, or -1 for an unknown index
    // or a released image.
    int CellImageOf(int index, FormCell* cell);
    // Releases one cell's image. 0, or -1 for an unknown index.
    int FreeBlock(int index);
    // Page position of the (0, 0) of a cell image handed out; false for an
    // unknown index or a released image.
    bool ImageOrigin(int index, int& x, int& y) const;

    const TableGrid& Grid() const { return grid_; }
    // Whether the cells were cut from a level copy of a skewed table rather
    // than from the page itself.
    bool Levelled() const { return levelled_; }

private:
    BitPage page_;      // where the cells are cut from
    OwnedPage level_;   // the level copy of a skewed table
    bool levelled_ = false;
    int originX_ = 0, originY_ = 0;  // page position of page_'s (0, 0)
    TableGrid grid_;
    std::vector<CellImage> images_;
    bool detected_ = false;
};

}  // namespace kova::tables
