// The detector's probability map to text boxes: threshold, connected
// pieces, the smallest rotated rectangle around each, its score, and the
// rectangle grown back by the margin the detector was trained to shrink away.
#pragma once

#include <vector>

namespace kova::neural {

struct Point {
    float x = 0, y = 0;
};

// Corners clockwise from the top left (in picture pixels).
struct Quad {
    Point p[4];
    float score = 0;

    float Left() const;
    float Right() const;
    float Top() const;
    float Bottom() const;
    float Width() const;   // length of the top edge
    float Height() const;  // length of the left edge
};

struct DetectorSettings {
    float threshold = 0.3f;      // a pixel is text above this probability
    float boxThreshold = 0.6f;   // a box is kept when its mean probability is above this
    float unclipRatio = 1.9f;    // how far the box grows back (area × ratio / perimeter)
    int minSize = 3;             // shorter side, detector pixels
    int maxCandidates = 1000;    // boxes kept at most (specks passed over do not count)
};

// The smallest-area rectangle around the points (corners clockwise from the
// top left); all corners equal to the point for a single point.
Quad MinimumAreaRectangle(std::vector<Point> points);

// Probability map `map` (height × width, row by row) of a picture that was
// scaled by scaleX, scaleY to the detector: boxes in picture pixels, clipped
// to pictureWidth × pictureHeight.
std::vector<Quad> BoxesFromMap(const float* map, int width, int height, float scaleX, float scaleY,
                               int pictureWidth, int pictureHeight,
                               const DetectorSettings& settings = DetectorSettings{});

}  // namespace kova::neural
