/*
 * Checks TIFF decoding from memory in two ways: files written by libtiff must give the same raw
 * rows that libtiff reads back, and small or patched files must give known pixels or an exact
 * error text. Except for the second-page test, a test builds its bytes, passes them to Read and
 * then examines the returned block and the reader beside it. The tests that patch a finished file
 * write at fixed offsets and count on the little-endian layout that the builders use by default.
 * No state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include "byte_order.h"
#include "readers.h"
#include "test_pictures.h"

namespace kova::imaging::testing {
namespace {

// Hands back the reader as well as the block: after a failed read the handle tests false and the
// reason is in errorText(), and after a good one the tests ask the reader for values such as
// compression() and height(). A reader passed in from an earlier call is replaced.
ImageBlockHandle Read(const Bytes& file, std::unique_ptr<TiffFileReader>& reader) {
  reader = std::make_unique<TiffFileReader>(file.data(), file.size());
  return reader->ReadImage();
}

TEST(TiffReader, AgreesWithLibtiffOnEveryCoding) {
  struct Case {
    const char* name;
    uint32_t bits;
    TiffSpec desc;
    // The default size fits no boundary: 203 one-bit pixels take (203 + 7) / 8 = 26 bytes with 5
    // bits left over, 61 rows in strips of 7 end with a strip of 5, and 64 × 32 tiles need 4
    // across and 2 down, the last ones reaching past the picture. A rounder size would leave row
    // padding and cut edges untested.
    uint32_t width = 203, height = 61;
  };
  const std::vector<uint16_t> colorMap = [] {
    std::vector<uint16_t> m(3 * 256);
    // The cast wraps the sum at 65536, first at i = 34. Entry 0 is 0x1234 and entry 1 is 0x193B,
    // so the palette check further down can tell the high byte from the low one.
    for (size_t i = 0; i < m.size(); ++i) m[i] = uint16_t(i * 257 * 7 + 0x1234);
    return m;
  }();
  // A case with neither rowsPerStrip nor a tile size is one strip, so the 1500 × 700 picture is a
  // single LZW strip that unpacks to 1,050,000 bytes. Fill order 2 and the fax codings appear at 1
  // bit only, and the predictor only with LZW, because FailuresGiveTheirTexts expects other
  // combinations to be refused.
  std::vector<Case> cases = {
      {"none 1 bit", 1, {}},
      {"none 8 bit", 8, {.photometric = PHOTOMETRIC_MINISBLACK}},
      {"none rgb big-endian", 24, {.photometric = PHOTOMETRIC_RGB, .bigEndian = true}},
      {"none 4 bit", 4, {.photometric = PHOTOMETRIC_MINISBLACK}},
      {"none 2 bit", 2, {.photometric = PHOTOMETRIC_MINISWHITE}},
      {"none strips", 8, {.photometric = PHOTOMETRIC_MINISBLACK, .rowsPerStrip = 7}},
      {"none fill order 2", 1, {.fillOrder = FILLORDER_LSB2MSB}},
      {"lzw 1 bit", 1, {.compression = COMPRESSION_LZW}},
      {"lzw 8 bit strips", 8, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_MINISBLACK, .rowsPerStrip = 16}},
      {"lzw big picture", 8, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_MINISBLACK}, 1500, 700},
      {"lzw predictor 8 bit", 8, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_MINISBLACK, .predictor = 2}},
      {"lzw predictor rgb", 24, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_RGB, .predictor = 2, .rowsPerStrip = 9}},
      {"lzw rgb big-endian", 24, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_RGB, .bigEndian = true}},
      {"lzw palette", 8, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_PALETTE, .colorMap = colorMap}},
      {"packbits 1 bit", 1, {.compression = COMPRESSION_PACKBITS, .rowsPerStrip = 10}},
      {"packbits 8 bit", 8, {.compression = COMPRESSION_PACKBITS, .photometric = PHOTOMETRIC_MINISBLACK}},
      {"packbits rgb", 24, {.compression = COMPRESSION_PACKBITS, .photometric = PHOTOMETRIC_RGB}},
      {"modified huffman", 1, {.compression = COMPRESSION_CCITTRLE, .rowsPerStrip = 20}},
      {"modified huffman black is zero", 1, {.compression = COMPRESSION_CCITTRLE, .photometric = PHOTOMETRIC_MINISBLACK}},
      {"g3 1-D", 1, {.compression = COMPRESSION_CCITTFAX3}},
      {"g3 1-D aligned eol", 1, {.compression = COMPRESSION_CCITTFAX3, .group3Options = GROUP3OPT_FILLBITS}},
      {"g3 2-D", 1, {.compression = COMPRESSION_CCITTFAX3, .rowsPerStrip = 25, .group3Options = GROUP3OPT_2DENCODING}},
      {"g3 2-D fill order 2", 1, {.compression = COMPRESSION_CCITTFAX3, .fillOrder = FILLORDER_LSB2MSB, .group3Options = GROUP3OPT_2DENCODING}},
      {"g4", 1, {.compression = COMPRESSION_CCITTFAX4}},
      {"g4 big-endian", 1, {.compression = COMPRESSION_CCITTFAX4, .bigEndian = true}},
      {"g4 black is zero", 1, {.compression = COMPRESSION_CCITTFAX4, .photometric = PHOTOMETRIC_MINISBLACK}},
      {"g4 wide", 1, {.compression = COMPRESSION_CCITTFAX4}, 2550, 90},
      {"g4 tiled", 1, {.compression = COMPRESSION_CCITTFAX4, .tileWidth = 64, .tileLength = 32}},
      {"tiled 8 bit", 8, {.photometric = PHOTOMETRIC_MINISBLACK, .tileWidth = 48, .tileLength = 16}},
      {"tiled lzw rgb", 24, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_RGB, .tileWidth = 32, .tileLength = 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The seed depends on width and depth alone (203 ^ 8 = 195), so cases of equal size and depth
    // share one picture and a difference between them comes from the coding or layout.
    Raster r = MakeRaster(c.width, c.height, c.bits, c.width ^ c.bits);
    Bytes file = MakeTiff(r, c.desc);
    ASSERT_FALSE(file.empty());
    Raster reference;
    // Ends the whole test, not just this case, if the file is no sound reference; otherwise a
    // mistake in writing the file would show up as a wrong row of the reader.
    ASSERT_TRUE(LibTiffRaw(file, reference));
    ASSERT_EQ(reference.rows, r.rows);  // libtiff reads back what it wrote
    std::unique_ptr<TiffFileReader> reader;
    ImageBlockHandle block = Read(file, reader);
    ASSERT_TRUE(block) << reader->errorText();
    Raster ours = BlockRaster(*reader, *block);
    EXPECT_EQ(ours.bitsPerPixel, reference.bitsPerPixel);
    // Counting rows keeps a failure down to one number: decoding that goes astray from row 40 of
    // 61 onwards reports 21.
    size_t wrongRows = 0;
    for (uint32_t y = 0; y < r.height; ++y)
      wrongRows += !std::equal(ours.rows.begin() + ptrdiff_t(r.RowBytes() * y),
                               ours.rows.begin() + ptrdiff_t(r.RowBytes() * (y + 1)),
                               reference.rows.begin() + ptrdiff_t(r.RowBytes() * y));
    EXPECT_EQ(wrongRows, 0u);
    // The rows are compared without inverting anything, so the block has to keep the file's own
    // polarity and report it here.
    EXPECT_EQ(reader->photometric(), c.desc.photometric);
    if (c.desc.photometric == PHOTOMETRIC_PALETTE) {
      const uint8_t* palette = block->pixels() + r.RowBytes() * r.height;
      // The palette follows the pixels directly as 256 interleaved RGB triples of one byte each,
      // while the TIFF map holds all reds, then all greens, then all blues in 16 bits. The size is
      // asserted before the first palette byte is read, so a block without a palette is not read
      // past its end.
      ASSERT_EQ(block->size(), kImageBlockHeaderSize + r.RowBytes() * r.height + 3 * 256);
      for (size_t i : {size_t(0), size_t(1), size_t(200), size_t(255)}) {
        EXPECT_EQ(palette[3 * i], colorMap[i] >> 8);
        EXPECT_EQ(palette[3 * i + 1], colorMap[256 + i] >> 8);
        EXPECT_EQ(palette[3 * i + 2], colorMap[512 + i] >> 8);
      }
    }
  }
}

TEST(TiffReader, CompressionCodesAndResolutionReachTheBlock) {
  struct Case {
    uint16_t tiff;
    uint32_t ours;
  } cases[] = {{COMPRESSION_NONE, kCompressionNone},         {COMPRESSION_CCITTRLE, kCompressionCcittHuffman},
               {COMPRESSION_CCITTFAX3, kCompressionCcittT4}, {COMPRESSION_CCITTFAX4, kCompressionCcittT6},
               {COMPRESSION_LZW, kCompressionLzw},           {COMPRESSION_PACKBITS, kCompressionPackBits}};
  for (const Case& c : cases) {
    // One bit per pixel is the depth that all six codings accept, since the fax ones take nothing
    // deeper.
    Bytes file = MakeTiff(MakeRaster(40, 8, 1), {.compression = c.tiff});
    std::unique_ptr<TiffFileReader> reader;
    ImageBlockHandle block = Read(file, reader);
    ASSERT_TRUE(block) << reader->errorText();
    EXPECT_EQ(reader->compression(), c.ours);
    // The compression code occupies the format word from bit 10 upwards, so the shift drops the
    // fields below it.
    EXPECT_EQ(block->header().formatWord >> 10, c.ours);
    EXPECT_EQ(block->header().resolutionUnit, 2);
    // The two resolutions differ so that swapped axes would fail. Comparing quotients accepts
    // 200/1 as well as 20000/100.
    EXPECT_EQ(block->header().xResolutionNumerator / block->header().xResolutionDenominator, 200u);
    EXPECT_EQ(block->header().yResolutionNumerator / block->header().yResolutionDenominator, 100u);
  }
}

TEST(TiffReader, OrientationTurnsThePictureRound) {
  // 1-bit pictures whose width is no multiple of 8, and an 8-bit one.
  for (uint32_t bits : {1u, 8u}) {
    // At 1 bit, 29 pixels fill 4 bytes with 3 bits of padding. Mirroring by reversing whole bytes
    // would bring that padding to the left edge and shift the picture by 3 pixels, which this
    // width exposes.
    Raster r = MakeRaster(29, 6, bits, 11);
    for (uint16_t orientation : {1, 2, 3, 4}) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, orientation " << orientation);
      Bytes file = MakeTiff(r, {.photometric = PHOTOMETRIC_MINISBLACK, .orientation = orientation});
      std::unique_ptr<TiffFileReader> reader;
      ImageBlockHandle block = Read(file, reader);
      ASSERT_TRUE(block) << reader->errorText();
      // Orientation 2 has its first column on the right, 4 has its first row at the bottom, and 3
      // has both, which is a half turn. The block must hold the picture as it is meant to be seen.
      Raster expected = orientation == 2 ? Mirrored(r)
                        : orientation == 3 ? Flipped(Mirrored(r))
                        : orientation == 4 ? Flipped(r)
                                           : r;
      EXPECT_EQ(BlockRaster(*reader, *block).rows, expected.rows);
    }
  }
}

TEST(TiffReader, BigEndianShortCompressionFourIsGroupFour) {
  // One row of 16 pixels coded in T.6: horizontal mode, white 4, black 8,
  // then vertical 0 to the end of the row.
  //   001 1011 000101 1  + end-of-facsimile padding
  TiffBuilder b(/*bigEndian=*/true);
  // The row above the first one counts as all white, so its next colour change lies at column 16,
  // and vertical 0 after column 12 finishes the row in white.
  Bytes strip = {0x36, 0x2E, 0x00, 0x10, 0x01, 0x00, 0x10, 0x00};
  uint32_t at = b.AddData(strip);
  // BitsPerSample (258) and the photometric tag (262) are left out, so the reader has to fall back
  // on TIFF's default of one bit per pixel.
  b.AddShort(256, 16);
  b.AddShort(257, 1);
  // A SHORT fills the first two bytes of the four-byte value field, here 00 04 00 00. Taken as a
  // LONG it would be 262144 instead of 4.
  b.AddShort(259, 4);
  b.AddLong(273, at);
  b.AddLong(279, uint32_t(strip.size()));
  Bytes file = b.Build();
  std::unique_ptr<TiffFileReader> reader;
  ImageBlockHandle block = Read(file, reader);
  ASSERT_TRUE(block) << reader->errorText();
  EXPECT_EQ(reader->compression(), kCompressionCcittT6);
  // Four white, eight black and four white pixels with set bits for black: 0000 1111 1111 0000.
  EXPECT_EQ(block->pixels()[0], 0x0F);
  EXPECT_EQ(block->pixels()[1], 0xF0);
}

