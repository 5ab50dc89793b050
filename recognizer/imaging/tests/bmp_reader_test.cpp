/*
 * Builds small BMP files in memory and checks what BmpFileReader makes of them: pixel rows, the
 * palette placed after them, header words and error texts. A test usually fills a BmpSpec from a
 * raster or from hand-written bytes, turns it into a file with MakeBmp, and reads it back with
 * ReadImage. The reader gets a pointer to the file's bytes, so the vector holding them must
 * outlive it. The block size limit is the one setting that reaches beyond a single reader, and its
 * test puts it back.
 */
#include <gtest/gtest.h>

#include "readers.h"
#include "test_pictures.h"

namespace kova::imaging::testing {
namespace {

BmpSpec PaletteSpec(const Raster& r, std::vector<uint32_t> palette) {
  BmpSpec s;
  s.width = int32_t(r.width);
  s.height = int32_t(r.height);
  s.bitCount = uint16_t(r.bitsPerPixel);
  s.palette = std::move(palette);
  s.pixelData = BmpPixelData(r);
  return s;
}

TEST(BmpReader, ReadsUncompressedDepthsTopRowFirstWithTheirPalette) {
  // Widths that need row padding in the file and a partial last byte.
  for (uint32_t bits : {1u, 4u, 8u, 24u}) {
    SCOPED_TRACE(bits);
    // 13 pixels take 2, 7, 13 or 39 bytes at 1, 4, 8 or 24 bits, which the file pads to 4, 8, 16
    // or 40. The depth also serves as the seed.
    Raster r = MakeRaster(13, 5, bits, bits);
    std::vector<uint32_t> palette;
    // Entries differ in each channel: entry 2 is 2 * 0x010203 + 0x400000 = 0x420406, which gives
    // the red 0x42, green 4 and blue 6 expected below.
    if (bits <= 8)
      for (uint32_t i = 0; i < (1u << bits); ++i) palette.push_back(0x010203u * i + 0x400000u);
    Bytes file = MakeBmp(PaletteSpec(r, palette));
    BmpFileReader reader(file.data(), file.size());
    ImageBlockHandle block = reader.ReadImage();
    ASSERT_TRUE(block) << reader.errorText();
    EXPECT_EQ(BlockRaster(reader, *block).rows, r.rows);
    EXPECT_EQ(reader.samplesPerPixel(), bits == 24 ? 3u : 1u);
    const size_t rows = r.RowBytes() * r.height;
    // Only these depths append the palette to the rows, as red, green, blue triples. 1-bit and
    // 24-bit blocks end with the last row.
    if (bits == 4 || bits == 8) {
      ASSERT_EQ(block->size(), kImageBlockHeaderSize + rows + 3 * (size_t(1) << bits));
      const uint8_t* p = block->pixels() + rows;
      EXPECT_EQ(p[3 * 2], 0x40 + 2);  // entry 2 red
      EXPECT_EQ(p[3 * 2 + 1], 2 * 2);  // green
      EXPECT_EQ(p[3 * 2 + 2], 3 * 2);  // blue
    } else {
      EXPECT_EQ(block->size(), kImageBlockHeaderSize + rows);
    }
  }
}

// Three different byte values, so that any wrong channel order shows.
TEST(BmpReader, TwentyFourBitPixelsComeAsRedGreenBlue) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.pixelData = {0x30, 0x20, 0x10, 0x00};  // blue, green, red, padding
  Bytes file = MakeBmp(s);
  BmpFileReader reader(file.data(), file.size());
  ImageBlockHandle block = reader.ReadImage();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->pixels()[0], 0x10);
  EXPECT_EQ(block->pixels()[1], 0x20);
  EXPECT_EQ(block->pixels()[2], 0x30);
}

