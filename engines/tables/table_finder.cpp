#include "table_finder.h"

#include <algorithm>
#include <cmath>

#include "skew.h"
#include "table_grid.h"

namespace kova::tables {
namespace {

constexpr int kFrameMargin = 2;
constexpr int kMinPartSide = 8;
constexpr int kUnknownResolution = 300;

std::vector<Box> FindLevelTables(const BitPage& page, Box area, int resolution) {
    std::vector<Box> tables;
    LineOptions options;
    // A ruling line runs for at least a fifth of an inch; the table itself is
    // at least an inch wide and half an inch high, which keeps boxed
    // characters such as 田 out even at large sizes.
    options.minLength = std::max(12, resolution / 5);
    // Rules of 3 or 4 pixels come out thicker from a blurred scan, and the
    // resolution a picture states is often only its program's default.
    options.maxThickness = std::max(8, resolution / 30);
    const int minWidth = resolution, minHeight = resolution / 2;

    std::vector<Segment> frame = KeepFrameLines(FindSegments(page, area, options), options.touch);
    for (const std::vector<Segment>& group : FrameGroups(frame, options.touch)) {
        Box bounds = BoundsOf(group);
        if (bounds.Width() < minWidth || bounds.Height() < minHeight) continue;
        Box region = ClipToPage(Box{bounds.left - kFrameMargin, bounds.top - kFrameMargin,
                                    bounds.right + kFrameMargin, bounds.bottom + kFrameMargin},
                                page);
        TableGrid grid;
        // A frame whose grid cannot be read cell by cell (text across its
        // rules, text in it outside the grid) is left to the text lines.
        if (!DetectTableGrid(page, region, RegionLineOptions(region), grid) || grid.cells.size() < 2 ||
            !SoundGrid(page, region, grid))
            continue;
        bool nested = false;
        for (const Box& t : tables) nested |= InsideTable(region, t);
        if (!nested) tables.push_back(region);
    }
    return tables;
}

}  // namespace

std::vector<Box> FindFramedTables(const BitPage& page, Box area, int resolution) {
    area = ClipToPage(area, page);
    if (area.Empty() || !page.rows) return {};
    if (resolution < 50) resolution = kUnknownResolution;
    std::vector<Box> tables = FindLevelTables(page, area, resolution);
    if (tables.empty()) {
        // A page scanned or photographed askew: its tables are found on a
        // level copy and given the page box around them.
        const double skew = EstimateSkew(page, area);
        if (std::fabs(skew) >= kNegligibleSkew) {
            const OwnedPage level = LevelCopy(page, area, skew);
            for (const Box& t : FindLevelTables(level.View(), Box{0, 0, level.width, level.height}, resolution))
                tables.push_back(PageBox(page, area, skew, t));
        }
    }
    std::sort(tables.begin(), tables.end(), [](const Box& a, const Box& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return tables;
}

double CellInk(const BitPage& page, Box region) {
    TableGrid grid;
    if (!DetectTableGrid(page, region, RegionLineOptions(region), grid)) return 1;
    long long ink = 0, area = 0;
    for (const TableCellBox& cell : grid.cells) {
        const CellImage image = CutCellImage(page, grid, cell);
        ink += image.blackPixels;
        area += static_cast<long long>(image.width) * image.height;
    }
    return area > 0 ? double(ink) / double(area) : 1;
}

bool InsideTable(const Box& block, const Box& table) {
    const long long w = std::min(block.right, table.right) - std::max(block.left, table.left);
    const long long h = std::min(block.bottom, table.bottom) - std::max(block.top, table.top);
    if (w <= 0 || h <= 0) return false;
    const long long area = static_cast<long long>(block.Width()) * block.Height();
    return area > 0 && w * h * 2 >= area;
}

std::vector<Box> PartsBesideTable(const Box& block, const Box& table) {
    std::vector<Box> parts;
    const int minWidth = std::max(kMinPartSide, block.Height() / 2);
    if (table.left - block.left >= minWidth)
        parts.push_back(Box{block.left, block.top, std::min(block.right, table.left), block.bottom});
    if (block.right - table.right >= minWidth)
        parts.push_back(Box{std::max(block.left, table.right), block.top, block.right, block.bottom});
    const int left = std::max(block.left, table.left), right = std::min(block.right, table.right);
    if (right > left && table.top - block.top >= kMinPartSide)
        parts.push_back(Box{left, block.top, right, std::min(block.bottom, table.top)});
    if (right > left && block.bottom - table.bottom >= kMinPartSide)
        parts.push_back(Box{left, std::max(block.top, table.bottom), right, block.bottom});
    return parts;
}

}  // namespace kova::tables
