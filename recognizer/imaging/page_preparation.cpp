#include "page_preparation.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace kova::imaging {

namespace {

inline void SetBlack(uint8_t* row, int32_t x) { row[x >> 3] |= uint8_t(0x80 >> (x & 7)); }
inline bool IsBlack(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Mean and mean square over a rectangle of an 8-bit page, each the mean of
// the rows' truncated means, as unsigned 32-bit values.
struct MeanAndSquare {
  uint32_t mean, meanSquare;
};

MeanAndSquare RowMeans(const PageImage& grey, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const uint32_t n = uint32_t(right - left);
  uint32_t a = 0, b = 0;
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* row = grey.Row(y);
    uint64_t sum = 0, squares = 0;
    for (int32_t x = left; x < right; ++x) {
      sum += row[x];
      squares += uint32_t(row[x]) * row[x];
    }
    a += uint32_t(sum / n);
    b += uint32_t(squares / n);
  }
  const uint32_t rows = uint32_t(bottom - top);
  return {a / rows, b / rows};
}

}  // namespace

uint8_t GlobalThreshold(const PageImage& grey) {
  const int32_t mx = grey.width / 10, my = grey.height / 10;
  MeanAndSquare ms = RowMeans(grey, mx, my, grey.width - mx, grey.height - my);
  const uint32_t variance = ms.meanSquare - ms.mean * ms.mean;
  const double t = double(ms.mean) - std::sqrt(double(variance)) * 0.3333333333333333;
  return uint8_t(int32_t(std::trunc(t)) & 0xFF);
}

bool BinarizeGlobal(const PageImage& grey, PageImage& bilevel) {
  if (grey.IsEmpty() || grey.bitsPerPixel != 8) return false;
  if (!bilevel.Create(grey.width, grey.height, 1, grey.xResolution, grey.xResolution)) return false;
  const uint8_t threshold = GlobalThreshold(grey);
  for (int32_t y = 0; y < grey.height; ++y) {
    const uint8_t* src = grey.Row(y);
    uint8_t* dst = bilevel.Row(y);
    for (int32_t x = 0; x < grey.width; ++x)
      if (src[x] < threshold) SetBlack(dst, x);
  }
  return true;
}

int PreparePage(RecognitionPages& pages, const std::string& path) {
  ReleasePage(pages);
  PageImage loaded;
  if (LoadPageImage(loaded, path) != kPageOk) return kPageNotLoaded;
  switch (loaded.bitsPerPixel) {
    case 1:
      pages.bilevelPage.TakeFrom(loaded);
      return kPageOk;
    case 8:
      pages.greyPage.TakeFrom(loaded);
      break;
    case 24: {
      PageImage& grey = pages.greyPage;
      if (!grey.Create(loaded.width, loaded.height, 8, loaded.xResolution, loaded.xResolution)) {
        loaded.Release();
        return kPageOutOfMemory;
      }
      grey.filePath = loaded.filePath;
      for (int32_t y = 0; y < loaded.height; ++y) {
        const uint8_t* src = loaded.Row(y);
        uint8_t* dst = grey.Row(y);
        for (int32_t x = 0; x < loaded.width; ++x, src += 3) dst[x] = std::min({src[0], src[1], src[2]});
      }
      loaded.Release();
      break;
    }
    default:
      loaded.Release();
      return kPageUnsupportedDepth;
  }
  if (!BinarizeGlobal(pages.greyPage, pages.bilevelPage)) {
    ReleasePage(pages);
    return kPageOutOfMemory;
  }
  pages.bilevelPage.filePath = pages.greyPage.filePath;
  return kPageOk;
}

void InvertIfMostlyBlack(PageImage& bilevel) {
  if (bilevel.IsEmpty() || bilevel.bitsPerPixel != 1) return;
  const int32_t b = bilevel.width / 8;
  if (b <= 58) return;
  int64_t full = 0, other = 0;
  for (int32_t y = bilevel.height / 3; y < bilevel.height / 2; ++y) {
    const uint8_t* row = bilevel.Row(y);
    for (int32_t i = 28; i < b - 30; i += 8) (row[i] == 0xFF ? full : other) += 1;
  }
  if (full <= other) return;
  for (int32_t y = 0; y < bilevel.height; ++y) {
    uint8_t* row = bilevel.Row(y);
    for (int32_t i = 0; i < b; ++i) row[i] = uint8_t(~row[i]);
  }
}

