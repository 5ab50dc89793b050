/*
 * Finds the text lines of a grey cell image by projecting its ink onto the rows. The image is
 * thresholded into an ink map, which two passes clean in place before any measuring. Runs of inked
 * rows then become bands with their ink boxes, and neighbouring bands are merged from top to
 * bottom into lines. A cell that is empty, too flat in shade or left without bands gives an empty
 * result.
 */
#include "cell_lines.h"

#include <algorithm>

namespace kova::neural {
namespace {

// Rows or columns this close to an edge of the cell and inked over this share
// of their length are taken for what is left of a rule.
constexpr int kRuleReach = 6;
constexpr float kRuleCover = 0.75f;

// Row-major, one byte per pixel, nonzero for ink. Neither accessor checks bounds, so callers must
// keep x and y inside the map.
struct InkMap {
    int width, height;
    std::vector<uint8_t> ink;
    bool At(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)] != 0; }
    void Clear(int x, int y) { ink[size_t(y) * size_t(width) + size_t(x)] = 0; }
};

// The reach is at most a quarter of each side, so the middle half is never cleared; a side under 4
// pixels has no reach at all. In a cell 40 high, a column near the edge goes once 30 of its pixels
// are inked.
void ClearRuleRemnants(InkMap& map) {
    const int reachX = std::min(kRuleReach, map.width / 4), reachY = std::min(kRuleReach, map.height / 4);
    auto nearEdge = [](int i, int n, int reach) { return i < reach || i >= n - reach; };
    std::vector<int> columns(size_t(map.width), 0), rows(size_t(map.height), 0);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
            if (map.At(x, y)) ++columns[size_t(x)], ++rows[size_t(y)];
    // Both counts were taken before any clearing, so removing a column here does not lower the row
    // counts and save a rule that crosses it.
    for (int x = 0; x < map.width; ++x)
        if (nearEdge(x, map.width, reachX) && columns[size_t(x)] >= kRuleCover * float(map.height))
            for (int y = 0; y < map.height; ++y) map.Clear(x, y);
    for (int y = 0; y < map.height; ++y)
        if (nearEdge(y, map.height, reachY) && rows[size_t(y)] >= kRuleCover * float(map.width))
            for (int x = 0; x < map.width; ++x) map.Clear(x, y);
}

// Grain: inked pixels without an inked neighbour.
void ClearLonePixels(InkMap& map) {
    InkMap before = map;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            if (!before.At(x, y)) continue;
            bool neighbour = false;
            // Diagonal neighbours count too, so two touching pixels keep each other. The clamped
            // bounds keep the search inside the map at its edges.
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, map.height - 1) && !neighbour; ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, map.width - 1) && !neighbour; ++nx)
                    neighbour = (nx != x || ny != y) && before.At(nx, ny);
            if (!neighbour) map.Clear(x, y);
        }
}

// Runs of true values, joined across gaps of at most `gap`: [first, end) pairs.
std::vector<std::pair<int, int>> Runs(const std::vector<bool>& on, int gap) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < int(on.size()); ++i) {
        if (!on[size_t(i)]) continue;
        // The stored end is exclusive, so the difference is the number of false values between.
        // With a gap of 1, true at 3 and 5 gives [3, 6), while 3 and 6 stay apart.
        if (!runs.empty() && i - runs.back().second <= gap) runs.back().second = i + 1;
        else runs.push_back({i, i + 1});
    }
    return runs;
}

struct Band {
    LineBand box;
    int ink = 0;
};

Band Measure(const InkMap& map, int top, int bottom) {
    // Left and right start inverted so that the first inked pixel sets both. Top and bottom are
    // kept as passed, which is tight for rows that come from Runs.
    Band band{{map.width, top, 0, bottom}, 0};
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < map.width; ++x)
            if (map.At(x, y)) {
                ++band.ink;
                band.box.left = std::min(band.box.left, x);
                band.box.right = std::max(band.box.right, x + 1);
            }
    return band;
}

// The usual width of the ink pieces of a band: about a character's width in
// Chinese text.
int MedianPieceWidth(const InkMap& map, const LineBand& band) {
    std::vector<bool> inked(size_t(map.width), false);
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            if (map.At(x, y)) inked[size_t(x)] = true;
    std::vector<int> widths;
    for (auto [first, end] : Runs(inked, 1)) widths.push_back(end - first);
    if (widths.empty()) return 0;
    // For an even count this takes the upper of the two middle widths: 4 and 10 give 10.
    std::nth_element(widths.begin(), widths.begin() + ptrdiff_t(widths.size() / 2), widths.end());
    return widths[widths.size() / 2];
}

}  // namespace

std::vector<LineBand> CellLineBands(const GreyImage& cell, int minContrast) {
    if (cell.Empty()) return {};
    auto [darkest, lightest] = std::minmax_element(cell.pixels.begin(), cell.pixels.end());
    if (int(*lightest) - int(*darkest) < minContrast) return {};
    // Shades 100 and 151 give 126, so 100 to 125 are ink. The lightest shade never is.
    const int threshold = (int(*darkest) + int(*lightest) + 1) / 2;
    InkMap map{cell.width, cell.height, std::vector<uint8_t>(cell.pixels.size())};
    for (size_t i = 0; i < cell.pixels.size(); ++i) map.ink[i] = cell.pixels[i] < threshold;
    // This has to come before the row projection: a vertical rule left at the side would ink every
    // row and fuse all lines into one band.
    ClearRuleRemnants(map);
    ClearLonePixels(map);

    std::vector<bool> inkedRows(size_t(map.height), false);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width && !inkedRows[size_t(y)]; ++x) inkedRows[size_t(y)] = map.At(x, y);
    std::vector<Band> bands;
    for (auto [top, bottom] : Runs(inkedRows, 1)) {
        Band band = Measure(map, top, bottom);
        // All three limits must hold, so a full 2 x 2 dot, with 4 pixels, and a dash 3 pixels wide
        // are both kept.
        bool speck = band.ink <= 3 && bottom - top <= 2 && band.box.right - band.box.left <= 2;
        if (!speck) bands.push_back(band);
    }
    if (bands.empty()) return {};

    const Band& tallest = *std::max_element(bands.begin(), bands.end(), [](const Band& a, const Band& b) {
        return a.box.bottom - a.box.top < b.box.bottom - b.box.top;
    });
    // A flat stroke says little about line height, so its width steps in: a band 3 high and 30
    // wide gives 24.
    const float lineHeight = std::max(float(tallest.box.bottom - tallest.box.top),
                                      0.8f * float(MedianPieceWidth(map, tallest.box)));
    std::vector<LineBand> lines;
    for (const Band& band : bands) {
        // Height is measured from the top of the line being built, so joining cannot chain past
        // the limit. With a line height of 20 the limit is about 26: after a band at 0 to 20, one
        // ending at 25 joins and one ending at 30 starts a new line.
        if (!lines.empty() && float(band.box.bottom - lines.back().top) <= 1.3f * lineHeight) {
            LineBand& line = lines.back();
            line.bottom = band.box.bottom;
            line.left = std::min(line.left, band.box.left), line.right = std::max(line.right, band.box.right);
        } else {
            lines.push_back(band.box);
        }
    }
    return lines;
}

}  // namespace kova::neural
