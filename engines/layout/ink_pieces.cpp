#include "ink_pieces.h"

#include <algorithm>

namespace kova::layout {
namespace {

// Frames wider than this for their height are never characters.
constexpr double kWideFrame = 1.8;
// A frame no wider than it is high must be this many times the height of the
// page's typical piece of ink, and its outline this thin for its size.
constexpr int kLargeFrame = 3;
constexpr int kThinSquareFrame = 20;
constexpr int kThinWideFrame = 6;
constexpr int kSmallestFrame = 10;
// Share of each side's middle that the outline must cover.
constexpr double kSideCovered = 0.9;

struct Run {
    InkRun run;
    int parent;
};

int Root(std::vector<Run>& runs, int i) {
    while (runs[size_t(i)].parent != i) {
        runs[size_t(i)].parent = runs[size_t(runs[size_t(i)].parent)].parent;
        i = runs[size_t(i)].parent;
    }
    return i;
}

// True when all the piece's pixels lie within a band along its box's edge
// and every side's middle is covered.
bool IsRing(const InkPiece& p) {
    const int w = p.right - p.left, h = p.bottom - p.top;
    const int shortSide = std::min(w, h);
    const int band = std::max(3, shortSide / 4);
    std::vector<uint8_t> top(size_t(w), 0), bottom(size_t(w), 0), left(size_t(h), 0), right(size_t(h), 0);
    long long inside = 0;
    for (const InkRun& r : p.runs) {
        const int y = r.y - p.top;
        const bool topBand = y < band, bottomBand = y >= h - band;
        for (int x = r.x0 - p.left; x < r.x1 - p.left; ++x) {
            const bool leftBand = x < band, rightBand = x >= w - band;
            if (!(topBand || bottomBand || leftBand || rightBand)) ++inside;
            if (topBand) top[size_t(x)] = 1;
            if (bottomBand) bottom[size_t(x)] = 1;
            if (leftBand) left[size_t(y)] = 1;
            if (rightBand) right[size_t(y)] = 1;
        }
    }
    if (inside * 100 > p.pixels) return false;
    // The middle of each side: rounded corners take up to half the short side.
    auto covered = [&](const std::vector<uint8_t>& side) {
        const int from = shortSide / 3, to = int(side.size()) - shortSide / 3;
        if (to <= from) return false;
        int n = 0;
        for (int i = from; i < to; ++i) n += side[size_t(i)];
        return n >= kSideCovered * (to - from);
    };
    return covered(top) && covered(bottom) && covered(left) && covered(right);
}

}  // namespace

std::vector<InkPiece> FindInkPieces(int width, int height, const std::function<void(int, uint8_t*)>& row) {
    std::vector<InkPiece> pieces;
    if (width <= 0 || height <= 0) return pieces;
    std::vector<Run> runs;
    std::vector<uint8_t> ink(static_cast<size_t>(width));
    size_t previousRow = 0, previousEnd = 0;
    for (int y = 0; y < height; ++y) {
        std::fill(ink.begin(), ink.end(), uint8_t(0));
        row(y, ink.data());
        const size_t rowStart = runs.size();
        for (int x = 0; x < width;) {
            if (!ink[size_t(x)]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < width && ink[size_t(x)]) ++x;
            runs.push_back(Run{InkRun{y, x0, x}, int(runs.size())});
        }
        // Joined to the runs of the row above that touch them, corners included.
        size_t k = previousRow;
        for (size_t i = rowStart; i < runs.size(); ++i) {
            while (k < previousEnd && runs[k].run.x1 < runs[i].run.x0) ++k;
            for (size_t j = k; j < previousEnd && runs[j].run.x0 <= runs[i].run.x1; ++j) {
                const int a = Root(runs, int(i)), b = Root(runs, int(j));
                if (a != b) runs[size_t(std::max(a, b))].parent = std::min(a, b);
            }
        }
        previousRow = rowStart, previousEnd = runs.size();
    }
    std::vector<int> pieceOf(runs.size(), -1);
    for (size_t i = 0; i < runs.size(); ++i) {
        const InkRun& r = runs[i].run;
        int& piece = pieceOf[size_t(Root(runs, int(i)))];
        if (piece < 0) {
            piece = int(pieces.size());
            pieces.push_back(InkPiece{r.x0, r.y, r.x1, r.y + 1, 0, {}});
        }
        InkPiece& p = pieces[size_t(piece)];
        p.left = std::min(p.left, r.x0), p.right = std::max(p.right, r.x1);
        p.top = std::min(p.top, r.y), p.bottom = std::max(p.bottom, r.y + 1);
        p.pixels += r.x1 - r.x0;
        p.runs.push_back(r);
    }
    return pieces;
}

int TypicalHeight(const std::vector<InkPiece>& pieces) {
    std::vector<int> heights;
    for (const InkPiece& p : pieces) heights.push_back(p.bottom - p.top);
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

bool IsFrame(const InkPiece& p, int typicalHeight) {
    const int w = p.right - p.left, h = p.bottom - p.top;
    const int shortSide = std::min(w, h), longSide = std::max(w, h);
    if (shortSide < kSmallestFrame) return false;
    const double thickness = double(p.pixels) / (2.0 * (w + h));
    const bool wide = longSide >= kWideFrame * shortSide && thickness * kThinWideFrame <= shortSide;
    const bool large = shortSide >= kLargeFrame * typicalHeight && thickness * kThinSquareFrame <= shortSide;
    return (wide || large) && IsRing(p);
}

}  // namespace kova::layout
