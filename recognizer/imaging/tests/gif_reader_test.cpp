/*
 * Checks GifFileReader in two ways. Files from MakeGif are decoded by giflib as well, and the
 * indexes and palettes must match across depths, interlacing and local tables. Files put together
 * by HandMadeGif and With cover what needs exact bytes: 1-bit palettes, extensions, a second image
 * and broken data. Either way the reader works on bytes in memory, so the file vector must outlive
 * it.
 */
#include <gtest/gtest.h>

#include "picture_look.h"
#include "readers.h"
#include "test_pictures.h"

namespace kova::imaging::testing {
namespace {

// Palette indexes of colourBits bits, one byte each (giflib's layout).
Raster Indexes(uint32_t w, uint32_t h, int colourBits, uint32_t seed) {
  Raster r = MakeRaster(w, h, 8, seed);
  // Keeps each index inside the palette: at 3 bits the mask is 7, so 0xAB becomes 3.
  for (uint8_t& v : r.rows) v = uint8_t(v & ((1u << colourBits) - 1));
  return r;
}

TEST(GifReader, AgreesWithGiflibOnIndexesAndPalette) {
  struct Case {
    int bits;
    bool interlaced, local;
    uint32_t w, h;
  } cases[] = {
      {8, false, false, 61, 37}, {8, true, false, 61, 37},  {8, true, true, 17, 3},
      {4, false, true, 33, 20},  {2, true, false, 9, 9},    {3, false, false, 21, 5},  // 3 bits straddle bytes
      {7, true, false, 40, 11},  {1, false, false, 13, 4},  {8, false, false, 300, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, interlaced " << c.interlaced << ", local " << c.local);
    Raster indexes = Indexes(c.w, c.h, c.bits, uint32_t(c.w + c.bits));
    Bytes file = MakeGif(indexes, {c.bits, c.interlaced, c.local});
    ASSERT_FALSE(file.empty());
    Raster reference;
    Bytes palette;
    std::string why;
    ASSERT_TRUE(GiflibDecode(file, reference, palette, why)) << why;

    GifFileReader reader(file.data(), file.size());
    ImageBlockHandle block = reader.ReadImage();
    ASSERT_TRUE(block) << reader.errorText();
    EXPECT_EQ(reader.bitsPerPixel(), uint32_t(c.bits));
    EXPECT_EQ(reader.interlaced(), c.interlaced);
    // The reader packs its pixels, unlike giflib: 21 pixels of 3 bits are 63 bits, or 8 bytes.
    const size_t rowBytes = (size_t(c.w) * c.bits + 7) / 8;
    size_t wrong = 0;
    // Mismatches are counted first, so a bad picture gives one failure instead of up to 60000.
    for (uint32_t y = 0; y < c.h; ++y)
      for (uint32_t x = 0; x < c.w; ++x)
        wrong += PixelValue(block->pixels() + rowBytes * y, x, uint32_t(c.bits)) != reference.rows[size_t(y) * c.w + x];
    EXPECT_EQ(wrong, 0u);
    if (c.bits > 1) {
      ASSERT_EQ(block->size(), kImageBlockHeaderSize + rowBytes * c.h + palette.size());
      // size() includes the block header but pixels() starts after it, hence the subtraction to
      // find the end.
      EXPECT_EQ(Bytes(block->pixels() + rowBytes * c.h, block->pixels() + block->size() - kImageBlockHeaderSize),
                palette);
    } else {
      EXPECT_EQ(block->size(), kImageBlockHeaderSize + rowBytes * c.h);
    }
    EXPECT_EQ(block->header().resolutionUnit, -1);
    // Shifting out the low ten bits leaves only the compression code.
    EXPECT_EQ(reader.GetFormatWord() >> 10, uint32_t(kCompressionLzw));
  }
}

// A GIF put together byte by byte: header with a 2-entry global table, then
// the given blocks.
Bytes HandMadeGif(const Bytes& blocks, Bytes table = {0, 0, 0, 255, 255, 255}, uint8_t packed = 0x80) {
  // After the signature come width 4 and height 2, low byte first, then the packed flags,
  // background index and aspect ratio. Bit 7 of packed announces a global table, and its low three
  // bits at 0 mean 2 entries, the 6 bytes of the default.
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, packed, 0, 0};
  if (packed & 0x80) b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), blocks.begin(), blocks.end());
  return b;
}

// Image separator, left 0, top 0, width 4, height 2, then flags of 0: not interlaced and no local
// table.
const Bytes kDescriptor = {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0};

