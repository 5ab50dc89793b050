// A page in memory: 1-bit (1 = black), 8-bit grey (0 black, 255 white) or
// 24-bit, its rows living inside an ImageBlock 80 bytes from its start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_block.h"

namespace kova::imaging {

// Results of loading and preparing a page, as the driver returns them.
enum PageResult : int {
  kPageOk = 0,
  kPageOutOfMemory = 4,
  kPageRowTableFailed = 5,
  kPageNoPixels = 10,
  kPageUnsupportedDepth = 13,
  kPageNotLoaded = 14,
};

class PageImage {
 public:
  PageImage() = default;
  virtual ~PageImage() = default;  // leaves the pixel block alone
  PageImage(const PageImage&) = delete;
  PageImage& operator=(const PageImage&) = delete;

  // Frees the pixel block and the row table; the page becomes empty.
  virtual void Release();
  // A zero page of the given size and depth (stride at least 4, a block of
  // height × stride + 1104 bytes); false when the memory is not there.
  bool Create(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t xResolution,
              int32_t yResolution);
  // Takes the block, the rows and the sizes of another page, leaving it empty.
  void TakeFrom(PageImage& other);

  bool IsEmpty() const { return block == nullptr; }
  uint8_t* Row(int32_t y) { return rows[size_t(y)]; }
  const uint8_t* Row(int32_t y) const { return rows[size_t(y)]; }

  std::string filePath;
  int32_t width = 0;
  int32_t height = 0;
  int32_t xResolution = 0;  // dots per inch
  int32_t yResolution = 0;
  int32_t bitsPerPixel = 0;
  int32_t bytesPerLine = 0;
  int32_t stride = 0;
  std::vector<uint8_t*> rows;  // row 0 is the top row
  ImageBlockHandle block;

  // Points the row table into the block, rows stride bytes apart.
  bool FillRows(size_t firstRowOffset);
};

// Loads a picture file through the reader its extension names (the last
// three characters: bmp, gif, tif, jpg, in any case). Returns kPageOk,
// kPageNoPixels (file cannot be opened, or the reader gave no pixels),
// kPageRowTableFailed or kPageNotLoaded (no reader for the extension).
int LoadPageImage(PageImage& page, const std::string& path);

// Resolution in dots per inch from a block header's unit and rationals.
void ResolutionFromBlock(const ImageBlockHeader& header, int32_t& xDpi, int32_t& yDpi);

}  // namespace kova::imaging
