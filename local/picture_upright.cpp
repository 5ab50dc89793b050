#include "picture_upright.h"

namespace kova::local {

UprightTurn TurnForOrientation(unsigned tag) {
    switch (tag) {
    case 2: return {0, true};   // mirrored
    case 3: return {2, false};  // upside down
    case 4: return {2, true};   // upside down and mirrored
    case 5: return {1, true};   // on its side, mirrored along the diagonal
    case 6: return {1, false};  // turned a quarter anticlockwise when stored
    case 7: return {3, true};   // on its side, mirrored along the other diagonal
    case 8: return {3, false};  // turned a quarter clockwise when stored
    default: return {};
    }
}

std::optional<uint8_t> BackgroundForTransparency(const uint8_t* bgra, std::ptrdiff_t stride, int width, int height) {
    uint64_t dark = 0, light = 0;
    bool seeThrough = false, anyVisible = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bgra + y * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const uint8_t alpha = p[3];
            seeThrough = seeThrough || alpha < 255;
            anyVisible = anyVisible || alpha > 0;
            (Grey(p[2], p[1], p[0]) < 128 ? dark : light) += alpha;
        }
    }
    if (!seeThrough || !anyVisible) return std::nullopt;
    return dark >= light ? uint8_t(255) : uint8_t(0);
}

}  // namespace kova::local
