// GIF: the first image of the file, LZW with 2- to 8-bit codes, interlaced or
// not, with the global or its local colour table.
#include <cctype>
#include <cstring>

#include "byte_order.h"
#include "readers.h"

namespace kova::imaging {

GifFileReader::GifFileReader(const std::string& path, uint32_t openMode)
    : ImageFileReader(path, openMode, "GIF") {
  if (IsOpen() && Data() && Length() > 0) ParseHeader();
}

GifFileReader::GifFileReader(const uint8_t* data, size_t size) : ImageFileReader(data, size, "GIF") {
  if (size > 0) ParseHeader();
}

namespace {

// The low three bits n give 2^(n+1) entries: 7 means 256 entries, or 768 bytes. Callers derive
// bitsPerPixel_ from the same bits, which keeps the palette size and the depth in step.
bool ReadColourTable(ReaderFile& f, uint32_t packed, std::vector<uint8_t>& palette) {
  size_t entries = size_t(1) << ((packed & 7) + 1);
  palette.assign(3 * entries, 0);
  return f.ReadExact(palette.data(), palette.size());
}

}  // namespace

// Walks the blocks up to the first image descriptor and its optional colour table, then stops.
// Decode later starts from the offset saved here, where the LZW code size byte stands.
void GifFileReader::ParseHeader() {
  resolutionUnit_ = kResolutionUnknown;
  photometric_ = kPhotometricPalette;
  compression_ = kCompressionLzw;
  samplesPerPixel_ = 1;
  uint8_t header[13];
  if (!ReadExact(header, sizeof header)) {
    Fail("error reading file .");
    return;
  }
  if (std::toupper(header[0]) != 'G' || std::toupper(header[1]) != 'I' || std::toupper(header[2]) != 'F') {
    Fail("not GIF file .");
    return;
  }
  uint32_t packed = header[10];
  // The depth is taken from these bits even when no global table follows; the palette then stays
  // all black but has the right size.
  bitsPerPixel_ = (packed & 7) + 1;
  palette_.assign(size_t(3) << bitsPerPixel_, 0);
  if ((packed & 0x80) && !ReadColourTable(*this, packed, palette_)) {
    Fail("error reading file .");
    return;
  }
  for (;;) {
    uint8_t kind;
    if (!ReadExact(&kind, 1)) {
      Fail("error reading file .");
      return;
    }
    if (kind == 0x00) continue;
    if (kind == 0x3B) {
      Fail("no image in gif file .");
      return;
    }
    if (kind == 0x21) {
      uint8_t label;
      if (!ReadExact(&label, 1)) {
        Fail("error reading file .");
        return;
      }
      // The label is not interpreted: every extension is a chain of length-prefixed sub-blocks,
      // skipped until one of length 0.
      for (;;) {
        uint8_t size;
        if (!ReadExact(&size, 1) || !Seek(Position() + size)) {
          Fail("error reading file .");
          return;
        }
        if (size == 0) break;
      }
      continue;
    }
    if (kind != 0x2C) {
      Fail("bad gif file .");
      return;
    }
    uint8_t descriptor[9];
    if (!ReadExact(descriptor, sizeof descriptor)) {
      Fail("error reading file .");
      return;
    }
    width_ = LoadLe16(descriptor + 4);
    height_ = LoadLe16(descriptor + 6);
    uint32_t local = descriptor[8];
    if (local & 0x80) {
      // A local table replaces the global palette and the depth together, since ReadImage sizes
      // the block from the depth but copies the whole palette.
      bitsPerPixel_ = (local & 7) + 1;
      if (!ReadColourTable(*this, local, palette_)) {
        Fail("error reading file .");
        return;
      }
    }
    interlaced_ = (local & 0x40) != 0;
    // Width needs no such test, as a 16-bit value cannot exceed kMaxImageWidth.
    if (height_ > kMaxImageHeight) {
      Fail("bad gif file .");
      return;
    }
    imageDataOffset_ = Position();
    if (bitsPerPixel_ == 1) {
      bool oneBrighter = palette_.size() >= 6 && Brightness1000(palette_[3], palette_[4], palette_[5]) >
                                                     Brightness1000(palette_[0], palette_[1], palette_[2]);
      photometric_ = oneBrighter ? kPhotometricBlackIsZero : kPhotometricWhiteIsZero;
    }
    return;
  }
}

namespace {

// Places decoded pixels row by row, in the four passes of an interlaced
// image, packing depths below 8 bits most significant bit first.
class PixelSink {
 public:
  PixelSink(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bits, bool interlaced)
      : pixels_(pixels), width_(width), height_(height), bits_(bits), interlaced_(interlaced),
        rowBytes_((size_t(width) * bits + 7) / 8), mask_(uint8_t((1u << bits) - 1)) {
    row_ = pixels_;
  }
  bool Done() const { return done_; }
  void Put(uint8_t v) {
    if (bits_ == 8) {
      row_[x_] = v;
    } else if (8 % bits_ == 0) {
      size_t bit = size_t(x_) * bits_;
      // At 4 bits, pixel 0 is shifted left by 4 and pixel 1 by 0, sharing one byte. Pixels are
      // OR-ed in, so the block must start zeroed.
      row_[bit >> 3] |= uint8_t((v & mask_) << (8 - bits_ - (bit & 7)));
    } else {
      // 3, 5, 6 and 7 bits: a pixel may straddle two bytes.
      size_t bit = size_t(x_) * bits_;
      for (uint32_t b = 0; b < bits_; ++b, ++bit)
        if ((v >> (bits_ - 1 - b)) & 1) row_[bit >> 3] |= uint8_t(0x80 >> (bit & 7));
    }
    if (++x_ == width_) NextRow();
  }