Bytes With(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(GifReader, OneBitPicturesTakeTheirPhotometricFromThePalette) {
  Bytes data = With(kDescriptor, {2, 2, 0x4C, 0x01, 0, 0x3B});  // clear, then end
  struct Case {
    Bytes table;
    uint32_t photometric;
  } cases[] = {
      {{0, 0, 0, 255, 255, 255}, kPhotometricBlackIsZero},
      {{255, 255, 255, 0, 0, 0}, kPhotometricWhiteIsZero},
      {{0, 0, 255, 255, 0, 0}, kPhotometricBlackIsZero},  // red is brighter than blue
  };
  for (const Case& c : cases) {
    Bytes file = HandMadeGif(data, c.table);
    GifFileReader reader(file.data(), file.size());
    // Nothing is decoded here; the palette alone must settle the photometric.
    EXPECT_EQ(reader.photometric(), c.photometric);
    EXPECT_EQ(reader.bitsPerPixel(), 1u);
  }
}

TEST(GifReader, SkipsExtensionsAndReadsOnlyTheFirstImage) {
  // Codes of 3 bits: clear (4), 1, 1, 1, 1, 0, 0, 0, 0, end (5).
  auto image = [](uint8_t v) {
    // GIF's smallest code size is 2 even for 1-bit pictures, which puts clear at 4, end at 5 and
    // the first free code at 6.
    uint32_t codes[] = {4, v, v, v, v, 0, 0, 0, 0, 5};
    Bytes packed;
    uint32_t acc = 0, bits = 0, size = 3;
    uint32_t next = 6;
    bool first = true;  // the first code after a clear adds no string
    for (uint32_t c : codes) {
      // Codes are packed from the low bit up: clear and then 1 give 4 | 1 << 3 = 0x0C.
      acc |= c << bits;
      bits += size;
      while (bits >= 8) {
        packed.push_back(uint8_t(acc));
        acc >>= 8;
        bits -= 8;
      }
      if (c == 4 || c == 5) continue;
      if (first) {
        first = false;
        continue;
      }
      // The third pixel code brings next to 8, so later codes take 4 bits. That makes 4 * 3 + 6 *
      // 4 = 36 bits, and the last 4 are flushed after the loop as a fifth byte.
      if (++next == 8) size = 4;
    }
    if (bits) packed.push_back(uint8_t(acc));
    // Code size, then the length of the only sub-block; the zero pushed below ends the data.
    Bytes b = With(kDescriptor, {2, uint8_t(packed.size())});
    b = With(b, packed);
    b.push_back(0);
    return b;
  };
  // A graphic control extension with 4 data bytes and a comment holding "hi", each closed by a
  // zero length.
  Bytes extension = {0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x21, 0xFE, 2, 'h', 'i', 0};
  // The second image is all zeros, so reading on into it would wipe out the 0xF0 expected below.
  Bytes file = HandMadeGif(With(With(With(extension, image(1)), image(0)), {0x3B}));
  GifFileReader reader(file.data(), file.size());
  ImageBlockHandle block = reader.ReadImage();
  ASSERT_TRUE(block) << reader.errorText();
  // First image: rows 1111 / 0000 at 1 bit per pixel.
  EXPECT_EQ(block->pixels()[0], 0xF0);
  EXPECT_EQ(block->pixels()[1], 0x00);
}

TEST(GifReader, FailuresGiveTheirTexts) {
  Bytes lzwGarbage = With(kDescriptor, {2, 1, 0x07, 0, 0x3B});       // first code 7 > next free (6)
  Bytes emptySubBlock = With(kDescriptor, {2, 1, 0x0C, 0, 0x3B});     // clear, 1; then a 0-length block
  Bytes codeSize = With(kDescriptor, {9, 1, 0, 0, 0x3B});
  // The sub-block promises 5 bytes but the file ends after one.
  Bytes cut = With(kDescriptor, {2, 5, 0x0C});
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
  } cases[] = {
      {"signature", {'P', 'N', 'G', '8', '9', 'a', 4, 0, 2, 0, 0, 0, 0}, "not GIF file ."},
      {"trailer first", HandMadeGif({0x3B}), "no image in gif file ."},
      {"unknown block", HandMadeGif({0x99}), "bad gif file ."},
      {"blocks run out", HandMadeGif({0x21, 0xF9, 4, 0}), "error reading file ."},
      {"short header", {'G', 'I', 'F', '8'}, "error reading file ."},
      {"code size", HandMadeGif(codeSize), "not valid gif file ."},
      {"code past next", HandMadeGif(lzwGarbage), "error in gif file ."},
      {"empty sub-block", HandMadeGif(emptySubBlock), "error in gif file ."},
      {"cut data", HandMadeGif(cut), "error reading file ."},
  };
  for (const Case& c : cases) {
    GifFileReader reader(c.file.data(), c.file.size());
    // The block must be null whether the header, the block list or the LZW data is at fault.
    EXPECT_FALSE(reader.ReadImage()) << c.name;
    EXPECT_EQ(reader.errorText(), c.text) << c.name;
  }
}

}  // namespace
}  // namespace kova::imaging::testing
