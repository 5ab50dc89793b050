#include "xy_cut.h"

#include <algorithm>

namespace kova::layout {
namespace {

constexpr int kRuleLength = 100;  // runs of ink this long are ruled lines, not text
constexpr int kDeepest = 64;
constexpr int kThickestRule = 8;
constexpr int kTallestBar = 80;
constexpr int kGrid = 16;
constexpr int kPictureCells = 8;  // 128 pixels
constexpr int kSpeck = 2;  // a row or column with this little ink is white

// Ink without the ruled lines, one byte per pixel of the area.
struct InkMap {
    int left, top, width, height;
    std::vector<uint8_t> ink;
    std::vector<uint8_t> rule;  // the long runs taken out of `ink`
    bool At(int x, int y) const { return ink[size_t(y - top) * width + (x - left)]; }
    bool RuleAt(int x, int y) const { return rule[size_t(y - top) * width + (x - left)]; }
};

// Photographs: areas of at least kPictureCells x kPictureCells grid cells
// that are mostly black. Text is never that dark over that much room (even
// the stem of a large headline letter is narrower), so they leave the ink map.
void ClearPictures(InkMap& map) {
    const int gw = (map.width + kGrid - 1) / kGrid, gh = (map.height + kGrid - 1) / kGrid;
    std::vector<uint8_t> dark(size_t(gw) * gh, 0);
    for (int gy = 0; gy < gh; ++gy)
        for (int gx = 0; gx < gw; ++gx) {
            int ink = 0, all = 0;
            for (int y = gy * kGrid; y < std::min((gy + 1) * kGrid, map.height); ++y)
                for (int x = gx * kGrid; x < std::min((gx + 1) * kGrid, map.width); ++x, ++all)
                    ink += map.ink[size_t(y) * map.width + x];
            dark[size_t(gy) * gw + gx] = ink * 2 > all;
        }
    std::vector<int> label(dark.size(), -1), stack;
    for (size_t start = 0; start < dark.size(); ++start) {
        if (!dark[start] || label[start] >= 0) continue;
        int left = gw, right = -1, top = gh, bottom = -1;
        std::vector<int> members;
        stack.assign(1, int(start));
        label[start] = int(start);
        while (!stack.empty()) {
            int cell = stack.back();
            stack.pop_back();
            members.push_back(cell);
            int cx = cell % gw, cy = cell / gw;
            left = std::min(left, cx), right = std::max(right, cx);
            top = std::min(top, cy), bottom = std::max(bottom, cy);
            const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int nx = cx + dx[k], ny = cy + dy[k];
                if (nx < 0 || ny < 0 || nx >= gw || ny >= gh) continue;
                size_t n = size_t(ny) * gw + nx;
                if (dark[n] && label[n] < 0) label[n] = int(start), stack.push_back(int(n));
            }
        }
        if (right - left + 1 < kPictureCells || bottom - top + 1 < kPictureCells) continue;
        // The whole box of the picture goes, its lighter parts included.
        for (int y = top * kGrid; y < std::min((bottom + 1) * kGrid, map.height); ++y)
            std::fill_n(map.ink.begin() + size_t(y) * map.width + left * kGrid,
                        std::min((right + 1) * kGrid, map.width) - left * kGrid, 0);
    }
}

InkMap TextInk(const BitPage& page, const Block& a) {
    InkMap map{a.left, a.top, a.right - a.left, a.bottom - a.top, {}, {}};
    map.ink.assign(size_t(map.width) * map.height, 0);
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x)
            map.ink[size_t(y - a.top) * map.width + (x - a.left)] = (page.rows[y][x >> 3] >> (7 - (x & 7))) & 1;
    auto clearRuns = [&](bool horizontal) {
        int lines = horizontal ? map.height : map.width, length = horizontal ? map.width : map.height;
        std::vector<int> marked;
        for (int l = 0; l < lines; ++l) {
            int run = 0;
            for (int p = 0; p <= length; ++p) {
                bool on = p < length && map.ink[horizontal ? size_t(l) * map.width + p : size_t(p) * map.width + l];
                if (on) {
                    ++run;
                    continue;
                }
                if (run >= kRuleLength)
                    for (int q = p - run; q < p; ++q) marked.push_back(horizontal ? l * map.width + q : q * map.width + l);
                run = 0;
            }
        }
        return marked;
    };
    // A rule that separates rows is thin: long runs stacked more than
    // kThickestRule deep are a filled area (a bar, a border), not a rule.
    auto keepThin = [&](const std::vector<int>& marked, bool horizontal) {
        std::vector<uint8_t> on(map.ink.size(), 0);
        for (int i : marked) on[i] = 1;
        int lines = horizontal ? map.width : map.height, length = horizontal ? map.height : map.width;
        for (int l = 0; l < lines; ++l) {
            int run = 0;
            for (int p = 0; p <= length; ++p) {
                size_t i = p < length ? (horizontal ? size_t(p) * map.width + l : size_t(l) * map.width + p) : 0;
                if (p < length && on[i]) {
                    ++run;
                    continue;
                }
                if (run > kThickestRule)
                    for (int q = p - run; q < p; ++q)
                        on[horizontal ? size_t(q) * map.width + l : size_t(l) * map.width + q] = 0;
                run = 0;
            }
        }
        return on;
    };
    std::vector<int> across = clearRuns(true), down = clearRuns(false);
    map.rule = keepThin(across, true);
    // Long runs are never text: rules, frames, filled bars and the dark
    // border of a scanned page all leave the ink map.
    for (int i : across) map.ink[i] = 0;
    for (int i : down) map.ink[i] = 0;
    ClearPictures(map);
    return map;
}

