#include "detector_tiles.h"

#include <algorithm>
#include <cmath>

namespace kova::neural {
namespace {

float Area(const Quad& q) { return std::max(0.f, q.Right() - q.Left()) * std::max(0.f, q.Bottom() - q.Top()); }

float CommonArea(const Quad& a, const Quad& b) {
    const float w = std::min(a.Right(), b.Right()) - std::max(a.Left(), b.Left());
    const float h = std::min(a.Bottom(), b.Bottom()) - std::max(a.Top(), b.Top());
    return w > 0 && h > 0 ? w * h : 0.f;
}

// The two boxes share at least half of the smaller one: the same text.
bool SameText(const Quad& a, const Quad& b) {
    const float smaller = std::min(Area(a), Area(b));
    return smaller > 0 && CommonArea(a, b) >= 0.5f * smaller;
}

// The box reaches an edge of its tile that lies inside the region.
bool CutByTile(const Quad& q, const RowSpan& tile, int height) {
    constexpr float kTouch = 1.f;  // boxes grown past the tile are clipped to its edge
    return (tile.top > 0 && q.Top() <= float(tile.top) + kTouch) ||
           (tile.bottom < height && q.Bottom() >= float(tile.bottom) - kTouch);
}

Quad Around(const Quad& a, const Quad& b) {
    Quad q = MinimumAreaRectangle({a.p[0], a.p[1], a.p[2], a.p[3], b.p[0], b.p[1], b.p[2], b.p[3]});
    q.score = std::max(a.score, b.score);
    return q;
}

}  // namespace

std::vector<RowSpan> DetectorTiles(int width, int height, int limit) {
    if (width <= 0 || height <= 0 || limit < 32) return {RowSpan{0, std::max(height, 0)}};
    // As DetectorSizeFor: a pixel budget and four limits on a side.
    const double budget = 0.7 * double(limit) * double(limit), side = 4.0 * double(limit);
    const double scale = std::min({1.0, std::sqrt(budget) / double(width), side / double(width)});
    const int tileRows = int(std::lround(std::min(budget / (double(width) * scale * scale), side / scale)));
    if (height <= tileRows + tileRows / 2) return {RowSpan{0, height}};
    const int overlap = tileRows / 4;
    const int count = (height - overlap + (tileRows - overlap) - 1) / (tileRows - overlap);
    // Tiles of equal height, spread evenly: the overlaps only grow.
    const int rows = (height + (count - 1) * overlap + count - 1) / count;
    std::vector<RowSpan> tiles;
    for (int i = 0; i < count; ++i) {
        const int top = int((long long)(height - rows) * i / (count - 1));
        tiles.push_back(RowSpan{top, std::min(top + rows, height)});
    }
    return tiles;
}

std::vector<Quad> JoinTileBoxes(const std::vector<RowSpan>& tiles, const std::vector<std::vector<Quad>>& boxes,
                                int height) {
    std::vector<Quad> whole, cut;
    for (size_t t = 0; t < tiles.size() && t < boxes.size(); ++t)
        for (const Quad& q : boxes[t]) {
            if (CutByTile(q, tiles[t], height))
                cut.push_back(q);
            else if (std::none_of(whole.begin(), whole.end(), [&](const Quad& w) { return SameText(w, q); }))
                whole.push_back(q);
        }
    // What is left of the cut boxes belongs to lines no tile holds whole:
    // their parts, from the tiles on either side of an edge, are joined.
    std::vector<Quad> parts;
    for (const Quad& c : cut) {
        if (std::any_of(whole.begin(), whole.end(), [&](const Quad& w) { return SameText(w, c); })) continue;
        auto other = std::find_if(parts.begin(), parts.end(), [&](const Quad& p) { return CommonArea(p, c) > 0; });
        if (other == parts.end())
            parts.push_back(c);
        else
            *other = Around(*other, c);
    }
    whole.insert(whole.end(), parts.begin(), parts.end());
    return whole;
}

}  // namespace kova::neural
