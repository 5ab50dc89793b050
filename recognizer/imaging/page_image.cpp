/*
 * Builds pages in memory, each made of one pixel block and a table of row pointers into it, and
 * loads them from picture files. Loading picks a reader by file extension, takes over the block it
 * decodes, unpacks size and depth from the reader's two packed words and converts the header's
 * resolution to dpi. Row pointers are valid only while their block lives, so both are released and
 * handed over together. Geometry has to be set before the row table is filled.
 */
#include "page_image.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "readers.h"

namespace kova::imaging {

// filePath and the two resolutions keep their old values.
void PageImage::Release() {
  block.reset();
  rows.clear();
  rows.shrink_to_fit();
  width = height = bitsPerPixel = bytesPerLine = stride = 0;
}

// Needs height, stride and block in place. With offset 80 and stride 100, row 2 starts at byte 280
// of the block. False means the table could not be allocated.
bool PageImage::FillRows(size_t firstRowOffset) {
  try {
    rows.assign(size_t(height), nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t y = 0; y < height; ++y) rows[size_t(y)] = block->data() + firstRowOffset + size_t(y) * size_t(stride);
  return true;
}

bool PageImage::Create(int32_t w, int32_t h, int32_t bpp, int32_t xDpi, int32_t yDpi) {
  Release();
  if (w <= 0 || h <= 0) return false;
  // Rounds up to whole bytes, multiplying in 64 bits: 10 pixels at 1 bit give 17 / 8 = 2 bytes,
  // which the next line raises to a stride of 4.
  const int32_t lineBytes = int32_t((int64_t(w) * bpp + 7) / 8);
  const int32_t rowStride = lineBytes < 4 ? 4 : lineBytes;
  block = ImageBlock::Allocate(size_t(h) * size_t(rowStride) + 1104);
  if (!block) return false;
  width = w;
  height = h;
  bitsPerPixel = bpp;
  bytesPerLine = lineBytes;
  stride = rowStride;
  xResolution = xDpi;
  yResolution = yDpi;
  if (!FillRows(kImageBlockHeaderSize)) {
    Release();
    return false;
  }
  return true;
}

// The other page must not be this one, as Release would drop the pixels before they are taken. The
// row pointers stay valid because only the handle changes owner, not the block's place in memory.
void PageImage::TakeFrom(PageImage& other) {
  Release();
  filePath = std::move(other.filePath);
  width = other.width;
  height = other.height;
  xResolution = other.xResolution;
  yResolution = other.yResolution;
  bitsPerPixel = other.bitsPerPixel;
  bytesPerLine = other.bytesPerLine;
  stride = other.stride;
  rows = std::move(other.rows);
  block = std::move(other.block);
  other.Release();
}

namespace {

// The negated comparison also catches NaN, and the upper limit is tested before the cast because
// converting an out-of-range double to an integer is undefined.
int32_t ClampDpi(double value) {
  // A resolution that is not there or not sensible reads as 300 dpi.
  if (!(value >= 1.0)) return 300;
  if (value > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(value);
}

int32_t Ratio(uint32_t numerator, uint32_t denominator, double scale) {
  if (denominator == 0) return 300;
  return ClampDpi(double(numerator) * scale / double(denominator));
}

}  // namespace

void ResolutionFromBlock(const ImageBlockHeader& h, int32_t& xDpi, int32_t& yDpi) {
  switch (h.resolutionUnit) {
    case 2:
      xDpi = Ratio(h.xResolutionNumerator, h.xResolutionDenominator, 1.0);
      yDpi = Ratio(h.yResolutionNumerator, h.yResolutionDenominator, 1.0);
      break;
    // Dots per centimetre: 118 / 1 becomes 299.72 and is truncated to 299 dpi.
    case 3:
      xDpi = Ratio(h.xResolutionNumerator, h.xResolutionDenominator, 2.54);
      yDpi = Ratio(h.yResolutionNumerator, h.yResolutionDenominator, 2.54);
      break;
    // For these units the numerator is taken as dpi directly and the denominator is ignored.
    case 4:
    case 6:
      xDpi = ClampDpi(double(h.xResolutionNumerator));
      yDpi = ClampDpi(double(h.yResolutionNumerator));
      break;
    // 2835 gives 72.009 and so 72 dpi; a value with its top bit set turns negative and reads as
    // 300.
    case 5:
      // Dots per metre; BMP stores them as signed values.
      xDpi = ClampDpi(double(int32_t(h.xResolutionNumerator)) * 0.0254);
      yDpi = ClampDpi(double(int32_t(h.yResolutionNumerator)) * 0.0254);
      break;
    default:
      xDpi = yDpi = 300;
      break;
  }
}

// Compares the last three characters without looking for a dot, so "scan.jpeg" yields "peg" and no
// reader.
std::unique_ptr<ImageFileReader> CreateImageReader(const std::string& path) {
  if (path.size() < 3) return nullptr;
  std::string ext = path.substr(path.size() - 3);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  constexpr uint32_t mode = kOpenRead | kOpenShareDenyWrite;
  if (ext == "bmp") return std::make_unique<BmpFileReader>(path, mode);
  if (ext == "gif") return std::make_unique<GifFileReader>(path, mode);
  if (ext == "tif") return std::make_unique<TiffFileReader>(path, mode);
  if (ext == "jpg") return std::make_unique<JpegFileReader>(path, mode);
  return nullptr;
}

std::unique_ptr<ImageFileReader> CreateImageReader(PictureFormat format, const uint8_t* data, size_t size) {
  switch (format) {
    case PictureFormat::kBmp: return std::make_unique<BmpFileReader>(data, size);
    case PictureFormat::kGif: return std::make_unique<GifFileReader>(data, size);
    case PictureFormat::kTiff: return std::make_unique<TiffFileReader>(data, size);
    case PictureFormat::kJpeg: return std::make_unique<JpegFileReader>(data, size);
  }
  return nullptr;
}

int LoadPageImage(PageImage& page, const std::string& path) {
  page.Release();
  std::unique_ptr<ImageFileReader> reader;
  // A file that cannot be opened reports kPageNoPixels, while running out of memory here shares
  // kPageNotLoaded with an unknown extension.
  try {
    reader = CreateImageReader(path);
  } catch (const FileOpenError&) {
    return kPageNoPixels;
  } catch (const std::bad_alloc&) {
    return kPageNotLoaded;
  }
  if (!reader) return kPageNotLoaded;
  ImageBlockHandle block = reader->ReadImage();
  if (!block) return kPageNoPixels;

  const uint32_t sizeWord = reader->GetSizeWord(), formatWord = reader->GetFormatWord();
  page.width = int32_t(WidthOfSizeWord(sizeWord));
  page.height = int32_t(HeightOfSizeWord(sizeWord));
  // Depth sits in bits 2 to 6 of the format word, the photometric value tested below in bits 8 and
  // 9.
  page.bitsPerPixel = int32_t((formatWord >> 2) & 0x1F);
  // The stride has no minimum of 4 here, unlike in Create: a 1-bit row of 10 pixels takes 2 bytes.
  page.bytesPerLine = page.stride = int32_t((int64_t(page.width) * page.bitsPerPixel + 7) / 8);
  page.filePath = path.substr(0, 255);
  // Has to read the header before the block is moved into the page.
  ResolutionFromBlock(block->header(), page.xResolution, page.yResolution);
  page.block = std::move(block);
  if (!page.FillRows(kImageBlockHeaderSize)) {
    page.Release();
    return kPageRowTableFailed;
  }
  // Make 1 mean black in every 1-bit page.
  if (page.bitsPerPixel == 1 && ((formatWord >> 8) & 3) == kPhotometricBlackIsZero) {
    // Whole bytes are flipped, so the unused bits at the end of a row change as well: 6 of them at
    // width 10.
    for (int32_t y = 0; y < page.height; ++y) {
      uint8_t* row = page.Row(y);
      for (int32_t i = 0; i < page.bytesPerLine; ++i) row[i] = uint8_t(~row[i]);
    }
  }
  reader->CloseImageFile();
  return kPageOk;
}

}  // namespace kova::imaging
