#include "form_session.h"

#include <algorithm>
#include <cstddef>

namespace kova::tables {

int FormSession::DetectFrameLines(uint8_t** rows, int bytesPerRow, int width, int height,
                                  const int32_t* rectangle) {
    detected_ = false;
    grid_ = TableGrid{};
    images_.clear();
    if (!rows || !rectangle || width <= 0 || height <= 0 || bytesPerRow < (width + 7) / 8) return -1;
    page_ = BitPage{rows, width, height};
    // Right and bottom are inclusive; past the page they are the page's edge.
    const Box region = ClipToPage(Box{rectangle[0], rectangle[1], std::min(rectangle[2], width - 1) + 1,
                                      std::min(rectangle[3], height - 1) + 1},
                                  page_);
    if (region.Empty() || !DetectTableGrid(page_, region, RegionLineOptions(region), grid_)) return -1;
    detected_ = true;
    return static_cast<int>(grid_.cells.size());
}

int FormSession::CalculateBlocks(int cellCount) {
    if (!detected_ || cellCount != static_cast<int>(grid_.cells.size())) return -1;
    images_.clear();
    for (const TableCellBox& cell : grid_.cells) images_.push_back(CutCellImage(page_, grid_, cell));
    return 0;
}

int FormSession::CellImageOf(int index, FormCell* cell) {
    if (!cell || index < 0 || std::size_t(index) >= images_.size() || images_[index].rows.empty()) return -1;
    const TableCellBox& box = grid_.cells[index];
    CellImage& image = images_[index];
    *cell = FormCell{};
    cell->left = box.box.left, cell->top = box.box.top;
    cell->right = box.box.right, cell->bottom = box.box.bottom;
    cell->hasContent = image.blackPixels >= kContentPixels ? 1 : 0;
    cell->width = image.width, cell->height = image.height;
    cell->rows = image.rows.data();
    cell->attribute = 0;  // horizontal text
    return 0;
}

int FormSession::FreeBlock(int index) {
    if (index < 0 || std::size_t(index) >= images_.size()) return -1;
    images_[index] = CellImage{};
    return 0;
}

}  // namespace kova::tables