TEST(BmpReader, BlockHeaderCarriesFormatSizeAndPixelsPerMetre) {
  Raster r = MakeRaster(300, 7, 8);
  BmpSpec s = PaletteSpec(r, std::vector<uint32_t>(256, 0));
  s.xPixelsPerMetre = 11811;
  s.yPixelsPerMetre = 5905;
  Bytes file = MakeBmp(s);
  BmpFileReader reader(file.data(), file.size());
  ImageBlockHandle block = reader.ReadImage();
  ASSERT_TRUE(block);
  const ImageBlockHeader& h = block->header();
  EXPECT_EQ(h.tag[0], 'C');
  EXPECT_EQ(h.tag[1], 'L');
  // Width sits in the low 16 bits and height in the high 16.
  EXPECT_EQ(h.sizeWord, 300u | 7u << 16);
  EXPECT_EQ(reader.GetSizeWord(), 300u | 7u << 16);
  // open, extension matches, 8 bits, palette, no compression; samples in bits 0-1.
  const uint32_t format = 1u | 2u | 8u << 2 | 3u << 8 | 1u << 10;
  EXPECT_EQ(reader.GetFormatWord(), format);
  // The block's word swaps the two lowest flags for the sample count: the reader's 3 + 32 + 768 +
  // 1024 = 1827 becomes 1825 with one sample per pixel.
  EXPECT_EQ(h.formatWord, (format & ~3u) | 1u);
  EXPECT_EQ(h.resolutionUnit, 5);
  EXPECT_EQ(h.xResolutionNumerator, 11811u);
  EXPECT_EQ(h.yResolutionNumerator, 5905u);
  EXPECT_EQ(h.xResolutionDenominator, 0u);
}

TEST(BmpReader, LargerInformationHeaderIsSkipped) {
  Raster r = MakeRaster(9, 4, 8, 3);
  BmpSpec s = PaletteSpec(r, std::vector<uint32_t>(256, 0x112233));
  // 84 bytes more than the basic 40-byte header; a reader that assumed 40 would take the palette
  // from the wrong place.
  s.infoHeaderSize = 124;
  Bytes file = MakeBmp(s);
  BmpFileReader reader(file.data(), file.size());
  ImageBlockHandle block = reader.ReadImage();
  ASSERT_TRUE(block) << reader.errorText();
  EXPECT_EQ(BlockRaster(reader, *block).rows, r.rows);
  // The palette starts right after the rows, so this index is the red byte of entry 0.
  EXPECT_EQ(block->pixels()[r.rows.size()], 0x11);  // palette still found after the long header
}

TEST(BmpReader, OneBitPhotometricFollowsTheBrighterEntry) {
  struct Case {
    uint32_t entry0, entry1, photometric;
  } cases[] = {
      {0xFFFFFF, 0x000000, kPhotometricWhiteIsZero},
      {0x000000, 0xFFFFFF, kPhotometricBlackIsZero},
      {0x00FF00, 0xFF0000, kPhotometricWhiteIsZero},  // green is brighter than red
      {0x0000FF, 0xFF0000, kPhotometricBlackIsZero},  // red is brighter than blue
  };
  for (const Case& c : cases) {
    Raster r = MakeRaster(8, 2, 1);
    Bytes file = MakeBmp(PaletteSpec(r, {c.entry0, c.entry1}));
    BmpFileReader reader(file.data(), file.size());
    // ReadImage is not called: the photometric has to be known from the header and palette alone.
    EXPECT_EQ(reader.photometric(), c.photometric) << std::hex << c.entry0 << " " << c.entry1;
    EXPECT_FALSE(reader.HasError());
  }
}

TEST(BmpReader, DecodesRle8FromTheBottomRowUp) {
  BmpSpec s;
  s.width = 6;
  s.height = 4;
  s.bitCount = 8;
  s.compression = 1;
  s.palette.assign(256, 0);
  // Rows are written upwards. The end of line moves to column 0 of the second row from the bottom,
  // and the delta goes from there to column 2 of the third, where the two 9s land. Pixels that no
  // code touches must read 0.
  s.pixelData = {
      3, 7,            // bottom row: 7 7 7
      0, 3, 1, 2, 3, 0,  // absolute run of 3, padded to 4 bytes
      0, 0,            // end of line
      0, 2, 2, 1,      // delta: 2 right, 1 up (skips row 2 from the bottom)
      2, 9,            // row 3 from the bottom, from column 2: 9 9
      0, 1,            // end of bitmap: the top row stays 0
  };
  Bytes file = MakeBmp(s);
  BmpFileReader reader(file.data(), file.size());
  ImageBlockHandle block = reader.ReadImage();
  ASSERT_TRUE(block) << reader.errorText();
  const Bytes expected = {
      0, 0, 0, 0, 0, 0,  // top row
      0, 0, 9, 9, 0, 0,  //
      0, 0, 0, 0, 0, 0,  // skipped by the delta
      7, 7, 7, 1, 2, 3,  // bottom row
  };
  // 24 bytes are 4 rows of 6: rows in the block carry none of the file's padding to four bytes.
  EXPECT_EQ(Bytes(block->pixels(), block->pixels() + 24), expected);
}

