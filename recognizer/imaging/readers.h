// The concrete readers, one per picture format.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "image_file_reader.h"

namespace kova::imaging {

class BmpFileReader : public ImageFileReader {
 public:
  BmpFileReader(const std::string& path, uint32_t openMode);
  BmpFileReader(const uint8_t* data, size_t size);
  ImageBlockHandle ReadImage() override;

 private:
  void ParseHeader();
  bool ReadRle8(ImageBlock& block);
  uint32_t pixelOffset_ = 0;
};

class GifFileReader : public ImageFileReader {
 public:
  GifFileReader(const std::string& path, uint32_t openMode);
  GifFileReader(const uint8_t* data, size_t size);
  ImageBlockHandle ReadImage() override;
  bool interlaced() const { return interlaced_; }

 private:
  void ParseHeader();
  bool Decode(ImageBlock& block);
  size_t imageDataOffset_ = 0;
  bool interlaced_ = false;
};

class TiffFileReader : public ImageFileReader {
 public:
  TiffFileReader(const std::string& path, uint32_t openMode);
  TiffFileReader(const uint8_t* data, size_t size);
  ImageBlockHandle ReadImage() override;
  // Opens page n (1-based) and parses its directory.
  bool ParsePageHeader(uint32_t page);

  uint32_t orientation() const { return orientation_; }
  uint32_t fillOrder() const { return fillOrder_; }
  uint32_t predictor() const { return predictor_; }

 private:
  struct Entry {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0, value = 0;
    uint32_t valueOffset = 0;  // where the value field sits in the file
  };
  bool ReadDirectoryEntry(Entry& e);
  uint32_t ShortValue(const Entry& e) const;
  bool ReadArray(const Entry& e, uint32_t index, uint32_t& out) const;
  bool ReadRational(uint32_t offset, uint32_t& num, uint32_t& den);
  uint16_t U16(const uint8_t* p) const;
  uint32_t U32(const uint8_t* p) const;
  bool DecodeStrip(const uint8_t* in, size_t inSize, uint8_t* out, size_t rowBytes, uint32_t rows,
                   uint32_t columns);
  void ApplyOrientation(ImageBlock& block);

  bool bigEndian_ = false;
  uint32_t bitsPerSample_ = 1;
  uint32_t orientation_ = 1;
  uint32_t planar_ = 1;
  uint32_t fillOrder_ = 1;
  uint32_t predictor_ = 1;
  uint32_t t4Options_ = 0;
  uint32_t rowsPerStrip_ = 0;
  uint32_t xResOffset_ = 0, yResOffset_ = 0;
  bool hasXRes_ = false, hasYRes_ = false;
  uint32_t strips_ = 1;
  Entry offsets_{}, byteCounts_{};
  bool hasByteCounts_ = false, hasOffsets_ = false;
  bool tiled_ = false;
  uint32_t tileWidth_ = 0, tileLength_ = 0;
  Entry colorMap_{};
  bool hasColorMap_ = false;
};

class JpegFileReader : public ImageFileReader {
 public:
  JpegFileReader(const std::string& path, uint32_t openMode);
  JpegFileReader(const uint8_t* data, size_t size);
  ImageBlockHandle ReadImage() override;
};

// The reader for a path by its last three characters (bmp, gif, tif, jpg,
// any case), opened for shared reading; null for any other extension.
// Throws FileOpenError when the file cannot be opened.
std::unique_ptr<ImageFileReader> CreateImageReader(const std::string& path);

enum class PictureFormat { kBmp, kGif, kTiff, kJpeg };
// A reader over bytes in memory that the caller keeps alive.
std::unique_ptr<ImageFileReader> CreateImageReader(PictureFormat format, const uint8_t* data, size_t size);

}  // namespace kova::imaging