// A block more than half black and taller than a bar of text is a picture
// or the dark border of a scan, not text. (A filled title bar with light
// text in it is low and stays.)
bool Picture(const InkMap& map, const Block& b) {
    if (b.bottom - b.top <= kTallestBar) return false;
    long long ink = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) ink += map.At(x, y);
    return ink * 2 > (long long)(b.right - b.left) * (b.bottom - b.top);
}

struct Gap {
    int start = 0, length = 0;
};

// Profile of ink along one direction and the white bands inside the ink span.
struct Profile {
    int first = -1, last = -1;
    std::vector<Gap> gaps;
    int typicalRun = 0;  // median length of the ink runs
};

// Counts up to `noise` are white: specks must not hide a gap. (Ruled lines,
// page borders and pictures have already left the ink map.)
Profile Analyse(std::vector<int> counts, int noise) {
    for (int& c : counts)
        if (c <= noise) c = 0;
    Profile p;
    std::vector<int> runs;
    int run = 0;
    for (int i = 0; i <= int(counts.size()); ++i) {
        bool on = i < int(counts.size()) && counts[i] > 0;
        if (on) {
            if (p.first < 0) p.first = i;
            p.last = i;
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (p.first < 0) return p;
    for (int i = p.first; i <= p.last;) {
        if (counts[i] > 0) {
            ++i;
            continue;
        }
        Gap g{i, 0};
        while (i <= p.last && counts[i] == 0) ++i, ++g.length;
        p.gaps.push_back(g);
    }
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    p.typicalRun = runs[runs.size() / 2];
    return p;
}

void Cut(const InkMap& map, Block a, int depth, int capacity, std::vector<Block>& out) {
    if (int(out.size()) >= capacity) return;
    std::vector<int> rowCounts(a.bottom - a.top), columnCounts(a.right - a.left);
    for (int y = a.top; y < a.bottom; ++y)
        for (int x = a.left; x < a.right; ++x)
            if (map.At(x, y)) ++rowCounts[y - a.top], ++columnCounts[x - a.left];
    Profile rows = Analyse(rowCounts, kSpeck);
    Profile columns = Analyse(columnCounts, kSpeck);
    if (rows.first < 0 || columns.first < 0) return;  // no text here
    Block ink{a.left + columns.first, a.top + rows.first, a.left + columns.last + 1, a.top + rows.last + 1};
    if (depth >= kDeepest) {
        if (!Picture(map, ink)) out.push_back(ink);
        return;
    }
    // A ruled line across the whole area separates what is above from what
    // is below (table rows, ruled forms) before any white band is considered.
    const int spanWidth = a.right - a.left;
    for (int y = ink.top + 1; y < ink.bottom - 1; ++y) {
        int ruled = 0;
        for (int x = a.left; x < a.right; ++x) ruled += map.RuleAt(x, y);
        if (ruled * 5 < spanWidth * 3) continue;
        int end = y;
        while (end < ink.bottom && [&] {
            int n = 0;
            for (int x = a.left; x < a.right; ++x) n += map.RuleAt(x, end);
            return n * 5 >= spanWidth * 3;
        }()) ++end;
        Cut(map, Block{a.left, ink.top, a.right, y}, depth + 1, capacity, out);
        Cut(map, Block{a.left, end, a.right, ink.bottom}, depth + 1, capacity, out);
        return;
    }
    // Text size from the lines: a white band across must be a paragraph gap,
    // a band down must be wider than the space between words.
    int lineHeight = std::max(rows.typicalRun, 8);
    int acrossNeeded = std::max(lineHeight * 3 / 2, 6);
    int downNeeded = std::max(lineHeight * 6 / 5, 16);
    Gap across, down;
    for (const Gap& g : rows.gaps) if (g.length > across.length) across = g;
    for (const Gap& g : columns.gaps) if (g.length > down.length) down = g;
    bool cutDown = down.length >= downNeeded && down.length * acrossNeeded >= across.length * downNeeded;
    bool cutAcross = !cutDown && across.length >= acrossNeeded;
    if (!cutDown && !cutAcross) {
        if (!Picture(map, ink)) out.push_back(ink);
        return;
    }
    const std::vector<Gap>& gaps = cutDown ? columns.gaps : rows.gaps;
    int needed = cutDown ? downNeeded : acrossNeeded;
    int origin = cutDown ? a.left : a.top;
    int start = cutDown ? ink.left : ink.top;
    for (const Gap& g : gaps) {
        if (g.length < needed) continue;
        int end = origin + g.start;
        Block part = cutDown ? Block{start, ink.top, end, ink.bottom} : Block{ink.left, start, ink.right, end};
        Cut(map, part, depth + 1, capacity, out);
        start = origin + g.start + g.length;
    }
    Block last = cutDown ? Block{start, ink.top, ink.right, ink.bottom} : Block{ink.left, start, ink.right, ink.bottom};
    Cut(map, last, depth + 1, capacity, out);
}

}  // namespace

std::vector<Block> CutPage(const BitPage& page, Block area, int capacity) {
    std::vector<Block> blocks;
    area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
    area.right = std::min(area.right, page.width), area.bottom = std::min(area.bottom, page.height);
    if (!page.rows || area.right <= area.left || area.bottom <= area.top || capacity <= 0) return blocks;
    InkMap map = TextInk(page, area);
    Cut(map, area, 0, capacity, blocks);
    return blocks;
}

}  // namespace kova::layout
