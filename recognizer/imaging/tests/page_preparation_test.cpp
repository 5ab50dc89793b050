/*
 * Checks the path from a picture file to the grey and bilevel pages, and each step on it
 * separately: global threshold, inversion of dark pages, clearing, local threshold and the
 * binarisation of a region. Most tests paint a small page by hand, run one step and count or probe
 * black pixels, with expected numbers that can be worked out on paper. The local threshold is
 * instead compared with a slow reference implementation in this file. In bilevel pages a set bit
 * is ink, and regions are given as left, top, right, bottom.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "page_preparation.h"
#include "test_pictures.h"

namespace kova::imaging::testing {
namespace {

// The leftmost pixel is the highest bit of its byte, so x = 10 reads bit 5 of byte 1.
bool Black(const PageImage& p, int32_t x, int32_t y) { return (p.Row(y)[x / 8] >> (7 - x % 8)) & 1; }

// Walks pixels rather than bytes, so padding bits after the last pixel of a row are not counted.
int64_t CountBlack(const PageImage& p) {
  int64_t n = 0;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) n += Black(p, x, y);
  return n;
}

// The page is an output parameter because ASSERT_TRUE may be used only in functions returning
// void.
void MakeGrey(PageImage& p, int32_t w, int32_t h, uint8_t value) {
  ASSERT_TRUE(p.Create(w, h, 8, 300, 300));
  for (int32_t y = 0; y < h; ++y) std::fill(p.Row(y), p.Row(y) + w, value);
}

// Rows start as 0xFF, so an unpainted 1-bit or 24-bit picture is white. The optional paint
// callback changes the raster before it is turned into bottom-up BMP rows.
std::string BmpFile(const TempDir& dir, const std::string& name, uint16_t bits, int32_t w, int32_t h,
                    const std::function<void(Raster&)>& paint = {}) {
  Raster r;
  r.width = uint32_t(w);
  r.height = uint32_t(h);
  r.bitsPerPixel = bits;
  r.rows.assign(r.RowBytes() * r.height, 0xFF);
  if (paint) paint(r);
  BmpSpec s;
  s.width = w;
  s.height = h;
  s.bitCount = bits;
  // A 24-bit file has no palette. With one bit, entry 0 is black and entry 1 white; at 4 and 8
  // bits the entries share one colour, which is enough for tests that look at depth and size.
  if (bits <= 8)
    for (uint32_t i = 0; i < (1u << bits); ++i) s.palette.push_back(bits == 1 ? (i ? 0xFFFFFFu : 0u) : 0x123456u);
  s.pixelData = BmpPixelData(r);
  return dir.Write(name, MakeBmp(s));
}

TEST(PreparePage, DepthsEndInTheirPages) {
  TempDir dir;
  struct Case {
    uint16_t bits;
    int result;
    bool grey, bilevel;
  } cases[] = {
      {1, kPageOk, false, true},
      {8, kPageOk, true, true},
      {24, kPageOk, true, true},
      {4, kPageUnsupportedDepth, false, false},
  };
  // A 1-bit file has no grey page, 8 and 24 bits fill both pages, and an unsupported depth leaves
  // both empty.
  for (const Case& c : cases) {
    RecognitionPages pages;
    EXPECT_EQ(PreparePage(pages, BmpFile(dir, "p" + std::to_string(c.bits) + ".bmp", c.bits, 40, 30)), c.result);
    EXPECT_EQ(!pages.greyPage.IsEmpty(), c.grey) << c.bits;
    EXPECT_EQ(!pages.bilevelPage.IsEmpty(), c.bilevel) << c.bits;
    if (c.bilevel) {
      EXPECT_EQ(pages.bilevelPage.bitsPerPixel, 1);
      EXPECT_EQ(pages.bilevelPage.width, 40);
      EXPECT_EQ(pages.bilevelPage.height, 30);
      // Forty one-bit pixels need 5 bytes; the stride may be larger, so rows have to be reached
      // through Row().
      EXPECT_GE(pages.bilevelPage.stride, 5);
    }
    ReleasePage(pages);
    EXPECT_TRUE(pages.greyPage.IsEmpty());
    EXPECT_TRUE(pages.bilevelPage.IsEmpty());
  }
  RecognitionPages pages;
  // Neither file exists: the loop wrote p8.bmp, not p8.png.
  EXPECT_EQ(PreparePage(pages, (dir.path() / "missing.tif").string()), kPageNotLoaded);
  EXPECT_EQ(PreparePage(pages, (dir.path() / "p8.png").string()), kPageNotLoaded);
}

TEST(PreparePage, ColourBecomesTheDarkestComponentAndTextTurnsBlack) {
  TempDir dir;
  // Light paper (230, 220, 250) with one dark red stroke (200, 40, 90).
  const std::string path = BmpFile(dir, "c.bmp", 24, 60, 40, [](Raster& r) {
    for (uint32_t y = 0; y < r.height; ++y)
      for (uint32_t x = 0; x < r.width; ++x) {
        uint8_t* p = r.rows.data() + r.RowBytes() * y + 3 * x;
        bool stroke = y >= 18 && y < 22 && x >= 10 && x < 50;
        // The raster holds red, green, blue; BmpPixelData swaps them into the file's order.
        p[0] = stroke ? 200 : 230;
        p[1] = stroke ? 40 : 220;
        p[2] = stroke ? 90 : 250;
      }
  });
  RecognitionPages pages;
  ASSERT_EQ(PreparePage(pages, path), kPageOk);
  // The smallest component wins: min(200, 40, 90) = 40 for the stroke and min(230, 220, 250) = 220
  // for the paper. Dark red therefore stays far from the paper, where an average would bring it
  // closer.
  EXPECT_EQ(pages.greyPage.Row(20)[20], 40);
  EXPECT_EQ(pages.greyPage.Row(0)[0], 220);
  EXPECT_EQ(pages.greyPage.xResolution, pages.greyPage.yResolution);
  // The stroke covers rows 18 to 21 and columns 10 to 49, so 4 × 40 = 160 pixels; the two probes
  // below fix its left edge.
  EXPECT_EQ(CountBlack(pages.bilevelPage), 4 * 40);
  EXPECT_TRUE(Black(pages.bilevelPage, 10, 18));
  EXPECT_FALSE(Black(pages.bilevelPage, 9, 18));
}

TEST(BinarizeGlobal, ThresholdIsMeanLessAThirdOfTheSpread) {
  // Sampled part half 0, half 200: mean 100, spread 100, threshold 66.
  PageImage grey;
  MakeGrey(grey, 100, 100, 200);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 50; ++x) grey.Row(y)[x] = 0;
  // 100 - 100/3 = 66.7, cut to 66.
  EXPECT_EQ(GlobalThreshold(grey), 66);
  // Values on either side of the threshold, placed in the margin, which is
  // not sampled (the 10 % border) but is binarised.
  grey.Row(0)[99] = 65;
  grey.Row(1)[99] = 66;
  // The same threshold as before proves that the margin pixels were not sampled.
  EXPECT_EQ(GlobalThreshold(grey), 66);
  PageImage bilevel;
  ASSERT_TRUE(BinarizeGlobal(grey, bilevel));
  // The comparison is strict: 65 < 66 is ink, while 66 is not.
  EXPECT_TRUE(Black(bilevel, 99, 0));
  EXPECT_FALSE(Black(bilevel, 99, 1));
  EXPECT_EQ(CountBlack(bilevel), 50 * 100 + 1);
}

TEST(BinarizeGlobal, UniformGreyHasNoBlackPixel) {
  for (uint8_t value : {0, 1, 128, 254, 255}) {
    PageImage grey;
  MakeGrey(grey, 33, 17, value);
    // With no spread the threshold equals the grey value itself, and the strict comparison then
    // leaves even a page of zeros without ink.
    EXPECT_EQ(GlobalThreshold(grey), value);
    PageImage bilevel;
    ASSERT_TRUE(BinarizeGlobal(grey, bilevel));
    EXPECT_EQ(CountBlack(bilevel), 0) << int(value);
  }
}

// A fully black page 471 pixels wide is left as it is, and one of 472 pixels is inverted.
TEST(InvertIfMostlyBlack, WidthBoundaryAndSampledBand) {
  struct Case {
    int32_t width;
    bool black;
    bool inverted;
  } cases[] = {{471, true, false}, {472, true, true}, {472, false, false}, {2480, true, true}};
  for (const Case& c : cases) {
    PageImage p;
    ASSERT_TRUE(p.Create(c.width, 30, 1, 300, 300));
    for (int32_t y = 0; y < 30; ++y) std::fill(p.Row(y), p.Row(y) + p.bytesPerLine, c.black ? 0xFF : 0x00);
    InvertIfMostlyBlack(p);
    // The first byte is 0xFF when exactly one of black and inverted holds: a black page left
    // alone, or a white one turned over.
    EXPECT_EQ(p.Row(0)[0], (c.black != c.inverted) ? 0xFF : 0x00) << c.width;
    if (c.inverted && c.width % 8) {
      // The partial last byte keeps its pixels.
      EXPECT_EQ(p.Row(0)[p.bytesPerLine - 1], 0xFF) << c.width;
    }
  }
  // Only the rows from a third to a half of the height decide.
  PageImage p;
  ASSERT_TRUE(p.Create(800, 90, 1, 300, 300));
  // Rows 30 to 44 are the sampled band for a height of 90. They are a sixth of the page, so a
  // decision based on the whole page would not invert it.
  for (int32_t y = 30; y < 45; ++y) std::fill(p.Row(y), p.Row(y) + 100, 0xFF);
  InvertIfMostlyBlack(p);
  // The inversion covers the page and not just the band: white row 0 turns black and black row 30
  // turns white.
  EXPECT_EQ(p.Row(0)[0], 0xFF);
  EXPECT_EQ(p.Row(30)[0], 0x00);
}

TEST(ClearRegion, ClearsTheBytesOfTheWidenedRegion) {
  PageImage p;
  ASSERT_TRUE(p.Create(64, 10, 1, 300, 300));
  for (int32_t y = 0; y < 10; ++y) std::fill(p.Row(y), p.Row(y) + 8, 0xFF);
  // Columns are widened to whole bytes, so pixel 16 is lost although the region starts at 17. Rows
  // are exact and the bottom is exclusive: 2, 3 and 4 are cleared.
  ClearRegion(p, 17, 2, 30, 5);  // pixels 16 … 31: bytes 2 and 3
  for (int32_t y = 0; y < 10; ++y) {
    bool inside = y >= 2 && y < 5;
    EXPECT_EQ(p.Row(y)[1], 0xFF);
    EXPECT_EQ(p.Row(y)[2], inside ? 0x00 : 0xFF) << y;
    EXPECT_EQ(p.Row(y)[3], inside ? 0x00 : 0xFF) << y;
    EXPECT_EQ(p.Row(y)[4], 0xFF);
  }
  ClearRegion(p, 0, -5, 64, 100);  // clamped to the page
  EXPECT_EQ(CountBlack(p), 0);
}

// The half window f gives a window of 2f + 1 pixels a side. Where these cases have one, f is half
// the shorter side less 1, at most 7: 15 gives 6, 8 gives 3. The value -1 means a single threshold
// for the whole region, as for 7 or fewer pixels on one side or for small regions such as 20 × 24.
TEST(LocalThreshold, HalfWindowBySize) {
  struct Case {
    int32_t w, h, f;
  } cases[] = {{15, 100, 6}, {100, 8, 3}, {100, 7, -1}, {20, 24, -1}, {16, 16, -1}, {16, 32, 7},
               {100, 100, 7}, {10, 100, 4}, {8, 100, 3}, {6, 100, -1}, {500, 16, 7}, {500, 15, 6}};
  for (const Case& c : cases) EXPECT_EQ(LocalHalfWindow(c.w, c.h), c.f) << c.w << "x" << c.h;
}

// The same binarisation computed the slow way: every window summed pixel by
// pixel, every band spelled out. Holds the summed-area tables to account.
void SlowLocalThreshold(const PageImage& grey, PageImage& out, int32_t l, int32_t t, int32_t r, int32_t b, double k,
                        uint8_t cap) {
  // From here on x and y are relative to the region; l and t are added back only when a page is
  // accessed.
  const int32_t w = r - l, h = b - t, f = LocalHalfWindow(w, h);
  // Both corners belong to the window. The result is the mean less k times the standard deviation,
  // limited by cap.
  auto threshold = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    uint64_t s = 0, q = 0, n = 0;
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        uint32_t v = grey.Row(t + y)[l + x];
        s += v;
        // The division by 256 cuts each square separately, and this loss has to match the tested
        // code for the results to agree.
        q += v * v / 256;
        ++n;
      }
    int64_t mean = int64_t(s / n) & 0xFF;
    int64_t var = int64_t(q * 256 / n) - mean * mean;
    // The rounded squares can make the variance negative: a window of 200s sums 156 per pixel, and
    // 156 × 256 - 200 × 200 = -64. The root is then replaced by 0.
    double sigma = var > 0 ? std::sqrt(double(var)) : 0.0;
    // The mask wraps a negative threshold: mean 20, sigma 60 and k 0.5 give -10, which becomes 246
    // before the cap is applied.
    int T = int((mean - int64_t(k * sigma)) & 0xFF);
    return T > cap ? int(cap) : T;
  };
  // Bits are only added, so the output page must start out clear.
  auto set = [&](int32_t x, int32_t y, int T) {
    if (grey.Row(t + y)[l + x] < T) out.Row(t + y)[(l + x) / 8] |= uint8_t(0x80 >> ((l + x) % 8));
  };
  // No window fits, so the region gets one threshold computed from its own pixels.
  if (f < 0) {
    int T = threshold(0, 0, w - 1, h - 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) set(x, y, T);
    return;
  }
  // The centre must lie at least f pixels inside the region, or the window would read beyond it;
  // the clamping below sees to that.
  auto at = [&](int32_t cx, int32_t cy) { return threshold(cx - f, cy - f, cx + f, cy + f); };
  // With w = 100 and f = 7 the centres run from 8 to 91, so the outermost windows cover columns 1
  // to 15 and 84 to 98. Columns nearer the edge borrow the nearest centre.
  const int32_t firstX = f + 1, lastX = w - f - 2;
  auto column = [&](int32_t x) { return x < firstX ? firstX : x > lastX ? lastX : x; };
  // Three bands overlap. With h = 90 and f = 7, rows 0 to 7 use centre row 8, rows 8 to 81 their
  // own, and rows 75 to 89 centre row 82. Rows 75 to 81 are thus tested twice, and a pixel is ink
  // if either test says so.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      bool black = false;
      if (y <= f) black |= grey.Row(t + y)[l + x] < at(column(x), f + 1);
      if (y >= h - 2 * f - 1) black |= grey.Row(t + y)[l + x] < at(column(x), h - f - 1);
      if (y >= f + 1 && y <= h - f - 2) black |= grey.Row(t + y)[l + x] < at(column(x), y);
      // The decision is already made; 256 exceeds every grey value, so set() marks the pixel
      // unconditionally.
      if (black) set(x, y, 256);
    }
}

TEST(LocalThreshold, AgreesWithWindowsSummedPixelByPixel) {
  // A fixed seed gives the same page on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  // A page with uneven lighting and dark strokes.
  PageImage grey;
  ASSERT_TRUE(grey.Create(160, 90, 8, 300, 300));
  for (int32_t y = 0; y < 90; ++y)
    for (int32_t x = 0; x < 160; ++x) {
      int v = 120 + x / 2 - y / 3 + int(rng() % 21) - 10;
      if ((x / 4 + y / 6) % 5 == 0) v -= 90;
      grey.Row(y)[x] = uint8_t(std::clamp(v, 0, 255));
    }
  struct Case {
    int32_t l, t, r, b;
    double k;
    int cap;
  } cases[] = {
      {0, 0, 160, 90, 0.2, 255}, {5, 3, 150, 80, 0.2, 140}, {10, 10, 25, 60, 0.2, 200},  // 15 wide
      {0, 0, 100, 8, 0.2, 255},  {0, 0, 100, 7, 0.2, 255},  {30, 30, 50, 54, 0.2, 255},  // 20 × 24
      {0, 0, 16, 16, 0.5, 255},  {40, 20, 140, 38, 1.5, 90},
  };
  for (const Case& c : cases) {
    PageImage fast, slow;
    ASSERT_TRUE(fast.Create(160, 90, 1, 300, 300));
    ASSERT_TRUE(slow.Create(160, 90, 1, 300, 300));
    LocalThreshold(grey, fast, c.l, c.t, c.r, c.b, c.k, uint8_t(c.cap));
    SlowLocalThreshold(grey, slow, c.l, c.t, c.r, c.b, c.k, uint8_t(c.cap));
    // The whole page is compared, not just the region, so a pixel written outside it counts as a
    // difference.
    int64_t differ = 0, black = 0;
    for (int32_t y = 0; y < 90; ++y)
      for (int32_t x = 0; x < 160; ++x) {
        differ += Black(fast, x, y) != Black(slow, x, y);
        black += Black(fast, x, y);
      }
    EXPECT_EQ(differ, 0) << c.l << "," << c.t << " " << c.r << "," << c.b;
    // Two empty pages would agree as well; this makes sure there was ink to compare.
    EXPECT_GT(black, 0) << c.l << "," << c.t << " " << c.r << "," << c.b;
  }
}

TEST(LocalThreshold, FollowsUnevenLighting) {
  // Strokes 60 darker than their surroundings, on a background that runs
  // from 60 to 250: one global threshold cannot separate them.
  PageImage grey;
  ASSERT_TRUE(grey.Create(400, 60, 8, 300, 300));
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 400; ++x) {
      int ground = 60 + x * 190 / 400;
      bool stroke = (x % 20) < 3 && y > 10 && y < 50;
      // Near the right edge, at x = 380, the ground is 240 and the stroke 180, brighter than the
      // ground of 60 at the left edge.
      grey.Row(y)[x] = uint8_t(stroke ? ground - 60 : ground);
    }
  PageImage bilevel;
  ASSERT_TRUE(bilevel.Create(400, 60, 1, 300, 300));
  LocalThreshold(grey, bilevel, 0, 0, 400, 60, 0.2, 255);
  int64_t wrong = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 400; ++x) {
      bool stroke = (x % 20) < 3 && y > 10 && y < 50;
      wrong += Black(bilevel, x, y) != stroke;
    }
  // Up to 1 % of the pixels, fewer than 240 of 24000, may be wrong.
  EXPECT_LT(wrong, 400 * 60 / 100);
}

TEST(BinarizeRegion, MalformedAndEmptyRegions) {
  RecognitionPages pages;
  MakeGrey(pages.greyPage, 50, 50, 10);
  ASSERT_TRUE(pages.bilevelPage.Create(50, 50, 1, 300, 300));
  // A right or bottom edge before its opposite is an error, while an edge equal to it is an empty
  // region, which succeeds and draws nothing.
  EXPECT_FALSE(BinarizeRegion(pages, 10, 10, 9, 20));
  EXPECT_FALSE(BinarizeRegion(pages, 10, 10, 20, 9));
  EXPECT_TRUE(BinarizeRegion(pages, 10, 10, 10, 20));
  EXPECT_TRUE(BinarizeRegion(pages, 10, 10, 20, 10));
  EXPECT_EQ(CountBlack(pages.bilevelPage), 0);
  // Outside the page: clamped, nothing written out of bounds.
  EXPECT_TRUE(BinarizeRegion(pages, -20, -20, 500, 500));
}

TEST(BinarizeRegion, LightTextOnDarkGroundBecomesBlackInk) {
  RecognitionPages pages;
  MakeGrey(pages.greyPage, 80, 40, 30);  // dark ground everywhere
  for (int32_t y = 15; y < 25; ++y)
    for (int32_t x = 20; x < 60; x += 4) pages.greyPage.Row(y)[x] = 240;  // light strokes
  ASSERT_TRUE(pages.bilevelPage.Create(80, 40, 1, 300, 300));
  ASSERT_TRUE(BinarizeRegion(pages, 10, 10, 70, 30, /*regionInversionCheck=*/true));
  // Ten strokes, at x = 20, 24 and so on to 56, each one pixel wide and 10 rows high, make 100 ink
  // pixels.
  EXPECT_EQ(CountBlack(pages.bilevelPage), 10 * 10);
  EXPECT_TRUE(Black(pages.bilevelPage, 20, 15));
  EXPECT_FALSE(Black(pages.bilevelPage, 21, 15));

  // Without the check the cap (mean less a third of the spread, 27) lies
  // below the ground: nothing is ink.
  ASSERT_TRUE(pages.bilevelPage.Create(80, 40, 1, 300, 300));
  ASSERT_TRUE(BinarizeRegion(pages, 10, 10, 70, 30, false));
  EXPECT_EQ(CountBlack(pages.bilevelPage), 0);
}