TEST(TiffReader, LzwStripLongerThanItsRowsIsCut) {
  // Written 12 rows tall, then the directory claims 5: the strip's data holds
  // 12 rows of which the picture takes the first 5.
  Raster r = MakeRaster(64, 12, 8, 3);
  Bytes file = MakeTiff(r, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_MINISBLACK});
  // Patch ImageLength (a SHORT or LONG entry) to 5.
  const uint32_t ifd = LoadLe32(file.data() + 4);
  const uint16_t count = LoadLe16(file.data() + ifd);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* e = file.data() + ifd + 2 + 12 * i;
    // An entry is 12 bytes with its value at offset 8, and a little-endian 5 written over all four
    // bytes reads the same as SHORT or LONG. RowsPerStrip (278) is changed along with ImageLength
    // (257) so that both agree on one strip of 5 rows.
    if (LoadLe16(e) == 257 || LoadLe16(e) == 278) Put32(file, size_t(e - file.data()) + 8, 5);
  }
  std::unique_ptr<TiffFileReader> reader;
  ImageBlockHandle block = Read(file, reader);
  ASSERT_TRUE(block) << reader->errorText();
  EXPECT_EQ(reader->height(), 5u);
  EXPECT_EQ(Bytes(block->pixels(), block->pixels() + 64 * 5), Bytes(r.rows.begin(), r.rows.begin() + 64 * 5));
  EXPECT_EQ(block->size(), kImageBlockHeaderSize + 64 * 5);
}

