#include "line_reach.h"

#include <algorithm>

#include "ink_pieces.h"

namespace kova::layout {
namespace {

bool Black(const BitPage& page, int x, int y) { return page.rows[y][x >> 3] & (0x80 >> (x & 7)); }

enum class Column { kWhite, kInk, kFull, kRule };

// A rule crosses the whole line and runs on for half its height above and
// below; the stem of a character ends with the line (a full column).
Column ColumnOf(const BitPage& page, int x, int top, int bottom) {
    int ink = 0;
    for (int y = top; y < bottom; ++y) ink += Black(page, x, y);
    if (ink == 0) return Column::kWhite;
    if (ink < bottom - top) return Column::kInk;
    const int reach = (bottom - top + 1) / 2;
    for (int y = top - reach; y < bottom + reach; ++y)
        if (y < 0 || y >= page.height || !Black(page, x, y)) return Column::kFull;
    return Column::kRule;
}

// Full columns side by side wider than a stroke are a filled area (the
// coloured ground of a button around its label), no character.
int WidestStroke(int height) { return std::max(2, height / 4); }

bool Covers(const Block& other, int x, const Block& line) {
    return x >= other.left && x < other.right && other.top < line.bottom && other.bottom > line.top;
}

// Room kept between a line and the outline of the frame it stands in.
constexpr int kFrameInset = 4;

bool Inside(const Block& line, const Block& frame) {
    return line.left >= frame.left && line.right <= frame.right && line.top >= frame.top && line.bottom <= frame.bottom;
}

}  // namespace

std::vector<Block> FindFrames(const BitPage& page, Block area) {
    area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
    area.right = std::min(area.right, page.width), area.bottom = std::min(area.bottom, page.height);
    std::vector<Block> frames;
    if (!page.rows || area.right <= area.left || area.bottom <= area.top) return frames;
    const int w = area.right - area.left;
    std::vector<InkPiece> pieces = FindInkPieces(w, area.bottom - area.top, [&](int y, uint8_t* ink) {
        for (int x = 0; x < w; ++x) ink[x] = Black(page, area.left + x, area.top + y);
    });
    const int typical = TypicalHeight(pieces);
    for (const InkPiece& p : pieces)
        if (IsFrame(p, typical))
            frames.push_back(Block{p.left + area.left, p.top + area.top, p.right + area.left, p.bottom + area.top});
    return frames;
}

void ReachLineEnds(const BitPage& page, Block area, std::vector<Block>& regions, const std::vector<bool>& horizontal,
                   const std::vector<Block>& frames) {
    area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
    area.right = std::min(area.right, page.width), area.bottom = std::min(area.bottom, page.height);
    for (size_t i = 0; i < regions.size() && i < horizontal.size(); ++i) {
        if (!horizontal[i]) continue;
        Block& line = regions[i];
        const int top = std::max(line.top, area.top), bottom = std::min(line.bottom, area.bottom);
        const int height = bottom - top;
        if (height <= 0) continue;
        // Inside a frame, its inner side is the end; outside, a frame is in the way.
        int from = area.left, to = area.right;
        std::vector<const Block*> inTheWay;
        for (const Block& frame : frames) {
            if (Inside(line, frame)) {
                from = std::max(from, frame.left + kFrameInset), to = std::min(to, frame.right - kFrameInset);
            } else {
                inTheWay.push_back(&frame);
            }
        }
        auto free = [&](int x) {
            for (size_t k = 0; k < regions.size(); ++k)
                if (k != i && Covers(regions[k], x, line)) return false;
            for (const Block* frame : inTheWay)
                if (Covers(*frame, x, line)) return false;
            return true;
        };
        // One step at a time away from the line; the last inked column found is its new end.
        for (int step : {-1, 1}) {
            int end = step < 0 ? line.left : line.right - 1;
            int runStart = -1, endBeforeRun = end;  // the run of full columns being crossed
            for (int x = end + step; x >= from && x < to && std::abs(x - end) <= height && free(x);
                 x += step) {
                Column c = ColumnOf(page, x, top, bottom);
                if (c == Column::kRule) break;
                if (c == Column::kFull) {
                    if (runStart < 0) runStart = x, endBeforeRun = end;
                    if (std::abs(x - runStart) >= WidestStroke(height)) {
                        end = endBeforeRun;
                        break;
                    }
                    end = x;
                    continue;
                }
                runStart = -1;
                if (c == Column::kInk) end = x;
            }
            if (step < 0) line.left = std::min(line.left, end);
            else line.right = std::max(line.right, end + 1);
        }
    }
}

}  // namespace kova::layout
