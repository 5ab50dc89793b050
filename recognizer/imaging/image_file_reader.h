// The picture file readers: one per format, chosen by the caller. A reader
// opens its file and parses the header when it is constructed; ReadImage then
// returns the whole first picture as an ImageBlock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image_block.h"
#include "reader_file.h"

namespace kova::imaging {

// Compression codes of GetFormatWord.
enum CompressionCode : uint32_t {
  kCompressionNone = 1,
  kCompressionLzw = 2,
  kCompressionCcittT6 = 3,
  kCompressionPackBits = 4,
  kCompressionBmpRle8 = 5,
  kCompressionBmpRle4 = 6,
  kCompressionCcittHuffman = 8,
  kCompressionCcittT4 = 9,
  kCompressionJpeg = 10,
};

// Photometric codes.
enum PhotometricCode : uint32_t {
  kPhotometricWhiteIsZero = 0,
  kPhotometricBlackIsZero = 1,
  kPhotometricRgb = 2,
  kPhotometricPalette = 3,
};

class ImageFileReader : public ReaderFile {
 public:
  ~ImageFileReader() override;

  // width | height << 16.
  virtual uint32_t GetSizeWord() const;
  // bit 0 file open, bit 1 extension matches, bits 2-7 bits per pixel,
  // bits 8-9 photometric code, bits 10.. compression code.
  virtual uint32_t GetFormatWord() const;
  virtual void CloseImageFile();
  // The whole first picture, owned by the caller; null on failure, with
  // HasError() and errorText() telling why.
  virtual ImageBlockHandle ReadImage() = 0;

  bool HasError() const { return error_; }
  const std::string& errorText() const { return errorText_; }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t samplesPerPixel() const { return samplesPerPixel_; }
  uint32_t bitsPerPixel() const { return bitsPerPixel_; }
  uint32_t photometric() const { return photometric_; }
  uint32_t compression() const { return compression_; }
  bool extensionMatches() const { return extensionMatches_; }
  // The file's colour table as red, green, blue triplets (2^bits entries);
  // empty when the picture has none.
  const std::vector<uint8_t>& palette() const { return palette_; }

 protected:
  // Opens the file (throws FileOpenError when that fails, as the file class
  // does) and remembers whether the extension is the expected one.
  ImageFileReader(const std::string& path, uint32_t openMode, const char* expectedExtension);
  // The same over bytes already in memory (tests and fuzzing).
  ImageFileReader(const uint8_t* data, size_t size, const char* expectedExtension);

  // Records a failure; always returns false so callers can `return Fail(..)`.
  bool Fail(const char* text);
  // The checks every ReadImage starts with.
  bool ReadAllowed();
  // An empty file leaves the size at 0 × 0: there is nothing to read then.
  bool CheckPictureSize() { return (width_ && height_) || Fail("error reading file ."); }
  // Allocates the block at its final size and writes its header. Pixel bytes
  // follow the header; paletteEntries triplets follow the rows.
  ImageBlockHandle AllocateBlock(size_t paletteEntries);
  virtual void WriteBlockHeader(ImageBlock& block);
  size_t RowBytes() const { return (size_t(width_) * bitsPerPixel_ + 7) / 8; }

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t samplesPerPixel_ = 1;
  uint32_t bitsPerPixel_ = 1;
  uint32_t photometric_ = 0;
  uint32_t compression_ = kCompressionNone;
  uint32_t openMode_ = kOpenShareDenyWrite;
  // Resolution written into the block header.
  int32_t resolutionUnit_ = kResolutionUnknown;
  uint32_t xResolutionNumerator_ = 0, xResolutionDenominator_ = 0;
  uint32_t yResolutionNumerator_ = 0, yResolutionDenominator_ = 0;
  bool extensionMatches_ = false;
  bool error_ = false;
  std::string errorText_;
  std::vector<uint8_t> palette_;
};

// Limits every reader applies before allocating: the size word holds at most
// 65535 × 32767 pixels.
inline constexpr uint32_t kMaxImageWidth = 65535;
inline constexpr uint32_t kMaxImageHeight = 32767;
// No picture block grows beyond this (an A3 page at 600 dpi in colour needs
// about 210 MB); larger ones fail as memory that is not there.
inline constexpr size_t kMaxImageBlockBytes = size_t(512) << 20;
// The block limit in force (kMaxImageBlockBytes unless lowered). Fuzzing
// lowers it so that giant declared sizes fail at once instead of filling
// memory on every input.
size_t MaxImageBlockBytes();
void SetMaxImageBlockBytes(size_t bytes);

// Brightness used to decide whether a two-entry palette is black-on-white.
inline uint32_t Brightness1000(uint8_t r, uint8_t g, uint8_t b) { return 299u * r + 587u * g + 114u * b; }

}  // namespace kova::imaging
