// TIFF: the first page, strips or tiles, uncompressed, LZW (with horizontal
// differencing), PackBits and the three fax codings; palette, fill order,
// orientation and resolution.
#include <algorithm>
#include <cstring>

#include "byte_order.h"
#include "ccitt.h"
#include "readers.h"
#include "tiff_codecs.h"

namespace kova::imaging {

namespace {

// Type codes as a directory entry stores them. They decide how many bytes one value takes:
// ReadArray uses 1 for kByte, 2 for kShort and 4 for all the rest.
enum TiffType : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

// Builds, on the first call, a table that gives each byte with its bits in the opposite order, and
// keeps it for the life of the process. Bit b moves to bit 7 - b, so 0x13 (00010011) maps to 0xC8
// (11001000).
const uint8_t* ReverseTable() {
  static const auto* table = [] {
    auto* t = new uint8_t[256];
    for (int i = 0; i < 256; ++i) {
      uint8_t r = 0;
      for (int b = 0; b < 8; ++b) r = uint8_t(r | ((i >> b) & 1) << (7 - b));
      t[i] = r;
    }
    return t;
  }();
  return table;
}

// Works in place, so a caller holding read-only file data must copy it first, as the fax branch of
// DecodeStrip does.
void ReverseBits(uint8_t* p, size_t n) {
  const uint8_t* t = ReverseTable();
  for (size_t i = 0; i < n; ++i) p[i] = t[p[i]];
}

}  // namespace

TiffFileReader::TiffFileReader(const std::string& path, uint32_t openMode)
    : ImageFileReader(path, openMode, "TIF") {
  // Pages are counted from 1, so this is the first directory in the file. An empty file is not
  // parsed at all.
  if (IsOpen() && Data() && Length() > 0) ParsePageHeader(1);
}

TiffFileReader::TiffFileReader(const uint8_t* data, size_t size) : ImageFileReader(data, size, "TIF") {
  if (size > 0) ParsePageHeader(1);
}

// Both loaders depend on bigEndian_, which ParsePageHeader sets from the first two bytes of the
// file. No multi-byte field may be read before that.
uint16_t TiffFileReader::U16(const uint8_t* p) const { return bigEndian_ ? LoadBe16(p) : LoadLe16(p); }
uint32_t TiffFileReader::U32(const uint8_t* p) const { return bigEndian_ ? LoadBe32(p) : LoadLe32(p); }

bool TiffFileReader::ReadDirectoryEntry(Entry& e) {
  uint8_t raw[12];
  if (!ReadExact(raw, sizeof raw)) return Fail("error reading file .");
  e.tag = U16(raw);
  e.type = U16(raw + 2);
  e.count = U32(raw + 4);
  e.value = U32(raw + 8);
  // The 12 bytes have just been read, so the value field began 4 bytes back. Its place in the file
  // is kept because short values sit inside the field itself, while `value` is that field already
  // read as one 32-bit number.
  e.valueOffset = uint32_t(Position() - 4);
  return true;
}

// The first value of an entry, read from its value field.
uint32_t TiffFileReader::ShortValue(const Entry& e) const {
  const uint8_t* field = Bytes(e.valueOffset, 4);
  if (!field) return 0;
  // Values narrower than 4 bytes are left-justified in the field in either byte order. Reading a
  // big-endian short out of the 32-bit value would give it shifted up by 16 bits, so the raw bytes
  // are read by type.
  switch (e.type) {
    case kByte: return field[0];
    case kShort: return U16(field);
    default: return U32(field);
  }
}

// Value `index` of an array entry: inline when it fits the value field, else
// at the offset the field holds.
bool TiffFileReader::ReadArray(const Entry& e, uint32_t index, uint32_t& out) const {
  uint32_t size = e.type == kShort ? 2 : e.type == kByte ? 1 : 4;
  if (index >= e.count) return false;
  // Two shorts take 4 bytes and are inline; three take 6, so the field holds a file offset
  // instead. The sums are done in 64 bits because count times size can pass 32 bits.
  uint64_t base = uint64_t(e.count) * size <= 4 ? e.valueOffset : e.value;
  const uint8_t* p = Bytes(size_t(base + uint64_t(index) * size), size);
  if (!p) return false;
  out = size == 1 ? p[0] : size == 2 ? U16(p) : U32(p);
  return true;
}

bool TiffFileReader::ReadRational(uint32_t offset, uint32_t& num, uint32_t& den) {
  const uint8_t* p = Bytes(offset, 8);
  if (!p) return Fail("error reading file .");
  num = U32(p);
  den = U32(p + 4);
  return true;
}

// Walks to the directory of the wanted page, collects its tags and only then checks them against
// each other, so the checks don't depend on tag order. When it returns false the fields may be
// partly filled.
bool TiffFileReader::ParsePageHeader(uint32_t page) {
  uint8_t header[8];
  if (!Seek(0) || !ReadExact(header, sizeof header)) return Fail("not valid tiff file .");
  if (header[0] == 'I' && header[1] == 'I') {
    bigEndian_ = false;
  } else if (header[0] == 'M' && header[1] == 'M') {
    bigEndian_ = true;
  } else {
    return Fail("not valid tiff file .");
  }
  // 42 is the fixed TIFF version number. It is read in the byte order just chosen, so it also
  // confirms that choice.
  if (U16(header + 2) != 42) return Fail("not valid tiff file . ");
  uint32_t directory = U32(header + 4);
  if (!Seek(directory)) return Fail("file seek error .");
  for (uint32_t skipped = 1; skipped < page; ++skipped) {
    uint8_t count[2];
    if (!ReadExact(count, 2)) return Fail("error reading file .");
    uint8_t next[4];
    // A directory is a 2-byte count, that many 12-byte entries and a 4-byte offset of the next
    // directory. With 10 entries this skips 120 bytes and then reads the link; a link of 0 ends
    // the chain.
    if (!Seek(Position() + size_t(U16(count)) * 12) || !ReadExact(next, 4)) return Fail("file seek error .");
    if (U32(next) == 0) return Fail("no more image in file .");
    if (!Seek(U32(next))) return Fail("file seek error .");
  }

  // Defaults.
  samplesPerPixel_ = 1;
  bitsPerSample_ = 1;
  photometric_ = kPhotometricWhiteIsZero;
  compression_ = kCompressionNone;
  resolutionUnit_ = kResolutionInch;
  xResolutionNumerator_ = yResolutionNumerator_ = 300;
  xResolutionDenominator_ = yResolutionDenominator_ = 1;
  orientation_ = planar_ = fillOrder_ = predictor_ = 1;
  strips_ = 1;
  uint32_t storedPhotometric = 0, samples = 1;

  uint8_t countBytes[2];
  if (!ReadExact(countBytes, 2)) return Fail("error reading file .");
  const uint32_t entries = U16(countBytes);
  for (uint32_t i = 0; i < entries; ++i) {
    Entry e;
    if (!ReadDirectoryEntry(e)) return false;
    // This is computed for each entry, but where the tag holds an array stored elsewhere it is
    // only the file offset or part of it. Such cases must work from the whole entry e.
    const uint32_t v = ShortValue(e);
    switch (e.tag) {
      case 256: width_ = v; break;
      case 257: height_ = v; break;
      case 258:
        // An RGB picture usually has three counts, such as 8, 8, 8, which don't fit the value
        // field and have to be fetched one by one. They must agree because one bitsPerSample_
        // serves all samples; the comparison stops after 16 values.
        if (e.count > 1) {
          uint32_t first = 0, other = 0;
          if (!ReadArray(e, 0, first)) return Fail("file seek error .");
          for (uint32_t k = 1; k < e.count && k < 16; ++k) {
            if (!ReadArray(e, k, other)) return Fail("file seek error .");
            if (other != first) return Fail("multi_bitspersample not supported .");
          }
          bitsPerSample_ = first;
        } else {
          bitsPerSample_ = v;
        }
        break;
      case 259:
        switch (v) {
          case 1: compression_ = kCompressionNone; break;
          case 2: compression_ = kCompressionCcittHuffman; break;
          case 3: compression_ = kCompressionCcittT4; break;
          case 4: compression_ = kCompressionCcittT6; break;
          case 5: compression_ = kCompressionLzw; break;
          case 32773: compression_ = kCompressionPackBits; break;
          default: return Fail("compression method not supported .");
        }
        break;
      case 262:
        if (v >= 4) return Fail("multi_image not supported .");
        // Held in a local until the whole directory is read, since it is judged together with the
        // sample count.
        storedPhotometric = v;
        break;
      case 266: fillOrder_ = v; break;
      case 273: offsets_ = e; hasOffsets_ = true; break;
      case 279: byteCounts_ = e; hasByteCounts_ = true; break;
      case 274:
        if (v > 4) return Fail("Orientation Value not supported .");
        // A stored 0 is taken as 1, the normal orientation. Values 5 to 8, which swap rows and
        // columns, were refused above, so the picture's width and height never have to change
        // places.
        orientation_ = v ? v : 1;
        break;
      case 277: samples = v; break;
      case 278: rowsPerStrip_ = v; break;
      case 282: xResOffset_ = e.value; hasXRes_ = true; break;
      case 283: yResOffset_ = e.value; hasYRes_ = true; break;
      case 284: planar_ = v; break;
      case 292:
        // Bit 0 is kept for DecodeStrip, where it selects two-dimensional T.4 coding. Bit 1
        // announces uncompressed mode, which is refused here.
        t4Options_ = v;
        if (v & 2) return Fail("uncompressed mode not support .");
        break;
      case 293:
        if (v & 2) return Fail("uncompressed mode not support .");
        break;
      case 296: resolutionUnit_ = int32_t(v); break;
      case 317:
        if (v != 1 && v != 2) return Fail("Differencing mode not supported.");
        predictor_ = v;
        break;
      case 320: colorMap_ = e; hasColorMap_ = true; break;
      case 322: tileWidth_ = v; tiled_ = true; break;
      case 323: tileLength_ = v; tiled_ = true; break;
      case 324: offsets_ = e; hasOffsets_ = true; tiled_ = true; break;
      case 325: byteCounts_ = e; hasByteCounts_ = true; tiled_ = true; break;
      default: break;  // 254 NewSubfileType and the rest are of no use here
    }
  }
  photometric_ = storedPhotometric;
  // RGB needs exactly three samples and the other kinds exactly one, so a picture with an added
  // alpha sample is refused.
  if ((photometric_ == kPhotometricRgb && samples != 3) || (photometric_ != kPhotometricRgb && samples != 1))
    return Fail("extra samples not support .");
  samplesPerPixel_ = samples;

  if (hasXRes_ && !ReadRational(xResOffset_, xResolutionNumerator_, xResolutionDenominator_)) return false;
  if (hasYRes_ && !ReadRational(yResOffset_, yResolutionNumerator_, yResolutionDenominator_)) return false;

  if (width_ == 0 || height_ == 0 || width_ > kMaxImageWidth || height_ > kMaxImageHeight)
    return Fail("not valid tiff file .");
  if (bitsPerSample_ == 0 || bitsPerSample_ > 16) return Fail("BitsPerPixel not supported.");
  bitsPerPixel_ = bitsPerSample_ * samplesPerPixel_;
  if (tiled_) {
    if (tileWidth_ == 0 || tileLength_ == 0 || tileWidth_ > kMaxImageWidth || tileLength_ > kMaxImageHeight)
      return Fail("not valid tiff file .");
    // For tiled pictures strips_ holds the number of tiles, partial ones included. A 1000 by 600
    // picture in 256 by 256 tiles has 4 across and 3 down, so 12.
    strips_ = ((width_ + tileWidth_ - 1) / tileWidth_) * ((height_ + tileLength_ - 1) / tileLength_);
  } else {
    // Zero or an oversized value means a single strip, and the change also protects the division
    // below. A height of 100 with 32 rows per strip gives 4 strips, the last with 4 rows.
    if (rowsPerStrip_ == 0 || rowsPerStrip_ > height_) rowsPerStrip_ = height_;
    strips_ = (height_ + rowsPerStrip_ - 1) / rowsPerStrip_;
  }

  if (photometric_ == kPhotometricPalette) {
    if (bitsPerPixel_ > 8) return Fail("BitsPerPixel not supported.");
    // The palette has one RGB triple for each possible pixel value: 4 bits give 16 entries and 48
    // bytes.
    const uint32_t entriesInMap = 1u << bitsPerPixel_;
    palette_.assign(size_t(3) * entriesInMap, 0);
    if (hasColorMap_) {
      // The map is 16-bit shorts, all reds first, then all greens, then all blues. With 16
      // entries, the green of entry 5 is short number 21. Even the smallest map takes 12 bytes, so
      // the value field is an offset and not inline data. Only the high byte of each short is
      // kept.
      const uint8_t* map = Bytes(colorMap_.value, size_t(6) * entriesInMap);
      if (!map) return Fail("error reading file .");
      for (uint32_t i = 0; i < entriesInMap; ++i) {
        for (uint32_t c = 0; c < 3; ++c) palette_[3 * i + c] = uint8_t(U16(map + 2 * (c * entriesInMap + i)) >> 8);
      }
    }
  }

  // DecodeStrip reverses bits only for uncompressed and fax data, so a reversed fill order with
  // any other coding has to be stopped here.
  if (fillOrder_ == 2) {
    bool faxOrPlain = compression_ == kCompressionNone || compression_ == kCompressionCcittT6 ||
                      compression_ == kCompressionCcittHuffman || compression_ == kCompressionCcittT4;
    if (bitsPerPixel_ != 1 || photometric_ > kPhotometricBlackIsZero || !faxOrPlain)
      return Fail("FillOrder error .");
  }
  // DecodeStrip undoes the differencing only in its LZW branch; with another coding the pixels
  // would stay as differences.
  if (predictor_ == 2 && (bitsPerSample_ > 8 || compression_ != kCompressionLzw))
    return Fail("Difference not supported.");
  return true;
}

// Decodes one strip or tile of `rows` rows of `columns` pixels into out.
bool TiffFileReader::DecodeStrip(const uint8_t* in, size_t inSize, uint8_t* out, size_t rowBytes,
                                 uint32_t rows, uint32_t columns) {
  // rowBytes is the row stride in out. For uncompressed data it must also be the length of a
  // stored row, because the whole strip is copied in one go.
  const size_t outSize = rowBytes * rows;
  const bool bilevel = bitsPerPixel_ == 1;
  switch (compression_) {
    case kCompressionNone:
      // Missing raw data is an error and is not padded. Extra input is ignored.
      if (inSize < outSize) return Fail("inbytes error .");
      std::memcpy(out, in, outSize);
      if (fillOrder_ == 2) ReverseBits(out, outSize);
      return true;
    case kCompressionLzw: {
      CodecResult r = DecodeTiffLzw(in, inSize, out, outSize);
      if (r == CodecResult::kBadData) return Fail("Error decode LZW data.");
      if (r == CodecResult::kOutOfData) return Fail("Error reading file.");
      // Differences run along a row and start afresh on the next one, so this needs the true row
      // length and the column count of this strip or tile.
      if (predictor_ == 2 && !UndoHorizontalPredictor(out, rowBytes, rows, columns, bitsPerPixel_))
        return Fail("BitsPerPixel not supported.");
      return true;
    }
    case kCompressionPackBits:
      if (DecodePackBits(in, inSize, out, outSize) != CodecResult::kOk) return Fail("error reading file .");
      return true;
    case kCompressionCcittHuffman:
    case kCompressionCcittT4:
    case kCompressionCcittT6: {
      if (!bilevel) return Fail("compression method not supported .");
      std::vector<uint8_t> reversed;
      // Fax codes are read bit by bit, so the order must be put right before decoding, unlike raw
      // pixels, which can be turned afterwards. The input is read-only, hence the copy, which has
      // to live until DecodeFax returns because `in` points into it.
      if (fillOrder_ == 2) {
        reversed.assign(in, in + inSize);
        ReverseBits(reversed.data(), inSize);
        in = reversed.data();
      }
      FaxCoding coding = compression_ == kCompressionCcittHuffman ? FaxCoding::kModifiedHuffman
                         : compression_ == kCompressionCcittT6    ? FaxCoding::kT6
                         : (t4Options_ & 1)                       ? FaxCoding::kT4TwoDimensional
                                                                  : FaxCoding::kT4;
      FaxResult r = DecodeFax(coding, in, inSize, out, rowBytes, rows, columns);
      if (r != FaxResult::kOk) {
        if (compression_ == kCompressionCcittT6)
          return Fail(r == FaxResult::kOutOfData ? "input data for G4_DeCom not correct ."
                                                 : "error decompressing image .");
        if (compression_ == kCompressionCcittT4)
          return Fail(r == FaxResult::kOutOfData ? "input data for G3_DeCom not correct ." : "error decode data .");
        return Fail("error decompressing image .");
      }
      // Runs coded as black are 1 bits whatever the photometric code says;
      // a black-is-zero picture is turned round later, with every other one.
      return true;
    }
    default:
      return Fail("compression method not supported .");
  }
}

// Checks that the coding suits the kind of picture, allocates the block, decodes each strip or
// tile into it, appends the palette and finally applies the orientation. Failure at any strip
// returns null and gives up the rows already decoded.
ImageBlockHandle TiffFileReader::ReadImage() {
  if (!ReadAllowed() || !CheckPictureSize()) return nullptr;
  // Which codings each kind of picture may use.
  const uint32_t c = compression_;
  const bool byteCoding = c == kCompressionNone || c == kCompressionPackBits || c == kCompressionLzw;
  // One-bit black and white pictures skip this test and may use any coding, fax included. Anything
  // else is limited to the byte-oriented codings.
  if (bitsPerPixel_ > 1 || photometric_ > kPhotometricBlackIsZero) {
    if (photometric_ == kPhotometricRgb) {
      if (planar_ == 2) return Fail("planar not support ."), nullptr;
      if (!byteCoding) return Fail("compression method not fit ."), nullptr;
    } else if (photometric_ == kPhotometricPalette) {
      if (!byteCoding) return Fail("compression method not supported."), nullptr;
    } else if (!byteCoding) {
      return Fail("Compression method not supported."), nullptr;
    }
  }
  const bool withPalette = photometric_ == kPhotometricPalette;
  ImageBlockHandle block = AllocateBlock(withPalette ? size_t(1) << bitsPerPixel_ : 0);
  if (!block) return nullptr;
  const size_t rowBytes = RowBytes();
  uint8_t* pixels = block->pixels();

  if (!hasOffsets_) return Fail("file seek error ."), nullptr;
  // Finds the stored bytes of one strip or tile. The pointer goes straight into the reader's data
  // and is not a copy, so it must not be written through.
  auto stripData = [&](uint32_t index, const uint8_t*& data, size_t& size) -> bool {
    uint32_t offset = 0, count = 0;
    if (!ReadArray(offsets_, index, offset)) return Fail("file seek error .");
    if (offset > Length()) return Fail("file seek error .");
    if (hasByteCounts_) {
      if (!ReadArray(byteCounts_, index, count)) return Fail("file seek error .");
    } else {
      // Without byte counts the strip is given everything up to the end of the file, and the
      // decoder stops when its output is full.
      count = uint32_t(std::min<size_t>(Length() - offset, 0xFFFFFFFFu));
    }
    size = std::min<size_t>(count, Length() - offset);  // a cut file gives what it has
    data = Data() + offset;
    return true;
  };

  if (!tiled_) {
    for (uint32_t s = 0; s < strips_; ++s) {
      const uint32_t firstRow = s * rowsPerStrip_;
      // The last strip may be short: with a height of 100 and 32 rows per strip, strip 3 starts at
      // row 96 and has 4 rows. Decoding 32 would run past the pixels.
      const uint32_t rows = std::min(rowsPerStrip_, height_ - firstRow);
      const uint8_t* data = nullptr;
      size_t size = 0;
      if (!stripData(s, data, size)) return nullptr;
      if (!DecodeStrip(data, size, pixels + rowBytes * firstRow, rowBytes, rows, width_)) return nullptr;
    }
  } else {
    const size_t tileRowBytes = (size_t(tileWidth_) * bitsPerPixel_ + 7) / 8;
    std::vector<uint8_t> tile;
    try {
      // The size is tested before the vector grows, and throwing here shares the handler for a
      // real allocation failure.
      if (tileRowBytes * tileLength_ > MaxImageBlockBytes()) throw std::bad_alloc();
      tile.resize(tileRowBytes * tileLength_);
    } catch (const std::bad_alloc&) {
      return Fail("error allocating memory ."), nullptr;
    }
    const uint32_t across = (width_ + tileWidth_ - 1) / tileWidth_;
    for (uint32_t t = 0; t < strips_; ++t) {
      const uint32_t x0 = (t % across) * tileWidth_, y0 = (t / across) * tileLength_;
      const uint8_t* data = nullptr;
      size_t size = 0;
      if (!stripData(t, data, size)) return nullptr;
      // One buffer serves all tiles, so it is cleared to keep pixels of the previous tile from
      // showing through.
      std::fill(tile.begin(), tile.end(), 0);
      if (!DecodeStrip(data, size, tile.data(), tileRowBytes, tileLength_, tileWidth_)) return nullptr;
      // Tiles at the right and bottom edges are stored at full size with padding. The whole tile
      // is decoded, but only the part inside the picture is copied.
      const uint32_t rows = std::min(tileLength_, height_ - y0);
      const uint32_t columns = std::min(tileWidth_, width_ - x0);
      const size_t firstBit = size_t(x0) * bitsPerPixel_, bits = size_t(columns) * bitsPerPixel_;
      for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* dst = pixels + rowBytes * (y0 + y);
        const uint8_t* src = tile.data() + tileRowBytes * y;
        // Whole bytes can be copied only if the tile starts on a byte boundary and the copied
        // width ends on one. A 10-pixel-wide bilevel picture in a 16-pixel tile has 10 bits to
        // copy and takes the slow way.
        if ((firstBit & 7) == 0 && (bits & 7) == 0) {
          std::memcpy(dst + firstBit / 8, src, bits / 8);
        } else {
          // This loop only sets bits and never clears them, so it counts on the destination bits
          // being zero beforehand.
          for (size_t b = 0; b < bits; ++b) {
            size_t d = firstBit + b;
            if ((src[b >> 3] >> (7 - (b & 7))) & 1) dst[d >> 3] |= uint8_t(0x80 >> (d & 7));
          }
        }
      }
    }
  }