 private:
  void NextRow() {
    x_ = 0;
    if (!interlaced_) {
      ++y_;
    } else {
      static const uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      // With 5 rows the order is 0, 4, 2, 1, 3. The loop, rather than a single test, skips passes
      // that have no row: with 2 rows, row 0 is followed directly by row 1.
      y_ += kStep[pass_];
      while (y_ >= height_ && pass_ < 3) {
        ++pass_;
        y_ = kStart[pass_];
      }
    }
    if (y_ >= height_) {
      // row_ still points at the last row here, so the caller must stop putting pixels once Done()
      // is true.
      done_ = true;
      return;
    }
    row_ = pixels_ + rowBytes_ * y_;
  }
  uint8_t* pixels_;
  uint32_t width_, height_, bits_;
  bool interlaced_;
  size_t rowBytes_;
  uint8_t mask_;
  uint8_t* row_;
  uint32_t x_ = 0, y_ = 0, pass_ = 0;
  bool done_ = false;
};

}  // namespace

bool GifFileReader::Decode(ImageBlock& block) {
  const uint8_t* p = Data() + imageDataOffset_;
  const uint8_t* end = Data() + Length();
  if (p >= end) return Fail("error reading file .");
  uint32_t minCodeSize = *p++;
  if (minCodeSize < 2 || minCodeSize > 8) return Fail("not valid gif file .");

  PixelSink sink(block.pixels(), width_, height_, bitsPerPixel_, interlaced_);
  const uint32_t clear = 1u << minCodeSize, eoi = clear + 1;
  uint16_t prefix[4096];
  uint8_t suffix[4096];
  uint8_t first[4096];  // first pixel of each string
  // One more than the table size: the loop pushes at most 4096 pixels and the root pixel is pushed
  // after it.
  uint8_t stack[4097];
  for (uint32_t i = 0; i < clear; ++i) {
    prefix[i] = 0xFFFF;
    suffix[i] = uint8_t(i);
    first[i] = uint8_t(i);
  }
  uint32_t codeSize = minCodeSize + 1, next = clear + 2, previous = 0xFFFF;
  uint32_t bitBuffer = 0, bitCount = 0, blockLeft = 0;

  for (;;) {
    // Codes are packed from the low bit up and may cross sub-block boundaries, so the bit buffer
    // carries over while blockLeft is refilled.
    while (bitCount < codeSize) {
      if (blockLeft == 0) {
        if (p >= end) return Fail("error reading file .");
        blockLeft = *p++;
        if (blockLeft == 0) return Fail("error in gif file .");
      }
      if (p >= end) return Fail("error reading file .");
      bitBuffer |= uint32_t(*p++) << bitCount;
      bitCount += 8;
      --blockLeft;
    }
    uint32_t code = bitBuffer & ((1u << codeSize) - 1);
    bitBuffer >>= codeSize;
    bitCount -= codeSize;

    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      // 0xFFFF marks that there is no earlier string to extend. Old table entries need no
      // clearing, because codes above next are refused.
      previous = 0xFFFF;
      continue;
    }
    if (code == eoi) return true;
    // A code equal to next names the string about to be defined, which needs a previous one. With
    // a minimum size of 2, the codes 4, 1, 6 clear the table, put 1, then put 1 1.
    if (code > next || (code == next && previous == 0xFFFF)) return Fail("error in gif file .");
    // Unwind the string of this code (or of previous + its first pixel).
    uint32_t depth = 0, c = code;
    if (code == next) {
      stack[depth++] = first[previous];
      c = previous;
    }
    // The chain yields the last pixel first; the stack turns the string round. On leaving the
    // loop, c is its first pixel.
    while (c >= clear) {
      if (c >= next || depth >= 4096) return Fail("error in gif file .");
      stack[depth++] = suffix[c];
      c = prefix[c];
    }
    stack[depth++] = uint8_t(c);
    while (depth) {
      sink.Put(stack[--depth]);
      // A full picture ends decoding, so a missing end code does no harm.
      if (sink.Done()) return true;
    }
    // The new entry is the previous string plus the first pixel of this one. Once 4096 entries
    // exist the table stays as it is until a clear code.
    if (previous != 0xFFFF && next < 4096) {
      prefix[next] = uint16_t(previous);
      suffix[next] = uint8_t(c);
      first[next] = first[previous];
      ++next;
      // With a minimum size of 2, adding entry 7 makes next 8, and codes grow from 3 to 4 bits.
      if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
    }
    previous = code;
  }
}

ImageBlockHandle GifFileReader::ReadImage() {
  if (!ReadAllowed() || !CheckPictureSize()) return nullptr;
  bool withPalette = bitsPerPixel_ > 1;
  ImageBlockHandle block = AllocateBlock(withPalette ? size_t(1) << bitsPerPixel_ : 0);
  if (!block) return nullptr;
  if (!Decode(*block)) return nullptr;
  if (withPalette) std::memcpy(block->pixels() + RowBytes() * height_, palette_.data(), palette_.size());
  return block;
}

}  // namespace kova::imaging