TEST(InvertRegionIfDark, InvertsOnlyWhenTheBorderIsMostlyBlack) {
  for (bool darkBorder : {true, false}) {
    PageImage p;
    ASSERT_TRUE(p.Create(64, 20, 1, 300, 300));
    if (darkBorder)
      for (int32_t y = 0; y < 20; ++y) std::fill(p.Row(y), p.Row(y) + 8, 0xFF);
    // The byte holding pixel 40 is inverted too, although 40 is the right edge; the bottom row 12
    // is not.
    InvertRegionIfDark(p, 16, 5, 40, 12);  // bytes 2 … 5
    for (int32_t y = 0; y < 20; ++y) {
      const bool inside = y >= 5 && y < 12;
      const uint8_t before = darkBorder ? 0xFF : 0x00;
      EXPECT_EQ(p.Row(y)[1], before);
      EXPECT_EQ(p.Row(y)[3], inside && darkBorder ? 0x00 : before) << y;
      EXPECT_EQ(p.Row(y)[5], inside && darkBorder ? 0x00 : before) << y;
      EXPECT_EQ(p.Row(y)[6], before);
    }
  }
  // A region reaching the right edge: the byte of pixel `right` would lie
  // past the row, so the inversion stops at the row's last byte.
  PageImage p;
  ASSERT_TRUE(p.Create(64, 4, 1, 300, 300));
  for (int32_t y = 0; y < 4; ++y) std::fill(p.Row(y), p.Row(y) + 8, 0xFF);
  InvertRegionIfDark(p, 8, 1, 64, 3);
  EXPECT_EQ(p.Row(1)[0], 0xFF);
  EXPECT_EQ(p.Row(1)[7], 0x00);
  EXPECT_EQ(p.Row(3)[7], 0xFF);
  // Bytes 1 to 7 of rows 1 and 2 were cleared: 256 - 112 = 144 pixels stay black.
  EXPECT_EQ(CountBlack(p), 64 * 4 - 56 * 2);
}

}  // namespace
}  // namespace kova::imaging::testing
