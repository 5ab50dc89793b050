#include "left_over_lines.h"

#include <algorithm>

#include "ink_pieces.h"

namespace kova::layout {
namespace {

// Room around a found line, as the analysis's own line boxes get.
constexpr int kSide = 3, kAbove = 1;
// Lines of one column at most this many line heights apart are one block.
constexpr int kBlockGap = 3;

bool Overlaps(const Block& a, const Block& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int MedianLineHeight(const std::vector<Block>& regions, const std::vector<bool>& horizontal) {
    std::vector<int> heights;
    for (size_t i = 0; i < regions.size() && i < horizontal.size(); ++i)
        if (horizontal[i]) heights.push_back(regions[i].bottom - regions[i].top);
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// Where a block of lines goes among the regions: before the first region
// below it in its column; else after the last region above it in its
// column and the regions read after that one down to the block; else,
// standing beside regions on its rows, before them when they are on its
// right (a side bar) and after them when on its left (a label beside a
// line); else after the last region above it.
size_t PlaceInReadingOrder(const Block& block, const std::vector<Block>& regions) {
    auto sameColumn = [&](const Block& r) { return r.left < block.right && block.left < r.right; };
    auto sameRows = [&](const Block& r) { return r.top < block.bottom && block.top < r.bottom; };
    for (size_t i = 0; i < regions.size(); ++i)
        if (regions[i].top >= block.bottom && sameColumn(regions[i])) return i;
    for (size_t i = regions.size(); i-- > 0;) {
        if (regions[i].top >= block.bottom || !sameColumn(regions[i])) continue;
        // Regions read next that stand between that one and the block (chat
        // bubbles to either side) are read before it as well.
        size_t after = i + 1;
        while (after < regions.size() && regions[after].top >= regions[after - 1].top &&
               regions[after].bottom <= block.top)
            ++after;
        return after;
    }
    for (size_t i = 0; i < regions.size(); ++i)
        if (sameRows(regions[i]) && regions[i].left >= block.right) return i;
    for (size_t i = regions.size(); i-- > 0;)
        if (regions[i].top < block.bottom) return i + 1;
    return 0;
}

}  // namespace

std::vector<LeftOverLine> FindLeftOverLines(const BitPage& page, Block area, const std::vector<Block>& regions,
                                            const std::vector<bool>& horizontal, const std::vector<Block>& pictures) {
    std::vector<LeftOverLine> found;
    area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
    area.right = std::min(area.right, page.width), area.bottom = std::min(area.bottom, page.height);
    const int lineHeight = MedianLineHeight(regions, horizontal);
    if (lineHeight <= 0 || area.right <= area.left || area.bottom <= area.top || !page.rows) return found;
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<InkPiece> pieces = FindInkPieces(w, h, [&](int y, uint8_t* ink) {
        const uint8_t* row = page.rows[area.top + y];
        for (int x = 0; x < w; ++x) {
            const int px = area.left + x;
            ink[x] = (row[px >> 3] >> (7 - (px & 7))) & 1;
        }
    });
    const int typicalPiece = TypicalHeight(pieces);
    const int speck = std::max(2, lineHeight / 5);

    // The pieces no region covers that could belong to a character, left to right.
    std::vector<Block> loose;
    for (const InkPiece& p : pieces) {
        const Block b{p.left + area.left, p.top + area.top, p.right + area.left, p.bottom + area.top};
        const int pw = b.right - b.left, ph = b.bottom - b.top;
        // Touching characters make one wide piece: only the height tells.
        if (ph > lineHeight * 3 / 2 || (pw <= speck && ph <= speck)) continue;
        if (IsFrame(p, typicalPiece)) continue;
        bool covered = false;
        for (const Block& r : regions) covered = covered || Overlaps(b, r);
        for (const Block& r : pictures) covered = covered || Overlaps(b, r);
        if (!covered) loose.push_back(b);
    }
    std::sort(loose.begin(), loose.end(), [](const Block& a, const Block& b) { return a.left < b.left; });

    // Pieces side by side on the same rows, no further apart than a line is high, make a line.
    std::vector<Block> lines;
    for (const Block& b : loose) {
        Block* joined = nullptr;
        for (Block& line : lines) {
            const int overlap = std::min(line.bottom, b.bottom) - std::max(line.top, b.top);
            const int lower = std::min(line.bottom - line.top, b.bottom - b.top);
            if (overlap * 2 >= lower && b.left - line.right <= lineHeight) {
                joined = &line;
                break;
            }
        }
        if (!joined) {
            lines.push_back(b);
            continue;
        }
        joined->left = std::min(joined->left, b.left), joined->right = std::max(joined->right, b.right);
        joined->top = std::min(joined->top, b.top), joined->bottom = std::max(joined->bottom, b.bottom);
    }

    // A line of the page's size, at least a character wide, that meets no region.
    std::vector<Block> kept;
    for (Block line : lines) {
        const int lw = line.right - line.left, lh = line.bottom - line.top;
        if (lh * 2 < lineHeight || lh > lineHeight * 3 / 2 || lw * 5 < lineHeight * 4) continue;
        line.left = std::max(area.left, line.left - kSide), line.right = std::min(area.right, line.right + kSide);
        line.top = std::max(area.top, line.top - kAbove), line.bottom = std::min(area.bottom, line.bottom + kAbove);
        bool free = true;
        for (const Block& r : regions) free = free && !Overlaps(line, r);
        for (const Block& other : kept) free = free && !Overlaps(line, other);
        if (free) kept.push_back(line);
    }
    // Lines stacked in one column, no further apart than a few lines, are read
    // together: top to bottom, and left to right along a row.
    std::sort(kept.begin(), kept.end(), [](const Block& a, const Block& b) { return a.top < b.top; });
    std::vector<int> blockOf(kept.size(), -1);
    std::vector<Block> blocks;
    for (size_t i = 0; i < kept.size(); ++i) {
        for (size_t b = 0; b < blocks.size() && blockOf[i] < 0; ++b) {
            const Block& k = blocks[b];
            const bool column = kept[i].left < k.right && k.left < kept[i].right;
            const bool row = kept[i].top < k.bottom && k.top < kept[i].bottom;
            if ((column && kept[i].top - k.bottom <= kBlockGap * lineHeight) || row) blockOf[i] = int(b);
        }
        if (blockOf[i] < 0) blockOf[i] = int(blocks.size()), blocks.push_back(kept[i]);
        Block& k = blocks[size_t(blockOf[i])];
        k.left = std::min(k.left, kept[i].left), k.right = std::max(k.right, kept[i].right);
        k.top = std::min(k.top, kept[i].top), k.bottom = std::max(k.bottom, kept[i].bottom);
    }
    for (size_t b = 0; b < blocks.size(); ++b) {
        std::vector<Block> members;
        for (size_t i = 0; i < kept.size(); ++i)
            if (blockOf[i] == int(b)) members.push_back(kept[i]);
        const size_t before = PlaceInReadingOrder(blocks[b], regions);
        for (size_t row = 0; row < members.size();) {
            size_t end = row + 1;
            while (end < members.size() && members[end].top < members[row].bottom) ++end;
            std::sort(members.begin() + long(row), members.begin() + long(end),
                      [](const Block& x, const Block& y) { return x.left < y.left; });
            row = end;
        }
        for (const Block& line : members) found.push_back(LeftOverLine{line, before});
    }
    // Blocks going before the same region: the higher first.
    std::stable_sort(found.begin(), found.end(),
                     [](const LeftOverLine& a, const LeftOverLine& b) { return a.before < b.before; });
    return found;
}

}  // namespace kova::layout
