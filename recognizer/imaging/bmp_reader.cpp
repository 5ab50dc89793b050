// BMP: uncompressed 1/2/4/8/24-bit and RLE8 pictures, bottom-up rows.
#include <cstring>

#include "byte_order.h"
#include "readers.h"

namespace kova::imaging {

BmpFileReader::BmpFileReader(const std::string& path, uint32_t openMode)
    : ImageFileReader(path, openMode, "BMP") {
  if (IsOpen() && Data() && Length() > 0) ParseHeader();
}

BmpFileReader::BmpFileReader(const uint8_t* data, size_t size) : ImageFileReader(data, size, "BMP") {
  if (size > 0) ParseHeader();
}

// Reads the file strictly in order: 14-byte file header, info header, then palette. A failure sets
// the error flag through Fail, and ReadImage later refuses to run because ReadAllowed sees it.
void BmpFileReader::ParseHeader() {
  resolutionUnit_ = kResolutionDotsPerMetre;
  uint8_t fileHeader[14];
  if (!ReadExact(fileHeader, sizeof fileHeader)) {
    Fail("error reading file .");
    return;
  }
  // The bytes 'B' (0x42) and 'M' (0x4D) give 0x4D42 when loaded little-endian.
  if (LoadLe16(fileHeader) != 0x4D42) {
    Fail("not valid BMP file.");
    return;
  }
  pixelOffset_ = LoadLe32(fileHeader + 10);
  uint8_t info[40];
  if (!ReadExact(info, sizeof info)) {
    Fail("error reading file .");
    return;
  }
  uint32_t infoSize = LoadLe32(info);
  int32_t width = int32_t(LoadLe32(info + 4));
  int32_t height = int32_t(LoadLe32(info + 8));
  uint32_t bitCount = LoadLe16(info + 14);
  uint32_t compression = LoadLe32(info + 16);
  xResolutionNumerator_ = LoadLe32(info + 24);
  yResolutionNumerator_ = LoadLe32(info + 28);
  uint32_t colours = LoadLe32(info + 32);
  if (infoSize < 40) {
    Fail("error in BMP file .");
    return;
  }
  // Only the first 40 bytes of a longer info header are used. The rest must be skipped because the
  // palette is read from the current position: a size of 108 puts it at byte 122.
  if (infoSize > 40 && !Seek(14 + size_t(infoSize))) {
    Fail("error reading file .");
    return;
  }
  // Top-down pictures (negative height) and sizes the size word cannot hold
  // are refused here; the rows are read later.
  if (width <= 0 || height <= 0 || uint32_t(width) > kMaxImageWidth || uint32_t(height) > kMaxImageHeight) {
    Fail("error in BMP file .");
    return;
  }
  width_ = uint32_t(width);
  height_ = uint32_t(height);
  bitsPerPixel_ = bitCount;
  if (bitCount <= 8) {
    samplesPerPixel_ = 1;
    photometric_ = kPhotometricPalette;
  } else {
    samplesPerPixel_ = 3;
    photometric_ = kPhotometricRgb;
  }
  // RLE4 is accepted here, so the header fields can still be queried; ReadImage is what refuses
  // it.
  switch (compression) {
    case 0: compression_ = kCompressionNone; break;
    case 1: compression_ = kCompressionBmpRle8; break;
    case 2: compression_ = kCompressionBmpRle4; break;
    default: Fail("error in BMP file ."); return;
  }
  // This has to precede the palette code, whose table size is 1 << bitCount.
  if (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8 && bitCount != 24) {
    Fail("error in BMP file .");
    return;
  }
  if (bitCount <= 8) {
    uint32_t entries = 1u << bitCount;
    // A count of 0 means a full table, and a larger count is cut to fit. At 4 bits, a count of 10
    // reads ten entries and leaves six black, so palette_ is 48 bytes either way, as the copy in
    // ReadImage needs.
    uint32_t count = colours ? colours : entries;
    if (count > entries) count = entries;
    palette_.assign(size_t(3) * entries, 0);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t bgrx[4];
      if (!ReadExact(bgrx, 4)) {
        Fail("error reading file .");
        return;
      }
      // The file stores blue, green, red and a spare byte; palette_ holds red, green, blue.
      palette_[3 * i] = bgrx[2];
      palette_[3 * i + 1] = bgrx[1];
      palette_[3 * i + 2] = bgrx[0];
    }
    if (bitCount == 1) {
      // A 1-bit block carries no palette, so the brighter entry is expressed through the
      // photometric code. Black then white compares 255000 > 0 and gives BlackIsZero; equal
      // entries give WhiteIsZero.
      bool oneBrighter = Brightness1000(palette_[3], palette_[4], palette_[5]) >
                         Brightness1000(palette_[0], palette_[1], palette_[2]);
      photometric_ = oneBrighter ? kPhotometricBlackIsZero : kPhotometricWhiteIsZero;
    }
  }
}

