// A page whose text runs sideways or upside down: the page turned by quarter
// turns, boxes found on the turned page placed back on the page as it came,
// and the signs that tell a turned page from an upright one.
#pragma once

#include <vector>

#include "neural_image.h"
#include "reading_order.h"
#include "read_line.h"
#include "text_boxes.h"

namespace kova::neural {

// The picture turned clockwise by `quarters` quarter turns (any integer).
GreyImage Turned(const GreyImage& picture, int quarters);

// A rectangle of the picture turned clockwise by `quarters` quarter turns,
// placed on the picture before the turn (`width` × `height`).
Bounds UnturnedBounds(const Bounds& box, int quarters, int width, int height);

// The boxes of a picture placed on it turned half round (`width` × `height`
// is the turned picture's size), corners again clockwise from the top left.
std::vector<Quad> HalfTurned(const std::vector<Quad>& boxes, int width, int height);

// True when the detector's boxes say the text runs up or down the page:
// at least `minBoxes` boxes of text lines (longer than thick), and most of
// their length in boxes that stand upright. A page of single characters
// (square boxes) says nothing.
bool TextRunsSideways(const std::vector<Quad>& boxes, int minBoxes = 3);

// True when a page's reading looks like that of a page upside down: under
// half of its `rows` of boxes kept as text, or its characters read with a
// mean confidence under 0.9 (upright pages read well above it).
bool ReadingLooksDoubtful(const std::vector<ReadLine>& lines, size_t rows);

// The direction classifier's verdict over the lines of a page: `upsideDown`
// are the probabilities, one per line, that a line is upside down. The page
// is taken as upside down only when most lines clearly say so.
bool MostLinesUpsideDown(const std::vector<float>& upsideDown);

}  // namespace kova::neural
