// The table side of the form library: what its four entry points do, kept
// portable. One session serves one table region at a time: detection finds
// the cells, the block step cuts their images, each image is handed out and
// released by its index.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/engine_abi.h"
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

    const TableGrid& Grid() const { return grid_; }

private:
    BitPage page_;
    TableGrid grid_;
    std::vector<CellImage> images_;
    bool detected_ = false;
};

}  // namespace kova::tables