ImageBlockHandle BmpFileReader::ReadImage() {
  if (!ReadAllowed() || !CheckPictureSize()) return nullptr;
  if (compression_ == kCompressionBmpRle4) {
    Fail("RLE4 compression not supported .");
    return nullptr;
  }
  if (compression_ == kCompressionBmpRle8 && bitsPerPixel_ != 8) {
    Fail("error in BMP file .");
    return nullptr;
  }
  bool withPalette = bitsPerPixel_ >= 2 && bitsPerPixel_ <= 8;
  ImageBlockHandle block = AllocateBlock(withPalette ? size_t(1) << bitsPerPixel_ : 0);
  if (!block) return nullptr;
  const size_t rowBytes = RowBytes();
  uint8_t* pixels = block->pixels();
  if (compression_ == kCompressionBmpRle8) {
    if (!ReadRle8(*block)) return nullptr;
  } else {
    // File rows are padded to 4 bytes, block rows are not. Ten pixels at 24 bits take 30 bytes in
    // the block and (240 + 31) / 32 * 4 = 32 in the file.
    const size_t fileRow = (size_t(width_) * bitsPerPixel_ + 31) / 32 * 4;
    for (uint32_t y = 0; y < height_; ++y) {
      // The top row is the last one in the file. Only rowBytes are requested, so the final row may
      // lack its padding.
      const uint8_t* src = Bytes(pixelOffset_ + fileRow * (height_ - 1 - y), rowBytes);
      if (!src) {
        Fail("error readine file .");
        return nullptr;
      }
      uint8_t* dst = pixels + rowBytes * y;
      if (bitsPerPixel_ == 24) {
        for (size_t x = 0; x < rowBytes; x += 3) {
          dst[x] = src[x + 2];
          dst[x + 1] = src[x + 1];
          dst[x + 2] = src[x];
        }
      } else {
        std::memcpy(dst, src, rowBytes);
      }
    }
  }
  if (withPalette) std::memcpy(pixels + rowBytes * height_, palette_.data(), palette_.size());
  return block;
}

// Encoded runs, end of line, end of bitmap, deltas and absolute runs, filling
// the block from its bottom row upwards.
bool BmpFileReader::ReadRle8(ImageBlock& block) {
  const uint8_t* p = Data() + pixelOffset_;
  const uint8_t* end = Data() + Length();
  if (pixelOffset_ > Length()) return Fail("error readine file .");
  uint8_t* pixels = block.pixels();
  const uint32_t w = width_;
  // Signed, because an end of line after the top row takes y to -1. An end-of-bitmap code is still
  // accepted there, while runs are refused.
  int64_t y = int64_t(height_) - 1;
  uint32_t x = 0;
  for (;;) {
    if (end - p < 2) return Fail("error readine file .");
    // A nonzero n repeats v n times: 05 07 writes five pixels of value 7. With n = 0, v selects
    // one of the escapes below.
    uint32_t n = p[0], v = p[1];
    p += 2;
    if (n) {
      if (y < 0 || x + n > w) return Fail("error decompress image .");
      // w serves as the row stride because ReadImage lets only 8-bit pictures get here.
      std::memset(pixels + size_t(y) * w + x, int(v), n);
      x += n;
      continue;
    }
    if (v == 0) {  // end of line
      x = 0;
      --y;
    } else if (v == 1) {  // end of bitmap
      // Pixels the stream never reached keep the 0 of the freshly allocated block.
      return true;
    } else if (v == 2) {  // delta
      if (end - p < 2) return Fail("error readine file .");
      uint32_t dx = p[0], dy = p[1];
      p += 2;
      if (x + dx > w || y - int64_t(dy) < 0) return Fail("error decompress image .");
      x += dx;
      y -= dy;
    } else {  // absolute run, padded to an even count
      // Three pixels occupy 4 bytes in the stream, four also occupy 4. The whole padded length
      // must be present, though only v bytes are copied.
      size_t padded = (v + 1) & ~1u;
      if (size_t(end - p) < padded) return Fail("error readine file .");
      if (y < 0 || x + v > w) return Fail("error decompress image .");
      std::memcpy(pixels + size_t(y) * w + x, p, v);
      x += v;
      p += padded;
    }
  }
}

}  // namespace kova::imaging