  // The palette goes directly after the last pixel row, in the room asked for in AllocateBlock.
  if (withPalette) std::memcpy(pixels + rowBytes * height_, palette_.data(), palette_.size());
  ApplyOrientation(*block);
  return block;
}

// Orientation 2 mirrors every row, 3 mirrors every row and turns the row
// order round, 4 turns the row order round. Mirroring works on pixels, so
// pictures of any depth and width come out right.
void TiffFileReader::ApplyOrientation(ImageBlock& block) {
  if (orientation_ < 2 || orientation_ > 4) return;
  const size_t rowBytes = RowBytes();
  uint8_t* pixels = block.pixels();
  if (orientation_ == 2 || orientation_ == 3) {
    const uint32_t bpp = bitsPerPixel_;
    std::vector<uint8_t> copy(rowBytes);
    for (uint32_t y = 0; y < height_; ++y) {
      uint8_t* row = pixels + rowBytes * y;
      if (bpp % 8 == 0) {
        const size_t px = bpp / 8;
        // ParsePageHeader refuses a zero width, so width_ - 1 can't wrap. Pixels are swapped
        // whole, with their bytes in the same order; otherwise red and blue would change places.
        for (uint32_t l = 0, r = width_ - 1; l < r; ++l, --r)
          for (size_t k = 0; k < px; ++k) std::swap(row[l * px + k], row[r * px + k]);
      } else {
        // Pixels narrower than a byte are rebuilt from a copy. The row is zeroed first because the
        // loop only sets bits, which also leaves the padding at the row's end zero.
        std::memcpy(copy.data(), row, rowBytes);
        std::memset(row, 0, rowBytes);
        for (uint32_t x = 0; x < width_; ++x) {
          for (uint32_t b = 0; b < bpp; ++b) {
            // In a row of 10 one-bit pixels, x = 0 takes bit 9 of the copy. The bits inside a
            // pixel keep their order through b.
            size_t from = size_t(width_ - 1 - x) * bpp + b, to = size_t(x) * bpp + b;
            if ((copy[from >> 3] >> (7 - (from & 7))) & 1) row[to >> 3] |= uint8_t(0x80 >> (to & 7));
          }
        }
      }
    }
  }
  if (orientation_ == 3 || orientation_ == 4) {
    std::vector<uint8_t> tmp(rowBytes);
    // Rows are exchanged from the outside inwards, and the middle row of an odd height stays put.
    // Only height_ rows are touched, so a palette stored after them is not moved.
    for (uint32_t top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
      std::memcpy(tmp.data(), pixels + rowBytes * top, rowBytes);
      std::memcpy(pixels + rowBytes * top, pixels + rowBytes * bottom, rowBytes);
      std::memcpy(pixels + rowBytes * bottom, tmp.data(), rowBytes);
    }
  }
}

}  // namespace kova::imaging
