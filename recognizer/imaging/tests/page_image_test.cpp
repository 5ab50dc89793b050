/*
 * Checks how a picture file becomes a PageImage: which reader the file name selects, how sizes and
 * row pointers are filled in, how resolution is converted to dots per inch, and that one-bit pages
 * end up with 1 for ink. Pictures are generated in memory, written to a temporary directory and
 * loaded through LoadPageImage. The unit conversion is also tested directly on hand-made block
 * headers, since encoded files would not reach its odd values.
 */
#include <gtest/gtest.h>

#include "page_image.h"
#include "page_preparation.h"
#include "test_pictures.h"

namespace kova::imaging::testing {
namespace {

// The palette is a plain grey ramp, index 128 giving 0x808080, so the stored index equals the grey
// value. The default 3780 pixels per metre is 96 dots per inch.
Bytes GreyBmp(int32_t w, int32_t h, uint8_t value, int32_t pixelsPerMetre = 3780) {
  Raster r;
  r.width = uint32_t(w);
  r.height = uint32_t(h);
  r.bitsPerPixel = 8;
  r.rows.assign(r.RowBytes() * r.height, value);
  BmpSpec s;
  s.width = w;
  s.height = h;
  s.bitCount = 8;
  s.xPixelsPerMetre = s.yPixelsPerMetre = pixelsPerMetre;
  for (uint32_t i = 0; i < 256; ++i) s.palette.push_back(i * 0x010101u);
  s.pixelData = BmpPixelData(r);
  return MakeBmp(s);
}

TEST(LoadPageImage, ChoosesTheReaderByTheLastThreeCharacters) {
  TempDir dir;
  Bytes bmp = GreyBmp(10, 4, 128);
  Bytes jpg = MakeJpeg(16, 8, 1);
  Bytes broken = bmp;
  broken[0] = 'X';
  struct Case {
    const char* name;
    const Bytes* content;
    int result;
  } cases[] = {
      {"PAGE.BMP", &bmp, kPageOk},         {"page.bmp", &bmp, kPageOk},
      {"page.jpg", &jpg, kPageOk},         {"page.jpeg", &jpg, kPageNotLoaded},  // ends in "peg"
      {"page.png", &bmp, kPageNotLoaded},  {"bm", &bmp, kPageNotLoaded},
      {"broken.bmp", &broken, kPageNoPixels},
  };
  // The two failures differ: kPageNotLoaded means the ending selected no reader, as for "bm",
  // which is shorter than three characters; kPageNoPixels means a reader was selected but gave no
  // picture, as for the damaged signature.
  for (const Case& c : cases) {
    PageImage page;
    EXPECT_EQ(LoadPageImage(page, dir.Write(c.name, *c.content)), c.result) << c.name;
    EXPECT_EQ(page.IsEmpty(), c.result != kPageOk) << c.name;
  }
  PageImage page;
  EXPECT_EQ(LoadPageImage(page, (dir.path() / "missing.bmp").string()), kPageNoPixels);
}

TEST(LoadPageImage, FillsSizesRowsAndPath) {
  TempDir dir;
  const std::string path = dir.Write("p.bmp", GreyBmp(10, 4, 77));
  PageImage page;
  ASSERT_EQ(LoadPageImage(page, path), kPageOk);
  EXPECT_EQ(page.width, 10);
  EXPECT_EQ(page.height, 4);
  EXPECT_EQ(page.bitsPerPixel, 8);
  // Rows in memory are not padded: 10 bytes here, where the BMP file itself rounds the row up to
  // 12.
  EXPECT_EQ(page.bytesPerLine, 10);
  EXPECT_EQ(page.stride, 10);
  EXPECT_EQ(page.filePath, path);
  ASSERT_EQ(page.rows.size(), 4u);
  // Pixels begin 80 bytes into the block and rows point into it without a copy, so page.block must
  // outlive their use. Row 3 lies 3 × 10 = 30 bytes further, which also shows that the bottom-up
  // file was turned top-down.
  EXPECT_EQ(page.Row(0), page.block->data() + 80);
  EXPECT_EQ(page.Row(3), page.block->data() + 80 + 30);
  EXPECT_EQ(page.Row(2)[9], 77);
}

// MakeTiff writes 200 across and 100 down, so swapped axes would show. The JPEG value of 300 per
// metre is 300 × 0.0254 = 7.62, cut to 7.
TEST(LoadPageImage, ResolutionOfEachFormat) {
  TempDir dir;
  struct Case {
    const char* name;
    Bytes content;
    int32_t x, y;
  } cases[] = {
      {"a.jpg", MakeJpeg(8, 8, 3), 7, 7},          // 300 dots per metre
      {"b.gif", MakeGif(MakeRaster(4, 4, 8), {}), 300, 300},
      {"c.bmp", GreyBmp(4, 4, 1, 11811), 299, 299},  // 11811 × 0.0254 = 299.99
      {"d.bmp", GreyBmp(4, 4, 1, 0), 300, 300},
      {"e.tif", MakeTiff(MakeRaster(8, 2, 1), {}), 200, 100},
  };
  for (const Case& c : cases) {
    PageImage page;
    ASSERT_EQ(LoadPageImage(page, dir.Write(c.name, c.content)), kPageOk) << c.name;
    EXPECT_EQ(page.xResolution, c.x) << c.name;
    EXPECT_EQ(page.yResolution, c.y) << c.name;
  }
}

// In these rows units 2 and 3 divide, so 600/2 gives 300, and fall back to 300 when the
// denominator is 0. Units 4, 5 and 6 take the numerator alone: 72/9 gives 72, and 3780 per metre
// gives 96. Units 1 and -1 give 300 whatever the numbers, and a value beyond int32_t is held at
// 2147483647.
TEST(ResolutionFromBlock, UnitsAndDegenerateRationals) {
  struct Case {
    int32_t unit;
    uint32_t xn, xd, yn, yd;
    int32_t x, y;
  } cases[] = {
      {2, 600, 2, 150, 1, 300, 150},  {3, 118, 1, 236, 2, 299, 299},  // 118 × 2.54 = 299.7
      {4, 72, 9, 96, 9, 72, 96},      {6, 50, 0, 60, 0, 50, 60},
      {5, 3780, 0, 0, 0, 96, 300},    {1, 72, 1, 72, 1, 300, 300},
      {-1, 0, 0, 0, 0, 300, 300},     {2, 300, 0, 0, 0, 300, 300},  // zero denominators, zero value
      {3, 1, 0, 100, 1, 300, 254},    {2, 0xFFFFFFFF, 1, 1, 1, 2147483647, 1},
  };
  for (const Case& c : cases) {
    ImageBlockHeader h{};
    h.resolutionUnit = c.unit;
    h.xResolutionNumerator = c.xn;
    h.xResolutionDenominator = c.xd;
    h.yResolutionNumerator = c.yn;
    h.yResolutionDenominator = c.yd;
    int32_t x = 0, y = 0;
    ResolutionFromBlock(h, x, y);
    EXPECT_EQ(x, c.x) << "unit " << c.unit << " " << c.xn << "/" << c.xd;
    EXPECT_EQ(y, c.y) << "unit " << c.unit << " " << c.yn << "/" << c.yd;
  }
}

TEST(LoadPageImage, OneBitPagesAlwaysUseOneForInk) {
  TempDir dir;
  Raster ink = MakeRaster(21, 5, 1, 4);  // 1 = ink
  Raster inverted = ink;
  // This flips the three padding bits of each row as well; the comparison below stops at pixel 20
  // and does not see them.
  for (uint8_t& b : inverted.rows) b = uint8_t(~b);
  struct Case {
    const char* name;
    Bytes content;
  } cases[] = {
      {"white-is-zero.tif", MakeTiff(ink, {.photometric = PHOTOMETRIC_MINISWHITE})},
      {"black-is-zero.tif", MakeTiff(inverted, {.photometric = PHOTOMETRIC_MINISBLACK})},
      {"black-is-zero-g4.tif",
       MakeTiff(inverted, {.compression = COMPRESSION_CCITTFAX4, .photometric = PHOTOMETRIC_MINISBLACK})},
      {"white-black.bmp", MakeBmp({.width = 21, .height = 5, .bitCount = 1, .palette = {0xFFFFFF, 0},
                                   .pixelData = BmpPixelData(ink)})},
      {"black-white.bmp", MakeBmp({.width = 21, .height = 5, .bitCount = 1, .palette = {0, 0xFFFFFF},
                                   .pixelData = BmpPixelData(inverted)})},
  };
  for (const Case& c : cases) {
    PageImage page;
    ASSERT_EQ(LoadPageImage(page, dir.Write(c.name, c.content)), kPageOk) << c.name;
    // A row of 21 one-bit pixels takes 3 bytes, and the leftmost pixel is the highest bit: x = 10
    // is bit 5 of byte 1.
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 21; ++x)
        ASSERT_EQ((page.Row(y)[x / 8] >> (7 - x % 8)) & 1, (ink.rows[size_t(y) * 3 + size_t(x / 8)] >> (7 - x % 8)) & 1)
            << c.name << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace kova::imaging::testing
