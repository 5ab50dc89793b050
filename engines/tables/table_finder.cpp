#include "table_finder.h"

#include <algorithm>

#include "table_grid.h"

namespace kova::tables {
namespace {

constexpr int kFrameMargin = 2;
constexpr int kUnknownResolution = 300;

}  // namespace

std::vector<Box> FindFramedTables(const BitPage& page, Box area, int resolution) {
    std::vector<Box> tables;
    area = ClipToPage(area, page);
    if (area.Empty() || !page.rows) return tables;
    if (resolution < 50) resolution = kUnknownResolution;
    LineOptions options;
    // A ruling line runs for at least a fifth of an inch; the table itself is
    // at least an inch wide and half an inch high, which keeps boxed
    // characters such as 田 out even at large sizes.
    options.minLength = std::max(12, resolution / 5);
    options.maxThickness = std::max(4, resolution / 30);
    const int minWidth = resolution, minHeight = resolution / 2;

    std::vector<Segment> frame = KeepFrameLines(FindSegments(page, area, options), options.touch);
    for (const std::vector<Segment>& group : FrameGroups(frame, options.touch)) {
        Box bounds = BoundsOf(group);
        if (bounds.Width() < minWidth || bounds.Height() < minHeight) continue;
        Box region = ClipToPage(Box{bounds.left - kFrameMargin, bounds.top - kFrameMargin,
                                    bounds.right + kFrameMargin, bounds.bottom + kFrameMargin},
                                page);
        TableGrid grid;
        if (!DetectTableGrid(page, region, RegionLineOptions(region), grid) || grid.cells.size() < 2) continue;
        bool nested = false;
        for (const Box& t : tables) nested |= InsideTable(region, t);
        if (!nested) tables.push_back(region);
    }
    std::sort(tables.begin(), tables.end(), [](const Box& a, const Box& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return tables;
}

bool InsideTable(const Box& block, const Box& table) {
    const long long w = std::min(block.right, table.right) - std::max(block.left, table.left);
    const long long h = std::min(block.bottom, table.bottom) - std::max(block.top, table.top);
    if (w <= 0 || h <= 0) return false;
    const long long area = static_cast<long long>(block.Width()) * block.Height();
    return area > 0 && w * h * 2 >= area;
}

}  // namespace kova::tables
