// Turns a decoded picture block into 8-bit RGB as the picture looks: palette
// and photometric interpretation applied. Used by the imgdump tool and by
// the tests that hold the readers against other decoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_file_reader.h"

namespace kova::imaging {

// Pixel x of a row of `bits`-bit pixels, most significant bit first.
inline uint32_t PixelValue(const uint8_t* row, size_t x, uint32_t bits) {
  if (bits == 8) return row[x];
  size_t bit = x * bits;
  uint32_t v = 0;
  for (uint32_t b = 0; b < bits; ++b, ++bit) v = v << 1 | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
  return v;
}

// False (with a reason) for depths that have no single look (16-bit samples).
bool PictureToRgb(const ImageFileReader& reader, const ImageBlock& block, std::vector<uint8_t>& rgb,
                  std::string& reason);

}  // namespace kova::imaging
