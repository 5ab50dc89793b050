// Small pictures for the reader tests, written by the reference libraries
// (libtiff, giflib, libjpeg) or byte by byte where a test needs a file those
// libraries would not write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <tiffio.h>

#include "image_file_reader.h"
#include "readers.h"

namespace kova::imaging::testing {

using Bytes = std::vector<uint8_t>;

// A picture as rows of samples: width × height pixels of bitsPerPixel.
struct Raster {
  uint32_t width = 0, height = 0, bitsPerPixel = 8;
  Bytes rows;  // (width × bitsPerPixel + 7) / 8 bytes per row, top row first
  size_t RowBytes() const { return (size_t(width) * bitsPerPixel + 7) / 8; }
};

// Deterministic content: text-like strokes for 1-bit pictures, gradients and
// noise for deeper ones.
Raster MakeRaster(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t seed = 1);

// --- BMP, byte by byte.
struct BmpSpec {
  int32_t width = 4, height = 2;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  uint32_t infoHeaderSize = 40;
  int32_t xPixelsPerMetre = 3780, yPixelsPerMetre = 3780;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  Bytes pixelData;                // as stored in the file (bottom-up, padded)
};
Bytes MakeBmp(const BmpSpec& desc);
// Pixel data of an uncompressed BMP for a raster (24-bit rasters in RGB order).
Bytes BmpPixelData(const Raster& r);

// --- TIFF through libtiff. `tags` sets the fields after the basic ones.
struct TiffSpec {
  uint16_t compression = COMPRESSION_NONE;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t predictor = 0;       // 0: not written
  uint16_t fillOrder = 0;       // 0: not written
  uint16_t orientation = 0;     // 0: not written
  uint32_t rowsPerStrip = 0;    // 0: whole picture in one strip
  uint32_t tileWidth = 0, tileLength = 0;
  uint32_t group3Options = 0;
  bool bigEndian = false;
  std::vector<uint16_t> colorMap;  // red, then green, then blue
};
Bytes MakeTiff(const Raster& r, const TiffSpec& desc);

// Decodes with libtiff into the raw layout of our blocks (rows of
// RowBytes, orientation not applied); false when libtiff fails.
bool LibTiffRaw(const Bytes& file, Raster& out);
// Decodes with libtiff's RGBA interface, top row first, orientation applied.
bool LibTiffRgb(const Bytes& file, uint32_t& width, uint32_t& height, Bytes& rgb, std::string& why);

// A hand-made little- or big-endian TIFF with the given entries and data.
struct TiffEntry {
  uint16_t tag, type;
  uint32_t count;
  uint32_t value;  // value or offset, SHORT values in the first two bytes
};
class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian = false) : bigEndian_(bigEndian) {}
  // Appends bytes to the data area and returns their offset.
  uint32_t AddData(const Bytes& data);
  void Add(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) { entries_.push_back({tag, type, count, value}); }
  void AddShort(uint16_t tag, uint16_t value) { Add(tag, 3, 1, value); }
  void AddLong(uint16_t tag, uint32_t value) { Add(tag, 4, 1, value); }
  Bytes Build() const;

 private:
  bool bigEndian_;
  Bytes data_;
  std::vector<TiffEntry> entries_;
};

// --- GIF through giflib.
struct GifSpec {
  int colourBits = 8;  // table size 2^colourBits
  bool interlaced = false;
  bool localTable = false;  // the image's own table instead of the global one
};
Bytes MakeGif(const Raster& indexes, const GifSpec& desc);
bool GiflibDecode(const Bytes& file, Raster& indexes, Bytes& palette, std::string& why);

// --- JPEG through libjpeg.
Bytes MakeJpeg(uint32_t width, uint32_t height, int components, int quality = 90);
bool LibJpegDecode(const Bytes& file, uint32_t& width, uint32_t& height, int& components, Bytes& pixels);

// --- Helpers.
// A temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::filesystem::path path() const { return path_; }
  std::string Write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path path_;
};

// Rows of a block as a raster of the reader's depth.
Raster BlockRaster(const ImageFileReader& reader, const ImageBlock& block);
// Mirrors rows / turns the row order round (for orientation checks).
Raster Mirrored(const Raster& r);
Raster Flipped(const Raster& r);

inline void Put16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace kova::imaging::testing
