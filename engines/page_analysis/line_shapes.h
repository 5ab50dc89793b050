// A cheap look at the script of a page before any model is loaded: Latin
// lines keep most of their ink between the baseline and the x-height, with
// only ascenders and descenders above and below, while CJK characters fill
// their whole square. The row profile of each line tells them apart.
#pragma once

#include <cstdint>

namespace kova::page_analysis {

// A 1-bit page: rows[y] holds `width` bits, the first pixel in the high bit
// of the first byte; a set bit is ink.
struct BitRows {
    const uint8_t* const* rows = nullptr;
    int width = 0, height = 0;
};

struct LineShapes {
    int latin = 0;  // lines shaped like Latin text
    int other = 0;  // lines of ideographs (or anything else filling the line)
};

// Adds the text lines found in the rectangle [left, right] × [top, bottom]
// (inclusive, clamped to the page) to `shapes`. Lines too small or too thin
// to judge, and rows of several merged lines, are left out.
void AddLineShapes(const BitRows& page, int left, int top, int right, int bottom, LineShapes& shapes);

// True when the lines are enough (3 or more) and mostly (70 %) Latin.
bool MostlyLatinLines(const LineShapes& shapes);

// Mean number of separate strokes a column of the rectangle (inclusive,
// clamped to the page) crosses, over the columns with ink: ideographs are
// rich in strokes, Latin capitals and figures are not.
double StrokesPerColumn(const BitRows& page, int left, int top, int right, int bottom);

// Whether the one line in the rectangle is Latin text: shaped like Latin,
// or filling its height (capitals, figures) with too few strokes for
// ideographs. A line that cannot be judged is not.
bool LatinTextLine(const BitRows& page, int left, int top, int right, int bottom);

}  // namespace kova::page_analysis
