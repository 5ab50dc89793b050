// Connected pieces of ink (8-connected), kept as runs along the rows, and the
// frames among them: a frame is a ring of ink along its box (a rectangle's
// outline, corners rounded or not) with nothing of its own inside, drawn
// around text as buttons, input fields and boxed notices are. A character
// shaped like a box (口, 回) is neither as wide for its height nor as large
// for the page's text as a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kova::layout {

struct InkRun {
    int y, x0, x1;  // x1 exclusive
};

struct InkPiece {
    int left, top, right, bottom;  // right/bottom exclusive
    long long pixels = 0;
    std::vector<InkRun> runs;
};

// The pieces of a width x height picture; `row(y, ink)` sets ink[x] to 1 for
// the ink of row y (ink holds `width` zeros on the call).
std::vector<InkPiece> FindInkPieces(int width, int height, const std::function<void(int, uint8_t*)>& row);

// The median height of the pieces (0 for none).
int TypicalHeight(const std::vector<InkPiece>& pieces);

// True when the piece is a frame on a page whose pieces are typically
// `typicalHeight` high.
bool IsFrame(const InkPiece& piece, int typicalHeight);

}  // namespace kova::layout