// A 4 × 2, 8-bit uncompressed TIFF with one strip and the given extra entries.
Bytes SmallTiff(const std::vector<TiffEntry>& extra, bool bigEndian = false, Bytes pixels = Bytes(8, 0x55)) {
  TiffBuilder b(bigEndian);
  uint32_t at = b.AddData(pixels);
  b.AddShort(256, 4);
  b.AddShort(257, 2);
  b.AddShort(258, 8);
  b.AddShort(262, 1);
  b.AddLong(273, at);
  b.AddLong(279, uint32_t(pixels.size()));
  // Extra entries come after the basic ones. Several callers repeat a tag set above, such as 258
  // or 262, and rely on the repeated value taking effect.
  for (const TiffEntry& e : extra) b.Add(e.tag, e.type, e.count, e.value);
  return b.Build();
}

TEST(TiffReader, FailuresGiveTheirTexts) {
  Bytes notTiff = SmallTiff({});
  notTiff[0] = 'X';
  Bytes not42 = SmallTiff({});
  // Byte 2 is the low byte of the 42 in a little-endian header.
  not42[2] = 43;
  Bytes farDirectory = SmallTiff({});
  Put32(farDirectory, 4, 1u << 30);
  struct Case {
    const char* name;
    Bytes file;
    const char* text;
  } cases[] = {
      {"byte order", notTiff, "not valid tiff file ."},
      {"not 42", not42, "not valid tiff file . "},
      {"directory past the end", farDirectory, "file seek error ."},
      {"photometric 5", SmallTiff({{262, 3, 1, 5}}), "multi_image not supported ."},
      {"jpeg compression", SmallTiff({{259, 3, 1, 7}}), "compression method not supported ."},
      {"orientation 5", SmallTiff({{274, 3, 1, 5}}), "Orientation Value not supported ."},
      {"two samples", SmallTiff({{277, 3, 1, 2}}), "extra samples not support ."},
      {"rgb with one sample", SmallTiff({{262, 3, 1, 2}}), "extra samples not support ."},
      {"uneven bits per sample", SmallTiff({{258, 3, 2, 0x00040008}}), "multi_bitspersample not supported ."},
      {"t4 uncompressed", SmallTiff({{259, 3, 1, 3}, {292, 4, 1, 2}}), "uncompressed mode not support ."},
      {"t6 uncompressed", SmallTiff({{259, 3, 1, 4}, {293, 4, 1, 2}}), "uncompressed mode not support ."},
      {"predictor 3", SmallTiff({{317, 3, 1, 3}}), "Differencing mode not supported."},
      {"predictor without lzw", SmallTiff({{317, 3, 1, 2}}), "Difference not supported."},
      {"fill order 2 at 8 bits", SmallTiff({{266, 3, 1, 2}}), "FillOrder error ."},
      {"fax coding at 8 bits", SmallTiff({{259, 3, 1, 4}}), "Compression method not supported."},
      {"rgb planar", SmallTiff({{262, 3, 1, 2}, {277, 3, 1, 3}, {284, 3, 1, 2}}), "planar not support ."},
      {"rgb fax", SmallTiff({{262, 3, 1, 2}, {277, 3, 1, 3}, {259, 3, 1, 3}}), "compression method not fit ."},
      {"palette fax", SmallTiff({{262, 3, 1, 3}, {259, 3, 1, 2}}), "compression method not supported."},
      {"short strip", SmallTiff({}, false, Bytes(5, 0)), "inbytes error ."},
      {"lzw garbage", SmallTiff({{259, 3, 1, 5}}, false, {0xFF, 0xFF, 0xFF, 0xFF}), "Error decode LZW data."},
      {"lzw cut", SmallTiff({{259, 3, 1, 5}}, false, {0x80, 0x00}), "Error reading file."},
      {"g4 garbage", SmallTiff({{258, 3, 1, 1}, {259, 3, 1, 4}}, false, {0x00, 0x00, 0x00}),
       "error decompressing image ."},
      {"g4 cut", SmallTiff({{258, 3, 1, 1}, {259, 3, 1, 4}}, false, {0x20}), "input data for G4_DeCom not correct ."},
      {"g3 garbage", SmallTiff({{258, 3, 1, 1}, {259, 3, 1, 3}}, false, {0x00, 0x20, 0x00, 0x00}),
       "error decode data ."},
      {"g3 cut", SmallTiff({{258, 3, 1, 1}, {259, 3, 1, 3}}, false, {0xB0}), "input data for G3_DeCom not correct ."},
  };
  // Two LZW cases traced: FF FF starts with the 9-bit code 511, which no table entry can match
  // yet, so the data is bad; 80 00 starts with 256, the clear code, and leaves 7 bits, too few for
  // another code, so the data has run out.
  for (const Case& c : cases) {
    std::unique_ptr<TiffFileReader> reader;
    EXPECT_FALSE(Read(c.file, reader)) << c.name;
    // Texts are compared to the last character, and the first two cases differ only by a trailing
    // space.
    EXPECT_EQ(reader->errorText(), c.text) << c.name;
  }
}

TEST(TiffReader, StripsPastTheEndOfTheFileFailCleanly) {
  Bytes file = SmallTiff({});
  // Point the strip 1 GiB into the file.
  const uint32_t ifd = LoadLe32(file.data() + 4);
  // The directory itself stays intact, so the failure has to come from fetching the strip, with
  // the same text as a directory past the end.
  for (uint32_t i = 0; i < LoadLe16(file.data() + ifd); ++i)
    if (LoadLe16(file.data() + ifd + 2 + 12 * i) == 273) Put32(file, ifd + 2 + 12 * i + 8, 1u << 30);
  std::unique_ptr<TiffFileReader> reader;
  EXPECT_FALSE(Read(file, reader));
  EXPECT_EQ(reader->errorText(), "file seek error .");
}

TEST(TiffReader, SecondPageIsFoundThroughTheFirstDirectory) {
  Bytes file = SmallTiff({});
  TiffFileReader reader(file.data(), file.size());
  // The file has a single directory, so asking for page 2 must end in a text of its own and not in
  // a seek error.
  EXPECT_FALSE(reader.ParsePageHeader(2));
  EXPECT_EQ(reader.errorText(), "no more image in file .");
}

}  // namespace
}  // namespace kova::imaging::testing