void ClearRegion(PageImage& bilevel, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (bilevel.IsEmpty() || bilevel.bitsPerPixel != 1) return;
  const int32_t first = std::max(left - 1, 0) / 8;
  const int32_t last = std::min(std::min(right + 1, bilevel.width - 1) / 8, bilevel.bytesPerLine - 1);
  if (first > last) return;
  for (int32_t y = std::max(top, 0); y < std::min(bottom, bilevel.height); ++y)
    std::fill(bilevel.Row(y) + first, bilevel.Row(y) + last + 1, uint8_t(0));
}

int32_t LocalHalfWindow(int32_t w, int32_t h) {
  int32_t f = w > 15 ? 7 : w / 2 - 1;
  if (h < 2 * f + 2) f = h / 2 - 1;
  if (f > 2 && int64_t(w) * h > 499) return f;
  return -1;
}

namespace {

// Summed-area tables of a region: S of the grey values and Q of value² / 256,
// (w + 1) × (h + 1) entries with a zero first row and column. Sums wrap modulo
// 2^32, which leaves every window sum exact.
class SummedAreas {
 public:
  static constexpr size_t kMaxTableEntries = size_t(1) << 27;
  bool Build(const PageImage& grey, int32_t left, int32_t top, int32_t w, int32_t h) {
    w_ = size_t(w) + 1;
    // Regions beyond 134 million pixels (an A4 page at 1100 dpi) are left
    // without local thresholds rather than costing more than 1 GB.
    if (w_ * (size_t(h) + 1) > kMaxTableEntries) return false;
    try {
      s_.assign(w_ * (size_t(h) + 1), 0);
      q_.assign(w_ * (size_t(h) + 1), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = grey.Row(top + y) + left;
      uint32_t rowS = 0, rowQ = 0;
      uint32_t* sAbove = &s_[size_t(y) * w_];
      uint32_t* qAbove = &q_[size_t(y) * w_];
      uint32_t* sHere = sAbove + w_;
      uint32_t* qHere = qAbove + w_;
      for (int32_t x = 0; x < w; ++x) {
        rowS += row[x];
        rowQ += (uint32_t(row[x]) * row[x]) >> 8;
        sHere[x + 1] = sAbove[x + 1] + rowS;
        qHere[x + 1] = qAbove[x + 1] + rowQ;
      }
    }
    return true;
  }
  // Sums over columns x0 … x1 and rows y0 … y1, inclusive.
  uint32_t S(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const { return Sum(s_, x0, y0, x1, y1); }
  uint32_t Q(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const { return Sum(q_, x0, y0, x1, y1); }
  // Table rows for walking along a row of windows.
  const uint32_t* SRow(int32_t y) const { return &s_[size_t(y) * w_]; }
  const uint32_t* QRow(int32_t y) const { return &q_[size_t(y) * w_]; }

 private:
  uint32_t Sum(const std::vector<uint32_t>& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    const size_t a = size_t(y0) * w_, b = (size_t(y1) + 1) * w_;
    return t[b + size_t(x1) + 1] - t[a + size_t(x1) + 1] - t[b + size_t(x0)] + t[a + size_t(x0)];
  }
  size_t w_ = 0;
  std::vector<uint32_t> s_, q_;
};

// μ − trunc(k σ) as an 8-bit value, no higher than the cap.
uint8_t Threshold(uint64_t sum, uint64_t squares, uint64_t n, double k, uint8_t cap) {
  const uint32_t mean = uint32_t(sum / n) & 0xFF;
  // value² / 256 loses a little, so the difference can dip below zero for an
  // even patch: that is no spread at all.
  const int64_t variance = int64_t(squares * 256 / n) - int64_t(mean) * mean;
  const double sigma = variance > 0 ? std::sqrt(double(variance)) : 0.0;
  const uint8_t t = uint8_t((int32_t(mean) - int32_t(std::trunc(k * sigma))) & 0xFF);
  return t > cap ? cap : t;
}

// The same for a window of at most 15 × 15 pixels, whose sums fit 32 bits.
inline uint8_t WindowThreshold(uint32_t sum, uint32_t squares, uint32_t n, double k, uint8_t cap) {
  const uint32_t mean = sum / n;
  const int32_t variance = int32_t(squares * 256 / n) - int32_t(mean * mean);
  const double sigma = variance > 0 ? std::sqrt(double(variance)) : 0.0;
  const uint8_t t = uint8_t((int32_t(mean) - int32_t(k * sigma)) & 0xFF);
  return t > cap ? cap : t;
}

}  // namespace

void LocalThreshold(const PageImage& grey, PageImage& bilevel, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, double k, uint8_t cap) {
  const int32_t w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return;
  SummedAreas sat;
  if (!sat.Build(grey, left, top, w, h)) return;
  const int32_t f = LocalHalfWindow(w, h);

  if (f < 0) {
    const uint8_t t = Threshold(sat.S(0, 0, w - 1, h - 1), sat.Q(0, 0, w - 1, h - 1), uint64_t(w) * h, k, cap);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = grey.Row(top + y) + left;
      uint8_t* dst = bilevel.Row(top + y);
      for (int32_t x = 0; x < w; ++x)
        if (src[x] < t) SetBlack(dst, left + x);
    }
    return;
  }

  const uint32_t n = uint32_t(2 * f + 1) * uint32_t(2 * f + 1);
  // T of the window centred on (cx, cy), in region coordinates.
  auto windowT = [&](int32_t cx, int32_t cy) {
    return WindowThreshold(sat.S(cx - f, cy - f, cx + f, cy + f), sat.Q(cx - f, cy - f, cx + f, cy + f), n, k, cap);
  };
  const int32_t firstX = f + 1, lastX = w - f - 2;  // interior columns
  const int32_t firstY = f + 1, lastY = h - f - 2;  // interior rows
  auto mark = [&](int32_t x, int32_t y, uint8_t t) {
    if (grey.Row(top + y)[left + x] < t) SetBlack(bilevel.Row(top + y), left + x);
  };
  // The column whose window serves column x in the bands.
  auto bandColumn = [&](int32_t x) { return x < firstX ? firstX : x > lastX ? lastX : x; };

  // Interior rows: the window centred on each interior pixel; the left and
  // right bands take the window of the first and last interior column.
  for (int32_t y = firstY; y <= lastY; ++y) {
    const uint8_t tLeft = windowT(firstX, y), tRight = windowT(lastX, y);
    for (int32_t x = 0; x < firstX; ++x) mark(x, y, tLeft);
    // The interior: four table reads per sum, walking the table rows.
    const uint32_t *sTop = sat.SRow(y - f), *sBottom = sat.SRow(y + f + 1);
    const uint32_t *qTop = sat.QRow(y - f), *qBottom = sat.QRow(y + f + 1);
    const uint8_t* src = grey.Row(top + y) + left;
    uint8_t* dst = bilevel.Row(top + y);
    for (int32_t x = firstX; x <= lastX; ++x) {
      const int32_t a = x - f, b = x + f + 1;
      const uint32_t sum = sBottom[b] - sTop[b] - sBottom[a] + sTop[a];
      const uint32_t squares = qBottom[b] - qTop[b] - qBottom[a] + qTop[a];
      if (src[x] < WindowThreshold(sum, squares, n, k, cap)) SetBlack(dst, left + x);
    }
    for (int32_t x = std::max(lastX + 1, firstX); x < w; ++x) mark(x, y, tRight);
  }
  // Top band: the first f + 1 rows, windows over rows 1 … 2f + 1. Bottom band:
  // the last 2f + 1 rows, windows centred on row h − f − 1. A pixel any pass
  // marks stays black.
  for (int32_t x = 0; x < w; ++x) {
    const int32_t cx = bandColumn(x);
    const uint8_t tTop = windowT(cx, f + 1);
    for (int32_t y = 0; y <= f && y < h; ++y) mark(x, y, tTop);
    const uint8_t tBottom = windowT(cx, h - f - 1);
    for (int32_t y = std::max(h - 2 * f - 1, 0); y < h; ++y) mark(x, y, tBottom);
  }
}

namespace {

// The border one pixel outside a region (clamped to the page): rows top − 1
// and bottom, columns left − 1 and right, each side over the widened span.
// Calls visit(x, y) for every border pixel; returns the span's rows + columns.
template <typename Visit>
int64_t VisitWidenedBorder(int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, Visit visit) {
  const int32_t x0 = std::max(left - 1, 0), x1 = std::min(right, width - 1);
  const int32_t y0 = std::max(top - 1, 0), y1 = std::min(bottom, height - 1);
  if (x0 > x1 || y0 > y1) return 0;
  if (top - 1 >= 0)
    for (int32_t x = x0; x <= x1; ++x) visit(x, top - 1);
  if (bottom < height)
    for (int32_t x = x0; x <= x1; ++x) visit(x, bottom);
  if (left - 1 >= 0)
    for (int32_t y = y0; y <= y1; ++y) visit(left - 1, y);
  if (right < width)
    for (int32_t y = y0; y <= y1; ++y) visit(right, y);
  return int64_t(y1 - y0 + 1) + (x1 - x0 + 1);
}

}  // namespace

bool BinarizeRegion(RecognitionPages& pages, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    bool regionInversionCheck) {
  if (right < left || bottom < top) return false;
  if (right == left || bottom == top) return true;
  PageImage& grey = pages.greyPage;
  PageImage& bilevel = pages.bilevelPage;
  if (grey.IsEmpty() || bilevel.IsEmpty() || grey.bitsPerPixel != 8 || bilevel.bitsPerPixel != 1) return false;
  // Only the part of the region that lies on both pages.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min({right, grey.width, bilevel.width});
  bottom = std::min({bottom, grey.height, bilevel.height});
  if (right <= left || bottom <= top) return true;

  MeanAndSquare ms = RowMeans(grey, left, top, right, bottom);
  const uint32_t variance = ms.meanSquare - ms.mean * ms.mean;
  const double s = std::sqrt(double(variance)) / 3.0;

  if (regionInversionCheck) {
    int64_t darker = 0;
    const int64_t span = VisitWidenedBorder(grey.width, grey.height, left, top, right, bottom,
                                            [&](int32_t x, int32_t y) { darker += grey.Row(y)[x] < ms.mean; });
    if (darker > span) {
      // Light text on a dark ground.
      const int32_t limit = int32_t(std::trunc(double(ms.mean) + s));
      for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* src = grey.Row(y);
        uint8_t* dst = bilevel.Row(y);
        for (int32_t x = left; x < right; ++x)
          if (src[x] > limit) SetBlack(dst, x);
      }
      return true;
    }
  }
  const uint8_t cap = uint8_t(int32_t(std::trunc(double(ms.mean) - s)) & 0xFF);
  LocalThreshold(grey, bilevel, left, top, right, bottom, 0.2, cap);
  return true;
}

void InvertRegionIfDark(PageImage& bilevel, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (bilevel.IsEmpty() || bilevel.bitsPerPixel != 1) return;
  if (right <= left || bottom <= top) return;
  int64_t black = 0;
  const int64_t span = VisitWidenedBorder(bilevel.width, bilevel.height, left, top, right, bottom,
                                          [&](int32_t x, int32_t y) { black += IsBlack(bilevel.Row(y), x); });
  if (black <= span) return;
  const int32_t first = std::max(left, 0) / 8;
  const int32_t last = std::min(right / 8, bilevel.bytesPerLine - 1);
  for (int32_t y = std::max(top, 0); y < std::min(bottom, bilevel.height); ++y) {
    uint8_t* row = bilevel.Row(y);
    for (int32_t i = first; i <= last; ++i) row[i] = uint8_t(~row[i]);
  }
}

void ReleasePage(RecognitionPages& pages) {
  pages.bilevelPage.Release();
  pages.greyPage.Release();
}

}  // namespace kova::imaging
