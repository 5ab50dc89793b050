// Where a picture too tall for the recognizer's readers is cut into bands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova::local {

// The readers of qnyzy32 take at most 32767 rows; a band stays well below
// that so that one recognizer run keeps to its time limit.
inline constexpr int kMaxBandRows = 16000;

// First rows of the bands of an 8-bit grey picture (the first is 0). Every
// band has at most maxRows rows; each cut falls on the quietest row (the one
// whose pixels differ least from the row's mean brightness) in the last
// quarter of the band, so that a cut goes between text lines wherever the
// picture leaves room between them.
std::vector<int> BandStarts(const uint8_t* grey, std::ptrdiff_t stride, int width, int height, int maxRows);

}  // namespace kova::local
