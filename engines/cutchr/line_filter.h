// Which lines the character library hands on. A line read with little
// confidence still goes to the user, who proof-reads it; only a line that is
// plainly not text is left out.
#pragma once

#include <vector>

#include "tess/tess_engine.h"

namespace kova::engines {

inline constexpr int kSpeckleConfidence = 50;  // mean symbol confidence, 0..100

inline bool ReadsAsText(uint16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x00C0 ||
           IsIdeographic(c);
}

// Speckle or the edge of a picture that the cutting took for a line: read
// with little confidence, and not one letter, digit or ideograph in it.
inline bool IsSpeckleLine(const std::vector<Glyph>& glyphs) {
    if (glyphs.empty()) return false;
    int confidence = 0;
    for (const Glyph& g : glyphs) {
        if (ReadsAsText(g.codes[0])) return false;
        confidence += g.confidence[0];
    }
    return confidence < kSpeckleConfidence * int(glyphs.size());
}

}  // namespace kova::engines
