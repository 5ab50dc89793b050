#include "text_frames.h"

#include <algorithm>

#include "ink_pieces.h"

namespace kova::layout {
namespace {

// Ink is this much darker than the ground (lighter on a dark page): a frame
// of mid grey on a light grey dialog counts, as it does for the analysis.
constexpr int kInkContrast = 48;

}  // namespace

int EraseTextFrames(uint8_t* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0 || stride < width) return 0;
    long long histogram[256] = {};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ++histogram[pixels[size_t(y) * stride + x]];
    int ground = 0;
    for (int v = 1; v < 256; ++v)
        if (histogram[v] > histogram[ground]) ground = v;
    const bool darkInk = ground >= 128;
    std::vector<InkPiece> pieces = FindInkPieces(width, height, [&](int y, uint8_t* ink) {
        const uint8_t* row = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x)
            ink[x] = darkInk ? row[x] + kInkContrast < ground : row[x] > ground + kInkContrast;
    });
    const int typicalHeight = TypicalHeight(pieces);
    int erased = 0;
    for (const InkPiece& p : pieces) {
        if (!IsFrame(p, typicalHeight)) continue;
        for (const InkRun& r : p.runs)
            std::fill(pixels + size_t(r.y) * stride + r.x0, pixels + size_t(r.y) * stride + r.x1, uint8_t(ground));
        ++erased;
    }
    return erased;
}

}  // namespace kova::layout
