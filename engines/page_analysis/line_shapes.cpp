#include "line_shapes.h"

#include <algorithm>
#include <vector>

namespace kova::page_analysis {
namespace {

constexpr int kMinLineHeight = 8;
// A line is Latin-shaped when under this share of its rows carries at least
// half of its mean ink per row: Latin lines keep their ink between baseline
// and x-height, lines of Chinese (English words among them included) spread
// it over nearly every row.
constexpr double kLatinDenseShare = 0.72;

int InkInRow(const uint8_t* row, int left, int right) {
    int count = 0;
    for (int x = left; x <= right;) {
        if ((x & 7) == 0 && x + 7 <= right) {
            count += __builtin_popcount(row[x >> 3]);
            x += 8;
        } else {
            count += (row[x >> 3] >> (7 - (x & 7))) & 1;
            ++x;
        }
    }
    return count;
}

bool InkAt(const BitRows& page, int x, int y) { return (page.rows[y][x >> 3] >> (7 - (x & 7))) & 1; }

// Whether the columns [left, right] of the line spanning rows [top, bottom]
// spread their ink over nearly every row, as ideographs do (Latin words keep
// most of it between baseline and x-height).
bool FillsTheLine(const BitRows& page, int left, int top, int right, int bottom) {
    std::vector<int> ink;
    long total = 0;
    for (int y = top; y <= bottom; ++y) {
        ink.push_back(InkInRow(page.rows[y], left, right));
        total += ink.back();
    }
    size_t dense = 0;
    for (int row : ink) dense += 2 * long(row) * long(ink.size()) >= total;
    return double(dense) >= kLatinDenseShare * double(ink.size());
}

}  // namespace

bool HoldsIdeographs(const BitRows& page, int left, int top, int right, int bottom) {
    // Above the strokes of Latin words that fill a line ("Please", "3.2",
    // "508.") and below those of names ("李娜" 2.4 to 2.8 at 15 pixels).
    constexpr double kFewestIdeographStrokes = 2.2;
    if (!page.rows || page.width <= 0 || page.height <= 0) return false;
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, page.width - 1), bottom = std::min(bottom, page.height - 1);
    // The line's own rows.
    while (top <= bottom && InkInRow(page.rows[top], left, right) == 0) ++top;
    while (bottom >= top && InkInRow(page.rows[bottom], left, right) == 0) --bottom;
    const int height = bottom - top + 1;
    if (height < kMinLineHeight) return false;
    auto inked = [&](int x) {
        for (int y = top; y <= bottom; ++y)
            if (InkAt(page, x, y)) return true;
        return false;
    };
    // Words: runs of inked columns apart by less than a quarter of the height.
    for (int x = left; x <= right;) {
        if (!inked(x)) {
            ++x;
            continue;
        }
        const int start = x;
        int end = x, gap = 0;
        for (; x <= right && gap * 4 < height; ++x) {
            if (inked(x)) end = x, gap = 0;
            else ++gap;
        }
        // At least one ideograph wide (about as wide as the line is high).
        if ((end - start + 1) * 5 >= height * 4 && FillsTheLine(page, start, top, end, bottom) &&
            StrokesPerColumn(page, start, top, end, bottom) >= kFewestIdeographStrokes)
            return true;
    }
    return false;
}

void AddLineShapes(const BitRows& page, int left, int top, int right, int bottom, LineShapes& shapes) {
    if (!page.rows || page.width <= 0 || page.height <= 0) return;
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, page.width - 1), bottom = std::min(bottom, page.height - 1);
    if (right < left || bottom < top) return;
    std::vector<int> ink(size_t(bottom - top + 1));
    for (int y = top; y <= bottom; ++y) ink[size_t(y - top)] = InkInRow(page.rows[y], left, right);
    // Runs of rows with ink are the lines.
    struct Run { size_t begin, end; };
    std::vector<Run> runs;
    for (size_t y = 0; y < ink.size();) {
        if (ink[y] == 0) {
            ++y;
            continue;
        }
        size_t begin = y;
        while (y < ink.size() && ink[y] > 0) ++y;
        long total = 0;
        for (size_t k = begin; k < y; ++k) total += ink[k];
        const size_t height = y - begin;
        if (height >= size_t(kMinLineHeight) && total >= 3 * long(height)) runs.push_back(Run{begin, y});
    }
    if (runs.empty()) return;
    std::vector<size_t> heights;
    for (const Run& r : runs) heights.push_back(r.end - r.begin);
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    const size_t typical = heights[heights.size() / 2];
    for (const Run& r : runs) {
        const size_t height = r.end - r.begin;
        if (height * 2 > typical * 5) continue;  // lines run together, a picture: no single line's shape
        long total = 0;
        for (size_t k = r.begin; k < r.end; ++k) total += ink[k];
        size_t dense = 0;
        for (size_t k = r.begin; k < r.end; ++k) dense += 2 * long(ink[k]) * long(height) >= total;
        if (double(dense) < kLatinDenseShare * double(height)) ++shapes.latin;
        else ++shapes.other;
    }
}

bool MostlyLatinLines(const LineShapes& shapes) {
    const int lines = shapes.latin + shapes.other;
    return lines >= 3 && shapes.latin * 10 >= lines * 7;
}

double StrokesPerColumn(const BitRows& page, int left, int top, int right, int bottom) {
    if (!page.rows || page.width <= 0 || page.height <= 0) return 0;
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, page.width - 1), bottom = std::min(bottom, page.height - 1);
    long inkedColumns = 0, strokes = 0;
    for (int x = left; x <= right; ++x) {
        const int byte = x >> 3, bit = 7 - (x & 7);
        int crossed = 0;
        bool previous = false;
        for (int y = top; y <= bottom; ++y) {
            const bool ink = (page.rows[y][byte] >> bit) & 1;
            crossed += ink && !previous;
            previous = ink;
        }
        if (crossed) ++inkedColumns, strokes += crossed;
    }
    return inkedColumns ? double(strokes) / double(inkedColumns) : 0;
}

LineScript JudgeLine(const BitRows& page, int left, int top, int right, int bottom) {
    // Between the strokes of Latin capitals and those of ideographs.
    constexpr double kFewestIdeographStrokes = 1.9;
    LineShapes shapes;
    AddLineShapes(page, left, top, right, bottom, shapes);
    if (shapes.latin == 1 && shapes.other == 0)
        return HoldsIdeographs(page, left, top, right, bottom) ? LineScript::kLatinWithIdeographs : LineScript::kLatin;
    if (shapes.latin != 0 || shapes.other != 1) return LineScript::kOther;
    return StrokesPerColumn(page, left, top, right, bottom) < kFewestIdeographStrokes ? LineScript::kLatin
                                                                                     : LineScript::kOther;
}

}  // namespace kova::page_analysis
