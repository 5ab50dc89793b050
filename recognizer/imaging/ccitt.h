// Decoders for the bi-level fax codings a TIFF strip may hold. Output rows
// get 1 for black pixels; rows are rowBytes apart and start zeroed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kova::imaging {

enum class FaxCoding {
  kModifiedHuffman,  // one-dimensional, every row starts on a byte boundary
  kT4,               // one-dimensional rows, optional end-of-line codes
  kT4TwoDimensional, // end-of-line codes each followed by a 1-D / 2-D tag bit
  kT6,               // two-dimensional throughout, first reference row white
};

enum class FaxResult {
  kOk,
  kBadCode,       // a code that is no code of its table
  kOutOfData,     // the strip ended before its rows did
};

FaxResult DecodeFax(FaxCoding coding, const uint8_t* in, size_t inSize, uint8_t* out, size_t rowBytes,
                    uint32_t rows, uint32_t columns);

}  // namespace kova::imaging
