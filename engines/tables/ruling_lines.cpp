/*
 * Turns ink into straight bands and picks out those that form frames. FindSegments runs one scan
 * twice, by rows and by columns, gathering long runs and joining overlapping ones from
 * neighbouring rows or columns into bands. KeepFrameLines thins such segments by their crossings,
 * and FrameGroups splits them into connected frames ordered by the area of BoundsOf. Meet is the
 * connection test both rely on, and no state is kept between calls.
 */
#include "ruling_lines.h"

#include <algorithm>
#include <numeric>

namespace kova::tables {
namespace {

struct Run {
    int from, to;  // inclusive
};

// A band of runs in consecutive rows (or columns) that lie over each other.
struct OpenBand {
    // The newest run is held apart from the total extent because only it is compared with the next
    // row, so a slightly slanted line stays one band while its runs drift sideways.
    int lo, hi, from, to;
    int lastFrom, lastTo;
};

// At least half of the shorter run must be shared: 0..99 and 90..109 share 10 of 20 and pass,
// 0..99 and 91..110 share 9 and fail.
bool Overlapping(int aFrom, int aTo, int bFrom, int bTo) {
    const int overlap = std::min(aTo, bTo) - std::max(aFrom, bFrom) + 1;
    const int shorter = std::min(aTo - aFrom, bTo - bFrom) + 1;
    return overlap * 2 >= shorter;
}

// Scans lines `across` from acrossBegin to acrossEnd; black(across, along).
template <typename Black>
void Extract(bool horizontal, int acrossBegin, int acrossEnd, int alongBegin, int alongEnd,
             const LineOptions& options, Black black, std::vector<Segment>& out) {
    std::vector<OpenBand> open, still;
    std::vector<Run> runs;
    auto close = [&](const OpenBand& band) {
        if (band.hi - band.lo + 1 <= options.maxThickness)
            out.push_back(Segment{horizontal, band.lo, band.hi, band.from, band.to});
    };
    // The extra pass at acrossEnd reads no pixels and has no runs, so bands that reach the edge
    // are closed there.
    for (int across = acrossBegin; across <= acrossEnd; ++across) {
        runs.clear();
        if (across < acrossEnd) {
            int start = -1, last = -1;
            // A run ends when more than maxGap white pixels follow its last ink, or at alongEnd.
            // With a gap of 2, ink at 0..9 and 12..29 gives one run 0..29, and trailing white is
            // not counted.
            for (int along = alongBegin; along <= alongEnd; ++along) {
                const bool ink = along < alongEnd && black(across, along);
                if (ink) {
                    if (start < 0) start = along;
                    last = along;
                } else if (start >= 0 && (along - last > options.maxGap || along == alongEnd)) {
                    if (last - start + 1 >= options.minLength) runs.push_back(Run{start, last});
                    start = -1;
                }
            }
        }
        still.clear();
        std::vector<bool> used(runs.size(), false);
        for (OpenBand& band : open) {
            bool extended = false;
            // A band takes the first unclaimed run that overlaps it; where a line forks, the other
            // branch starts a band of its own below.
            for (size_t r = 0; r < runs.size() && !extended; ++r) {
                if (used[r] || !Overlapping(band.lastFrom, band.lastTo, runs[r].from, runs[r].to)) continue;
                used[r] = true;
                extended = true;
                band.hi = across;
                band.from = std::min(band.from, runs[r].from);
                band.to = std::max(band.to, runs[r].to);
                band.lastFrom = runs[r].from, band.lastTo = runs[r].to;
            }
            if (extended) still.push_back(band);
            else close(band);
        }
        for (size_t r = 0; r < runs.size(); ++r)
            if (!used[r])
                still.push_back(OpenBand{across, across, runs[r].from, runs[r].to, runs[r].from, runs[r].to});
        open.swap(still);
    }
    for (const OpenBand& band : open) close(band);
}

}  // namespace

std::vector<Segment> FindSegments(const BitPage& page, Box area, const LineOptions& options) {
    std::vector<Segment> out;
    area = ClipToPage(area, page);
    if (area.Empty() || !page.rows) return out;
    Extract(true, area.top, area.bottom, area.left, area.right, options,
            [&](int y, int x) { return page.Black(x, y); }, out);
    Extract(false, area.left, area.right, area.top, area.bottom, options,
            [&](int x, int y) { return page.Black(x, y); }, out);
    return out;
}

bool Meet(const Segment& a, const Segment& b, int touch) {
    // Parallel segments are refused, so a segment never meets itself in the loops below.
    if (a.horizontal == b.horizontal) return false;
    // a's band must reach b's extent and b's band a's extent.
    return a.lo - touch <= b.to && a.hi + touch >= b.from && b.lo - touch <= a.to && b.hi + touch >= a.from;
}

std::vector<Segment> KeepFrameLines(std::vector<Segment> segments, int touch) {
    // Each pass judges against the full previous list, so order does not matter. Repeating is
    // needed because a drop can cost a neighbour its second crossing.
    for (bool dropped = true; dropped;) {
        dropped = false;
        std::vector<Segment> kept;
        for (const Segment& s : segments) {
            int meets = 0;
            for (const Segment& other : segments)
                if (Meet(s, other, touch) && ++meets >= 2) break;
            if (meets >= 2) kept.push_back(s);
            else dropped = true;
        }
        segments.swap(kept);
    }
    return segments;
}

Box BoundsOf(const std::vector<Segment>& segments) {
    if (segments.empty()) return Box{};
    Box box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const Segment& s : segments) {
        const int left = s.horizontal ? s.from : s.lo, right = s.horizontal ? s.to : s.hi;
        const int top = s.horizontal ? s.lo : s.from, bottom = s.horizontal ? s.hi : s.to;
        // The inclusive ends become exclusive here: 5..9 gives right 10, width 5.
        box.left = std::min(box.left, left), box.right = std::max(box.right, right + 1);
        box.top = std::min(box.top, top), box.bottom = std::max(box.bottom, bottom + 1);
    }
    return box;
}

std::vector<std::vector<Segment>> FrameGroups(const std::vector<Segment>& segments, int touch) {
    std::vector<size_t> parent(segments.size());
    std::iota(parent.begin(), parent.end(), size_t(0));
    // Follows parents to the group's root, shortening the path on the way.
    auto find = [&](size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (size_t i = 0; i < segments.size(); ++i)
        for (size_t j = i + 1; j < segments.size(); ++j)
            if (Meet(segments[i], segments[j], touch)) parent[find(i)] = find(j);
    std::vector<std::vector<Segment>> groups;
    std::vector<int> groupOf(segments.size(), -1);
    for (size_t i = 0; i < segments.size(); ++i) {
        const size_t root = find(i);
        if (groupOf[root] < 0) {
            groupOf[root] = static_cast<int>(groups.size());
            groups.emplace_back();
        }
        groups[groupOf[root]].push_back(segments[i]);
    }
    auto area = [](const std::vector<Segment>& g) {
        const Box b = BoundsOf(g);
        // Widened before multiplying, since a large page's area can exceed int.
        return static_cast<long long>(b.Width()) * b.Height();
    };
    // Groups of equal area keep the order of their first segments.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const auto& a, const auto& b) { return area(a) > area(b); });
    return groups;
}

}  // namespace kova::tables
