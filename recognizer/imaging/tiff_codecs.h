// The byte-oriented codings of TIFF strips: LZW (with the early code-width
// change), PackBits, and undoing horizontal differencing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kova::imaging {

enum class CodecResult { kOk, kBadData, kOutOfData };

// Fills out[0, outSize) from an LZW stream; data past outSize is dropped.
CodecResult DecodeTiffLzw(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// Fills out[0, outSize) from PackBits runs.
CodecResult DecodePackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// Undoes horizontal differencing in rows of `width` pixels of bitsPerPixel
// (1, 2, 4, 8 or 24); false for any other depth.
bool UndoHorizontalPredictor(uint8_t* rows, size_t rowBytes, uint32_t rowCount, uint32_t width,
                             uint32_t bitsPerPixel);

}  // namespace kova::imaging
