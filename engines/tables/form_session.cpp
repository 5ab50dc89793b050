#include "form_session.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kova::tables {

int FormSession::DetectFrameLines(uint8_t** rows, int bytesPerRow, int width, int height,
                                  const int32_t* rectangle) {
    detected_ = false;
    levelled_ = false;
    level_ = OwnedPage{};
    originX_ = originY_ = 0;
    grid_ = TableGrid{};
    images_.clear();
    if (!rows || !rectangle || width <= 0 || height <= 0 || bytesPerRow < (width + 7) / 8) return -1;
    page_ = BitPage{rows, width, height};
    // Right and bottom are inclusive; past the page they are the page's edge.
    const Box region = ClipToPage(Box{rectangle[0], rectangle[1], std::min(rectangle[2], width - 1) + 1,
                                      std::min(rectangle[3], height - 1) + 1},
                                  page_);
    if (region.Empty()) return -1;
    if (!DetectTableGrid(page_, region, RegionLineOptions(region), grid_) || !SoundGrid(page_, region, grid_)) {
        // A table scanned or photographed askew is read from a level copy.
        const double skew = EstimateSkew(page_, region);
        if (std::fabs(skew) < kNegligibleSkew) return -1;
        level_ = LevelCopy(page_, region, skew);
        const Box whole{0, 0, level_.width, level_.height};
        // Without a sound grid the caller reads the region as ordinary lines.
        if (!DetectTableGrid(level_.View(), whole, RegionLineOptions(whole), grid_) ||
            !SoundGrid(level_.View(), whole, grid_))
            return -1;
        page_ = level_.View();
        levelled_ = true;
        originX_ = region.left, originY_ = region.top;
    }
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
    // A levelled table keeps its grid square: its cells are where they lie
    // in the level copy, placed at the region's corner.
    cell->left = box.box.left + originX_, cell->top = box.box.top + originY_;
    cell->right = box.box.right + originX_, cell->bottom = box.box.bottom + originY_;
    cell->hasContent = image.blackPixels >= kContentPixels ? 1 : 0;
    cell->width = image.width, cell->height = image.height;
    cell->rows = image.rows.data();
    cell->attribute = 0;  // horizontal text
    return 0;
}

bool FormSession::ImageOrigin(int index, int& x, int& y) const {
    if (index < 0 || std::size_t(index) >= images_.size() || images_[index].rows.empty()) return false;
    x = images_[index].left + originX_, y = images_[index].top + originY_;
    return true;
}

int FormSession::FreeBlock(int index) {
    if (index < 0 || std::size_t(index) >= images_.size()) return -1;
    images_[index] = CellImage{};
    return 0;
}

}  // namespace kova::tables
