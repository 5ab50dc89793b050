// Turning a picture file into the pages the recognizer works on, and the
// global and local binarisation of them.
#pragma once

#include <cstdint>
#include <string>

#include "page_image.h"

namespace kova::imaging {

// The two pages of one recognition: the 1-bit page the layout analysis and
// the engines read, and the 8-bit grey page kept to binarise each region
// again. Both are empty between runs.
struct RecognitionPages {
  PageImage bilevelPage;
  PageImage greyPage;
};

// Loads path and fills the pages. Returns kPageOk, kPageOutOfMemory,
// kPageUnsupportedDepth or kPageNotLoaded.
int PreparePage(RecognitionPages& pages, const std::string& path);

// The whole 8-bit page against one threshold from the mean and spread of its
// central part; creates destination as a new 1-bit page. False when the
// destination cannot be allocated.
bool BinarizeGlobal(const PageImage& grey, PageImage& bilevel);
// The threshold BinarizeGlobal uses.
uint8_t GlobalThreshold(const PageImage& grey);

// Inverts a 1-bit page whose middle band is mostly black.
void InvertIfMostlyBlack(PageImage& bilevel);

// Clears the 1-bit bytes of a region (widened by one pixel on each side).
void ClearRegion(PageImage& bilevel, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Binarises a region of the grey page into the 1-bit page. With the region
// inversion check on, light text on a dark ground is turned into black ink.
// False when the region is malformed (right < left or bottom < top).
bool BinarizeRegion(RecognitionPages& pages, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    bool regionInversionCheck = false);

// Local threshold of a region of the grey page into the 1-bit page: window
// k-factor k, and no threshold above cap. Region columns left … right − 1,
// rows top … bottom − 1; the caller ensures it lies inside both pages.
void LocalThreshold(const PageImage& grey, PageImage& bilevel, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, double k, uint8_t cap);
// The half window LocalThreshold uses for a region of w × h pixels, or −1 when
// the region takes one threshold for all its pixels.
int32_t LocalHalfWindow(int32_t w, int32_t h);

// Inverts a region of the 1-bit page when its widened border is mostly black.
void InvertRegionIfDark(PageImage& bilevel, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Frees both pages.
void ReleasePage(RecognitionPages& pages);

}  // namespace kova::imaging
