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

// Whether a word of the one line in the rectangle looks like ideographs: at
// least about as wide as the line is high, its ink spread over nearly all of
// the line's rows, and rich in strokes ("Zhang Wei 张伟").
bool HoldsIdeographs(const BitRows& page, int left, int top, int right, int bottom);

// What the one line in the rectangle is: Latin text (shaped like Latin, or
// filling its height with too few strokes for ideographs: capitals,
// figures), Latin text with a word of ideographs in it, or anything else
// (ideographs, a line that cannot be judged).
enum class LineScript { kLatin, kLatinWithIdeographs, kOther };
LineScript JudgeLine(const BitRows& page, int left, int top, int right, int bottom);

}  // namespace kova::page_analysis
