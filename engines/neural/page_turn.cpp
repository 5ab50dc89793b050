/*
 * Turns pictures by quarter turns, carries boxes across such turns, and judges from boxes,
 * confidences and classifier answers whether a page lies wrong. The functions keep no state.
 * Picture and box formulas must agree on the clockwise direction, or boxes land away from their
 * text.
 */
#include "page_turn.h"

#include <algorithm>

namespace kova::neural {
namespace {

// C++ remainders keep the sign: -1 gives -1, then 3, so one turn back equals three forward.
int QuarterTurns(int quarters) { return ((quarters % 4) + 4) % 4; }

}  // namespace

GreyImage Turned(const GreyImage& picture, int quarters) {
    const int w = picture.width, h = picture.height;
    switch (QuarterTurns(quarters)) {
        case 1: {
            GreyImage out(h, w);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) out.At(h - 1 - y, x) = picture.At(x, y);
            return out;
        }
        case 2: {
            // Reversing the pixel run flips rows and columns at once: a half turn.
            GreyImage out = picture;
            std::reverse(out.pixels.begin(), out.pixels.end());
            return out;
        }
        case 3: {
            GreyImage out(h, w);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) out.At(y, w - 1 - x) = picture.At(x, y);
            return out;
        }
        default:
            return picture;
    }
}

Bounds UnturnedBounds(const Bounds& b, int quarters, int width, int height) {
    const float w = float(width), h = float(height);
    switch (QuarterTurns(quarters)) {
        // With a height of 50, a turned box from x 10 to 15 came from y 35 to 40.
        case 1:
            return Bounds{b.top, h - b.right, b.bottom, h - b.left};
        case 2:
            return Bounds{w - b.right, h - b.bottom, w - b.left, h - b.top};
        case 3:
            return Bounds{w - b.bottom, b.left, w - b.top, b.right};
        default:
            return b;
    }
}

std::vector<Quad> HalfTurned(const std::vector<Quad>& boxes, int width, int height) {
    std::vector<Quad> turned;
    for (const Quad& q : boxes) {
        Quad t = q;
        // Corner 2 becomes corner 0, which keeps the clockwise order from the top left.
        for (int i = 0; i < 4; ++i) t.p[i] = Point{float(width) - q.p[(i + 2) % 4].x, float(height) - q.p[(i + 2) % 4].y};
        turned.push_back(t);
    }
    return turned;
}

bool ReadingLooksDoubtful(const std::vector<ReadLine>& lines, size_t rows) {
    double sure = 0;
    size_t characters = 0;
    for (const ReadLine& line : lines)
        for (const ReadCharacter& c : line.characters)
            if (c.code != U' ') sure += c.confidence, ++characters;
    // Of 10 rows, 4 lines kept are doubtful and 5 are not.
    if (lines.size() * 2 < rows) return true;
    return characters > 0 && sure < 0.9 * double(characters);
}

bool TextRunsSideways(const std::vector<Quad>& boxes, int minBoxes) {
    float upright = 0, lying = 0;
    int lines = 0;
    for (const Quad& q : boxes) {
        const float w = q.Right() - q.Left(), h = q.Bottom() - q.Top();
        if (h >= 2.f * w) {
            upright += h, ++lines;
        } else if (w >= 2.f * h) {
            lying += w, ++lines;
        }
    }
    // Lying text weighs double: 300 upright passes against 140 lying but not against 150.
    return lines >= minBoxes && upright > 2.f * lying;
}

bool MostLinesUpsideDown(const std::vector<float>& upsideDown) {
    int down = 0, up = 0;
    for (float p : upsideDown) {
        if (p >= 0.9f) ++down;
        else if (p <= 0.1f) ++up;
    }
    // Lines between 0.1 and 0.9 vote for neither side; 3 against 1 says upside down, 2 against 1
    // does not.
    return down > 0 && down > 2 * up;
}

}  // namespace kova::neural
