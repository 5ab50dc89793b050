// The picture block every reader returns: an 80-byte header, the pixel rows
// (top row first, no padding) and, for palette pictures, the palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kova::imaging {

inline constexpr size_t kImageBlockHeaderSize = 80;

// Resolution units written into the block header.
inline constexpr int32_t kResolutionNone = 1;
inline constexpr int32_t kResolutionInch = 2;
inline constexpr int32_t kResolutionCentimetre = 3;
inline constexpr int32_t kResolutionDotsPerMetre = 5;
inline constexpr int32_t kResolutionUnknown = -1;

// Little-endian on every target we build for; the layout is part of the
// contract with the driver, so it is spelled out and checked.
struct ImageBlockHeader {
  char tag[2];            // "CL"
  uint16_t unused;
  uint32_t formatWord;    // bits 0-1 samples per pixel, 2.. as GetFormatWord
  uint32_t sizeWord;      // width | height << 16
  int32_t resolutionUnit;
  uint32_t xResolutionNumerator;
  uint32_t xResolutionDenominator;
  uint32_t yResolutionNumerator;
  uint32_t yResolutionDenominator;
  uint8_t reserved[48];
};
static_assert(sizeof(ImageBlockHeader) == kImageBlockHeaderSize);

// A zero-filled block of memory. Allocation never throws: Allocate returns
// null when the memory is not there.
class ImageBlock {
 public:
  static std::unique_ptr<ImageBlock> Allocate(size_t size);
  ~ImageBlock();
  ImageBlock(const ImageBlock&) = delete;
  ImageBlock& operator=(const ImageBlock&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  ImageBlockHeader& header() { return *reinterpret_cast<ImageBlockHeader*>(data_); }
  const ImageBlockHeader& header() const { return *reinterpret_cast<const ImageBlockHeader*>(data_); }
  uint8_t* pixels() { return data_ + kImageBlockHeaderSize; }
  const uint8_t* pixels() const { return data_ + kImageBlockHeaderSize; }

 private:
  ImageBlock(uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t* data_;
  size_t size_;
};

using ImageBlockHandle = std::unique_ptr<ImageBlock>;

// Helpers to read the words of a block header.
inline uint32_t WidthOfSizeWord(uint32_t sizeWord) { return sizeWord & 0xFFFF; }
inline uint32_t HeightOfSizeWord(uint32_t sizeWord) { return sizeWord >> 16; }

}  // namespace kova::imaging
