#include "line_reach.h"

#include <algorithm>

namespace kova::layout {
namespace {

bool Black(const BitPage& page, int x, int y) { return page.rows[y][x >> 3] & (0x80 >> (x & 7)); }

enum class Column { kWhite, kInk, kRule };

// A rule crosses the whole line and runs on for half its height above and
// below; the stem of a character ends with the line.
Column ColumnOf(const BitPage& page, int x, int top, int bottom) {
    int ink = 0;
    for (int y = top; y < bottom; ++y) ink += Black(page, x, y);
    if (ink == 0) return Column::kWhite;
    if (ink < bottom - top) return Column::kInk;
    const int reach = (bottom - top + 1) / 2;
    for (int y = top - reach; y < bottom + reach; ++y)
        if (y < 0 || y >= page.height || !Black(page, x, y)) return Column::kInk;
    return Column::kRule;
}

bool Covers(const Block& other, int x, const Block& line) {
    return x >= other.left && x < other.right && other.top < line.bottom && other.bottom > line.top;
}

}  // namespace

void ReachLineEnds(const BitPage& page, Block area, std::vector<Block>& regions, const std::vector<bool>& horizontal) {
    area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
    area.right = std::min(area.right, page.width), area.bottom = std::min(area.bottom, page.height);
    for (size_t i = 0; i < regions.size() && i < horizontal.size(); ++i) {
        if (!horizontal[i]) continue;
        Block& line = regions[i];
        const int top = std::max(line.top, area.top), bottom = std::min(line.bottom, area.bottom);
        const int height = bottom - top;
        if (height <= 0) continue;
        auto free = [&](int x) {
            for (size_t k = 0; k < regions.size(); ++k)
                if (k != i && Covers(regions[k], x, line)) return false;
            return true;
        };
        // One step at a time away from the line; the last inked column found is its new end.
        for (int step : {-1, 1}) {
            int end = step < 0 ? line.left : line.right - 1;
            for (int x = end + step; x >= area.left && x < area.right && std::abs(x - end) <= height && free(x);
                 x += step) {
                Column c = ColumnOf(page, x, top, bottom);
                if (c == Column::kRule) break;
                if (c == Column::kInk) end = x;
            }
            if (step < 0) line.left = std::min(line.left, end);
            else line.right = std::max(line.right, end + 1);
        }
    }
}

}  // namespace kova::layout