TEST(BmpReader, FailuresGiveTheirTexts) {
  // Makes a 4 x 2 picture, 8-bit RLE unless told otherwise, which each case then damages or fills
  // with bad codes.
  auto rle = [](Bytes data, uint16_t bits = 8, uint32_t compression = 1) {
    BmpSpec s;
    s.width = 4;
    s.height = 2;
    s.bitCount = bits;
    s.compression = compression;
    if (bits <= 8) s.palette.assign(size_t(1) << bits, 0);
    s.pixelData = std::move(data);
    return MakeBmp(s);
  };
  Bytes notBmp = rle({0, 1});
  notBmp[0] = 'X';
  Bytes shortHeader = rle({0, 1});
  // Cuts inside the information header, as the two headers together take 14 + 40 = 54 bytes.
  shortHeader.resize(30);
  Bytes bitfields = rle({}, 24, 3);
  Bytes topDown = rle({}, 24, 0);
  // The height is at 22, after the 14-byte file header, the 4-byte header size and the 4-byte
  // width. A negative height means the top row is stored first.
  Put32(topDown, 22, uint32_t(-2));
  Bytes truncatedRows = rle(Bytes(8, 0), 24, 0);  // needs 2 rows of 12 bytes
  Bytes tooWide = rle({}, 24, 0);
  // 70000 is more than the 16 bits that the size word has for a width.
  Put32(tooWide, 18, 70000);
  // With 4 columns and 2 rows, a run of 5 leaves its row and a delta of 3 rows up leaves the
  // picture.
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
  } cases[] = {
      {"signature", notBmp, "not valid BMP file."},
      {"short header", shortHeader, "error reading file ."},
      {"bit fields", bitfields, "error in BMP file ."},
      {"top-down", topDown, "error in BMP file ."},
      {"too wide", tooWide, "error in BMP file ."},
      {"short rows", truncatedRows, "error readine file ."},
      {"run past the row", rle({5, 1, 0, 1}), "error decompress image ."},
      {"absolute past the row", rle({0, 5, 1, 2, 3, 4, 5, 0}), "error decompress image ."},
      {"delta past the top", rle({0, 2, 0, 3}), "error decompress image ."},
      {"rle without end", rle({2, 1}), "error readine file ."},
      {"rle4", rle({0, 1}, 4, 2), "RLE4 compression not supported ."},
      {"rle8 at 4 bits", rle({0, 1}, 4, 1), "error in BMP file ."},
  };
  for (const Case& c : cases) {
    BmpFileReader reader(c.file.data(), c.file.size());
    EXPECT_FALSE(reader.ReadImage()) << c.name;
    EXPECT_TRUE(reader.HasError()) << c.name;
    // Compared whole, spelling and spacing included; the corpus test also looks refusals up by
    // their text.
    EXPECT_EQ(reader.errorText(), c.text) << c.name;
  }
}

TEST(BmpReader, BlockLimitRefusesLargerPictures) {
  BmpSpec s;
  s.width = 100;
  s.height = 100;
  s.bitCount = 24;
  // A row of 100 * 3 = 300 bytes is already a multiple of four, so no padding is needed.
  s.pixelData = Bytes(100 * 300, 0x80);
  const Bytes file = MakeBmp(s);
  SetMaxImageBlockBytes(20000);  // the block needs 30000 bytes of pixels
  BmpFileReader limited(file.data(), file.size());
  EXPECT_FALSE(limited.ReadImage());
  EXPECT_EQ(limited.errorText(), "error allocating memory .");
  // The limit is not tied to a reader, so later tests would inherit it. The checks above are
  // EXPECT, not ASSERT, so a failure there still gets here.
  SetMaxImageBlockBytes(kMaxImageBlockBytes);
  BmpFileReader reader(file.data(), file.size());
  EXPECT_TRUE(reader.ReadImage());
}

}  // namespace
}  // namespace kova::imaging::testing
