/*
 * Expands LZW and PackBits data into a buffer of known size and undoes horizontal differencing in
 * place. Both decoders stop once outSize bytes are written, cutting a run that would go past it,
 * and return kOutOfData when the input ends too soon. Differencing is undone on decoded rows, so
 * that step has to follow decompression. Nothing is kept between calls.
 */
#include "tiff_codecs.h"

#include <cstring>

namespace kova::imaging {

CodecResult DecodeTiffLzw(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  constexpr uint32_t kClear = 256, kEnd = 257, kFirstFree = 258;
  // Every string is a copy of earlier output: an entry is where its bytes
  // start in the output and how many there are.
  size_t start[4096];
  uint32_t length[4096];

  size_t written = 0, previousStart = 0;
  uint32_t previousLength = 0;
  uint32_t next = kFirstFree, width = 9;
  bool havePrevious = false;
  uint32_t bitBuffer = 0, bitCount = 0;
  size_t p = 0;
  while (written < outSize) {
    // At most 11 bits are left over before a byte is added, so 19 live bits at most fit the 32-bit
    // buffer; older ones shift out or are masked off.
    while (bitCount < width) {
      if (p >= inSize) return CodecResult::kOutOfData;
      bitBuffer = bitBuffer << 8 | in[p++];
      bitCount += 8;
    }
    uint32_t code = (bitBuffer >> (bitCount - width)) & ((1u << width) - 1);
    bitCount -= width;
    if (code == kClear) {
      next = kFirstFree;
      width = 9;
      havePrevious = false;
      continue;
    }
    if (code == kEnd) break;
    // Keeps unset table entries from being read. Right after a clear only a literal passes, as 258
    // equals next but has no previous string.
    if (code > next || (code == next && !havePrevious)) return CodecResult::kBadData;

    const size_t at = written;
    size_t room = outSize - written;
    uint32_t produced;
    if (code < 256) {
      out[written++] = uint8_t(code);
      produced = 1;
    } else if (code < next) {
      produced = length[code];
      size_t copy = produced < room ? produced : room;
      std::memmove(out + written, out + start[code], copy);
      written += copy;
    } else {  // the string being defined: previous string plus its first byte
      // Codes 65, 258 show this case: "A" is written, then 258 is still undefined, so "A" plus its
      // first byte gives "AA", three bytes in all.
      produced = previousLength + 1;
      size_t copy = previousLength < room ? previousLength : room;
      std::memmove(out + written, out + previousStart, copy);
      written += copy;
      if (written < outSize) out[written++] = out[previousStart];
    }
    // Leaving before the table update means no entry ever describes bytes that were cut off.
    if (written >= outSize) break;  // surplus data is dropped
    if (havePrevious && next < 4096) {
      // The previous string followed by this one's first byte: in the
      // output, they sit back to back.
      start[next] = previousStart;
      length[next] = previousLength + 1;
      ++next;
      // TIFF widens codes one entry early: to 10 bits when next reaches 511, not 512. A full table
      // stays at 12 bits until a clear.
      if (next + 1 == (1u << width) && width < 12) ++width;
    }
    previousStart = at;
    previousLength = produced;
    havePrevious = true;
  }
  return CodecResult::kOk;
}

CodecResult DecodePackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  size_t p = 0, written = 0;
  while (written < outSize) {
    if (p >= inSize) return CodecResult::kOutOfData;
    uint32_t n = in[p++];
    // 0x02 copies the next 3 bytes, 0xFE repeats the next byte 257 - 254 = 3 times, and 128 does
    // nothing.
    if (n < 128) {
      size_t count = n + 1;
      if (inSize - p < count) return CodecResult::kOutOfData;
      size_t copy = count < outSize - written ? count : outSize - written;
      std::memcpy(out + written, in + p, copy);
      written += copy;
      p += count;
    } else if (n > 128) {
      if (p >= inSize) return CodecResult::kOutOfData;
      size_t count = 257 - n;
      size_t fill = count < outSize - written ? count : outSize - written;
      std::memset(out + written, in[p++], fill);
      written += fill;
    }
  }
  return CodecResult::kOk;
}

bool UndoHorizontalPredictor(uint8_t* rows, size_t rowBytes, uint32_t rowCount, uint32_t width,
                             uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8:
      for (uint32_t y = 0; y < rowCount; ++y) {
        uint8_t* r = rows + rowBytes * y;
        // Sums wrap at 256: 10, 5, 250 become 10, 15, 9. Every row starts afresh.
        for (uint32_t x = 1; x < width; ++x) r[x] = uint8_t(r[x] + r[x - 1]);
      }
      return true;
    case 24:
      for (uint32_t y = 0; y < rowCount; ++y) {
        uint8_t* r = rows + rowBytes * y;
        // Counts samples, so each colour adds to the same colour of the pixel before.
        for (uint32_t x = 3; x < size_t(width) * 3; ++x) r[x] = uint8_t(r[x] + r[x - 3]);
      }
      return true;
    case 1:
    case 2:
    case 4: {
      const uint32_t bits = bitsPerPixel, perByte = 8 / bits, mask = (1u << bits) - 1;
      for (uint32_t y = 0; y < rowCount; ++y) {
        uint8_t* r = rows + rowBytes * y;
        uint32_t last = 0;
        for (uint32_t x = 0; x < width; ++x) {
          // The leftmost pixel sits in the highest bits. At 4 bits, 0x3E holds 3 and 14; the
          // second becomes (14 + 3) & 15 = 1, giving 0x31.
          uint32_t shift = 8 - bits * (x % perByte + 1);
          uint8_t& byte = r[x / perByte];
          uint32_t v = (x == 0) ? (byte >> shift) & mask : (((byte >> shift) & mask) + last) & mask;
          byte = uint8_t((byte & ~(mask << shift)) | (v << shift));
          last = v;
        }
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kova::imaging
