// Ruling lines of a 1-bit page: long thin runs of ink, horizontal and
// vertical, kept only where they meet other lines the way a table frame does.
#pragma once

#include <vector>

#include "bit_page.h"

namespace kova::tables {

struct Segment {
    bool horizontal = true;
    int lo = 0, hi = 0;      // the band across the line (y for horizontal lines), inclusive
    int from = 0, to = 0;    // the extent along the line, inclusive
};

struct LineOptions {
    int minLength = 20;     // shorter runs are strokes, not lines
    int maxThickness = 8;   // thicker bands are filled areas
    int maxGap = 2;         // white pixels bridged inside one run
    int touch = 3;          // how far apart two lines may be and still meet
};

// Every horizontal and vertical band of runs at least minLength long.
std::vector<Segment> FindSegments(const BitPage& page, Box area, const LineOptions& options);

// Whether two crossing or touching lines of different direction meet.
bool Meet(const Segment& a, const Segment& b, int touch);

// Drops, until none is left to drop, every segment that meets fewer than two
// segments of the other direction (character strokes, underlines).
std::vector<Segment> KeepFrameLines(std::vector<Segment> segments, int touch);

// Groups of segments connected by meeting, largest bounding box first.
std::vector<std::vector<Segment>> FrameGroups(const std::vector<Segment>& segments, int touch);

// Bounding box of a group of segments (exclusive right and bottom).
Box BoundsOf(const std::vector<Segment>& segments);

}  // namespace kova::tables
