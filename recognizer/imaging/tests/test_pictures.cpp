/*
 * Builds test pictures in memory and decodes files with libtiff, giflib and libjpeg, to give the
 * reader tests something independent to compare with. MakeRaster supplies repeatable pixels as a
 * Raster of top-down rows, which the Make functions encode into file bytes. The decoding functions
 * turn file bytes back into samples or RGB. TIFF files pass through a temporary directory, while
 * GIF and JPEG are handled in memory through callbacks or memory buffers. TiffBuilder writes a
 * TIFF byte by byte, without libtiff.
 */
#include "test_pictures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <setjmp.h>

#include "picture_look.h"

namespace kova::imaging::testing {

namespace fs = std::filesystem;

// The same arguments give the same pixels, since std::mt19937 has a fixed sequence for a given
// seed. Samples are packed from the highest bit down, and unused bits at the end of a row stay 0.
Raster MakeRaster(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t seed) {
  Raster r;
  r.width = width;
  r.height = height;
  r.bitsPerPixel = bitsPerPixel;
  r.rows.assign(r.RowBytes() * height, 0);
  std::mt19937 rng(seed);
  // A 24-bit pixel is three samples of 8 bits; at other depths a pixel is one sample of the full
  // depth.
  const uint32_t samples = bitsPerPixel == 24 ? 3 : 1;
  const uint32_t bits = bitsPerPixel == 24 ? 8 : bitsPerPixel;
  const uint32_t maxValue = (1u << bits) - 1;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = r.rows.data() + r.RowBytes() * y;
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t s = 0; s < samples; ++s) {
        uint32_t v;
        // The generator is drawn from only where the stroke test fails, so a change to the stroke
        // pattern also moves the random specks that follow.
        if (bits == 1) {
          // Strokes of a few pixels with gaps, different on every row band,
          // so that runs of all lengths and 2-D changes appear.
          v = ((x / (3 + (y / 5) % 7) + y / 4) % 3 == 0) || (rng() % 97 == 0) ? 1 : 0;
        } else {
          // A sloping pattern with a little noise, wrapped to the depth: x = 1, y = 2, s = 1 gives
          // 63 to 67 at 8 bits. The term s * 50 keeps the three colour components apart, so
          // swapped channels are noticed.
          v = ((x * 7 + y * 3 + s * 50) + (rng() % 5)) % (maxValue + 1);
        }
        // Position of the sample's first bit in the row: at 4 bits, x = 3 starts at bit 12, the
        // lower half of byte 1.
        size_t bit = (size_t(x) * samples + s) * bits;
        for (uint32_t b = 0; b < bits; ++b, ++bit)
          if ((v >> (bits - 1 - b)) & 1) row[bit >> 3] |= uint8_t(0x80 >> (bit & 7));
      }
    }
  }
  return r;
}

// --- BMP

Bytes MakeBmp(const BmpSpec& s) {
  const uint32_t paletteBytes = uint32_t(s.palette.size()) * 4;
  // The pixels follow the 14-byte file header, the info header and the palette. With a 40-byte
  // info header and 256 colours that is 14 + 40 + 1024 = 1078.
  const uint32_t offset = 14 + s.infoHeaderSize + paletteBytes;
  // Zero filling covers the reserved fields and whatever part of a longer info header is not set
  // below.
  Bytes b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(offset + s.pixelData.size()));
  Put32(b, 10, offset);
  Put32(b, 14, s.infoHeaderSize);
  Put32(b, 18, uint32_t(s.width));
  // The cast keeps the bits of a negative height, which in a BMP stands for rows stored from the
  // top down.
  Put32(b, 22, uint32_t(s.height));
  Put16(b, 26, 1);
  Put16(b, 28, s.bitCount);
  Put32(b, 30, s.compression);
  Put32(b, 34, uint32_t(s.pixelData.size()));
  Put32(b, 38, uint32_t(s.xPixelsPerMetre));
  Put32(b, 42, uint32_t(s.yPixelsPerMetre));
  Put32(b, 46, uint32_t(s.palette.size()));
  // The palette starts right after the info header, whatever size the spec gives it.
  for (size_t i = 0; i < s.palette.size(); ++i) Put32(b, 14 + s.infoHeaderSize + 4 * i, s.palette[i]);
  b.insert(b.end(), s.pixelData.begin(), s.pixelData.end());
  return b;
}

Bytes BmpPixelData(const Raster& r) {
  // BMP rows are padded to 4 bytes: 21 one-bit pixels take 4 bytes instead of 3, and 10 eight-bit
  // pixels take 12 instead of 10.
  const size_t fileRow = (size_t(r.width) * r.bitsPerPixel + 31) / 32 * 4;
  Bytes out(fileRow * r.height, 0);
  for (uint32_t y = 0; y < r.height; ++y) {
    const uint8_t* src = r.rows.data() + r.RowBytes() * y;
    // The last picture row comes first in the file.
    uint8_t* dst = out.data() + fileRow * (r.height - 1 - y);
    if (r.bitsPerPixel == 24) {
      for (size_t x = 0; x < r.width; ++x) {
        // The raster is red, green, blue, and the file wants blue, green, red.
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    } else {
      std::memcpy(dst, src, r.RowBytes());
    }
  }
  return out;
}

// --- files

TempDir::TempDir() {
  // mkdtemp replaces the six X characters in place, so the string must be writable. The unique
  // name keeps tests that run at the same time apart.
  std::string templ = (fs::temp_directory_path() / "kova-imaging-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  path_ = made ? fs::path(made) : fs::temp_directory_path();
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  std::string p = (path_ / name).string();
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // when its path is returned.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return p;
}

namespace {

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The handlers are global to the process, so this also silences other code there that uses
// libtiff. The static initialiser runs once, however often the function is called.
void SilenceLibTiff() {
  static bool done = [] {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

// --- TIFF

Bytes MakeTiff(const Raster& r, const TiffSpec& s) {
  SilenceLibTiff();
  TempDir dir;
  const std::string path = (dir.path() / "t.tif").string();
  // In libtiff's mode string "b" and "l" stand for big-endian and little-endian, not for binary.
  TIFF* t = TIFFOpen(path.c_str(), s.bigEndian ? "wb" : "wl");
  if (!t) return {};
  const uint16_t samples = r.bitsPerPixel == 24 ? 3 : 1;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, r.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, r.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(r.bitsPerPixel / samples));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
  // The compression must be set before the predictor and the Group 3 options, because libtiff
  // knows those tags only once their codec is chosen.
  TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (s.predictor) TIFFSetField(t, TIFFTAG_PREDICTOR, s.predictor);
  if (s.fillOrder) TIFFSetField(t, TIFFTAG_FILLORDER, s.fillOrder);
  if (s.orientation) TIFFSetField(t, TIFFTAG_ORIENTATION, s.orientation);
  if (s.group3Options) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, s.group3Options);
  if (!s.colorMap.empty()) {
    // The map holds all reds, then all greens, then all blues, so each third is passed as its own
    // array.
    const size_t n = s.colorMap.size() / 3;
    TIFFSetField(t, TIFFTAG_COLORMAP, s.colorMap.data(), s.colorMap.data() + n, s.colorMap.data() + 2 * n);
  }
  // Different values across and down reveal swapped axes; the page image test expects exactly 200
  // and 100.
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 100.0f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  const size_t rowBytes = r.RowBytes();
  if (s.tileWidth) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tileWidth);
    TIFFSetField(t, TIFFTAG_TILELENGTH, s.tileLength);
    const size_t tileRow = (size_t(s.tileWidth) * r.bitsPerPixel + 7) / 8;
    Bytes tile(tileRow * s.tileLength);
    for (uint32_t ty = 0; ty < r.height; ty += s.tileLength) {
      for (uint32_t tx = 0; tx < r.width; tx += s.tileWidth) {
        // Tiles are stored at full size even where they reach past the picture. Clearing keeps
        // pixels of the previous tile out of that part.
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = 0; y < s.tileLength && ty + y < r.height; ++y)
          for (uint32_t x = 0; x < s.tileWidth && tx + x < r.width; ++x)
            for (uint32_t b = 0; b < r.bitsPerPixel; ++b) {
              // Copying single bits handles all depths with one loop: from counts bits in the
              // raster row, to in the tile row.
              size_t from = size_t(tx + x) * r.bitsPerPixel + b, to = size_t(x) * r.bitsPerPixel + b;
              if ((r.rows[rowBytes * (ty + y) + from / 8] >> (7 - from % 8)) & 1)
                tile[tileRow * y + to / 8] |= uint8_t(0x80 >> (to % 8));
            }
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
    }
  } else {
    // Zero rows per strip in the spec means one strip for the whole picture.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip ? s.rowsPerStrip : r.height);
    // libtiff may change the buffer it is given while encoding, so it gets a copy and the const
    // raster stays as it was.
    Bytes row(rowBytes);
    for (uint32_t y = 0; y < r.height; ++y) {
      std::memcpy(row.data(), r.rows.data() + rowBytes * y, rowBytes);
      if (TIFFWriteScanline(t, row.data(), y, 0) < 0) {
        TIFFClose(t);
        return {};
      }
    }
  }
  // Closing writes the directory; reading the file back earlier would give an incomplete TIFF.
  TIFFClose(t);
  return ReadFile(path);
}

// Returns the samples as stored, without applying photometric meaning, colour map or orientation.
// LibTiffRgb is the counterpart that applies them.
bool LibTiffRaw(const Bytes& file, Raster& out) {
  SilenceLibTiff();
  TempDir dir;
  const std::string path = dir.Write("r.tif", file);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return false;
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  // The defaulted form supplies 1 for a missing tag, as bilevel files may leave these two out.
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  out.width = w;
  out.height = h;
  out.bitsPerPixel = uint32_t(bps) * spp;
  out.rows.assign(out.RowBytes() * h, 0);
  bool ok = true;
  if (TIFFIsTiled(t)) {
    uint32_t tw = 0, tl = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tl);
    Bytes tile(size_t(TIFFTileSize(t)));
    const size_t tileRow = (size_t(tw) * out.bitsPerPixel + 7) / 8;
    for (uint32_t ty = 0; ty < h && ok; ty += tl)
      for (uint32_t tx = 0; tx < w && ok; tx += tw) {
        ok = TIFFReadTile(t, tile.data(), tx, ty, 0, 0) >= 0;
        for (uint32_t y = 0; y < tl && ty + y < h; ++y)
          for (uint32_t x = 0; x < tw && tx + x < w; ++x)
            for (uint32_t b = 0; b < out.bitsPerPixel; ++b) {
              // The loops stop at the picture's edge, so the padding of border tiles is dropped.
              size_t from = size_t(x) * out.bitsPerPixel + b, to = size_t(tx + x) * out.bitsPerPixel + b;
              if ((tile[tileRow * y + from / 8] >> (7 - from % 8)) & 1)
                out.rows[out.RowBytes() * (ty + y) + to / 8] |= uint8_t(0x80 >> (to % 8));
            }
      }
  } else {
    // Rows are read in order from the top, as compressed strips cannot be entered at an arbitrary
    // row. The first failing row ends the loop.
    for (uint32_t y = 0; y < h && ok; ++y) ok = TIFFReadScanline(t, out.rows.data() + out.RowBytes() * y, y, 0) >= 0;
  }
  TIFFClose(t);
  return ok;
}

bool LibTiffRgb(const Bytes& file, uint32_t& width, uint32_t& height, Bytes& rgb, std::string& why) {
  SilenceLibTiff();
  TempDir dir;
  const std::string path = dir.Write("r.tif", file);
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) {
    why = "libtiff cannot open it";
    return false;
  }
  char message[1024] = {};
  // This check comes before decoding and writes its reason into message, which becomes why.
  if (!TIFFRGBAImageOK(t, message)) {
    why = message;
    TIFFClose(t);
    return false;
  }
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  // The limit is 134217728 pixels, or 512 MiB at 4 bytes each. The product is formed in 64 bits
  // because two large 32-bit sizes would overflow.
  if (uint64_t(width) * height > (uint64_t(1) << 27)) {
    why = "too large to compare";
    TIFFClose(t);
    return false;
  }
  std::vector<uint32_t> raster(size_t(width) * height);
  // libtiff's plain RGBA call puts the bottom row first; asking for top-left gives the row order
  // used by Raster.
  bool ok = TIFFReadRGBAImageOriented(t, width, height, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
  TIFFClose(t);
  if (!ok) {
    why = "libtiff cannot decode it";
    return false;
  }
  rgb.resize(raster.size() * 3);
  for (size_t i = 0; i < raster.size(); ++i) {
    rgb[3 * i] = uint8_t(TIFFGetR(raster[i]));
    rgb[3 * i + 1] = uint8_t(TIFFGetG(raster[i]));
    rgb[3 * i + 2] = uint8_t(TIFFGetB(raster[i]));
  }
  return true;
}

// Returns the file offset the data will have, for use as an entry's value. The 8 is the size of
// the header, which Build() writes directly before this data.
uint32_t TiffBuilder::AddData(const Bytes& data) {
  uint32_t at = 8 + uint32_t(data_.size());
  data_.insert(data_.end(), data.begin(), data.end());
  // Keeps offsets even, as TIFF requires: after 3 bytes at offset 8, the next block starts at 12.
  if (data_.size() & 1) data_.push_back(0);
  return at;
}

Bytes TiffBuilder::Build() const {
  Bytes b;
  auto u16 = [&](uint16_t v) {
    if (bigEndian_) {
      b.push_back(uint8_t(v >> 8));
      b.push_back(uint8_t(v));
    } else {
      b.push_back(uint8_t(v));
      b.push_back(uint8_t(v >> 8));
    }
  };
  auto u32 = [&](uint32_t v) {
    if (bigEndian_) {
      u16(uint16_t(v >> 16));
      u16(uint16_t(v));
    } else {
      u16(uint16_t(v));
      u16(uint16_t(v >> 16));
    }
  };
  b.push_back(bigEndian_ ? 'M' : 'I');
  b.push_back(bigEndian_ ? 'M' : 'I');
  u16(42);
  // The directory follows the 8-byte header and the added data, so its offset is known before it
  // is written.
  u32(8 + uint32_t(data_.size()));
  b.insert(b.end(), data_.begin(), data_.end());
  u16(uint16_t(entries_.size()));
  // Entries go out in the order they are held. TIFF expects ascending tags, so whoever fills the
  // builder decides whether the file is well formed.
  for (const TiffEntry& e : entries_) {
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    // A single 16-bit value occupies the first half of the 4-byte field. In a big-endian file 5
    // becomes 00 05 00 00, where writing it as 32 bits would give 00 00 00 05.
    if (e.type == 3 && e.count == 1) {
      u16(uint16_t(e.value));
      u16(0);
    } else {
      u32(e.value);
    }
  }
  // A zero offset to the next directory ends the file after one picture.
  u32(0);
  return b;
}

// --- GIF

namespace {

// giflib takes a return value different from length as a write error, so the full length is
// reported.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

struct ReadState {
  const Bytes* file;
  size_t at;
};

int ReadFromBytes(GifFileType* gif, GifByteType* data, int length) {
  auto* s = static_cast<ReadState*>(gif->UserData);
  // Limits the read to what is left. Since at does not pass the file size, the subtraction cannot
  // wrap; at the end 0 is returned, which giflib sees as a failed read.
  size_t n = std::min<size_t>(size_t(length), s->file->size() - s->at);
  std::memcpy(data, s->file->data() + s->at, n);
  s->at += n;
  return int(n);
}

}  // namespace

Bytes MakeGif(const Raster& indexes, const GifSpec& desc) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  if (!gif) return {};
  const int entries = 1 << desc.colourBits;
  std::vector<GifColorType> colours(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i)
    colours[size_t(i)] = {GifByteType(i * 37 + 11), GifByteType(255 - i * 13), GifByteType(i * 5)};
  ColorMapObject* global = GifMakeMapObject(entries, colours.data());
  // The local table differs from the global one in red, so a reader that picks the wrong table
  // gets wrong colours.
  for (auto& c : colours) c.Red = GifByteType(c.Red ^ 0x5A);
  ColorMapObject* local = desc.localTable ? GifMakeMapObject(entries, colours.data()) : nullptr;
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, int(indexes.width), int(indexes.height), desc.colourBits, 0,
                              desc.localTable ? nullptr : global) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, int(indexes.width), int(indexes.height), desc.interlaced, local) == GIF_OK;
  // giflib takes lines in the order of the passes for interlaced images.
  std::vector<uint32_t> order;
  if (desc.interlaced) {
    // Row starts and steps of the four GIF passes. For 10 rows the order is 0, 8, then 4, then 2,
    // 6, then 1, 3, 5, 7, 9.
    const uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (uint32_t y = start[p]; y < indexes.height; y += step[p]) order.push_back(y);
  } else {
    for (uint32_t y = 0; y < indexes.height; ++y) order.push_back(y);
  }
  std::vector<GifPixelType> line(indexes.width);
  for (uint32_t y : order) {
    // One byte per pixel is assumed, so the raster must be 8 bits deep whatever colourBits says.
    for (uint32_t x = 0; x < indexes.width; ++x) line[x] = GifPixelType(indexes.rows[size_t(y) * indexes.width + x]);
    ok = ok && EGifPutLine(gif, line.data(), int(indexes.width)) == GIF_OK;
  }
  // Closing writes the trailer into out, so it has to happen before out is returned.
  EGifCloseFile(gif, &error);
  // giflib works with its own copies of the colour maps, so these are still ours to free.
  GifFreeMapObject(global);
  if (local) GifFreeMapObject(local);
  return ok ? out : Bytes{};
}

bool GiflibDecode(const Bytes& file, Raster& indexes, Bytes& palette, std::string& why) {
  ReadState state{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&state, ReadFromBytes, &error);
  if (!gif) {
    why = GifErrorString(error);
    return false;
  }
  // The whole file is read, so damage after the first picture also counts as failure, although
  // only the first picture is returned.
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    // The error is fetched first, because closing frees gif.
    why = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return false;
  }
  const SavedImage& image = gif->SavedImages[0];
  indexes.width = uint32_t(image.ImageDesc.Width);
  indexes.height = uint32_t(image.ImageDesc.Height);
  indexes.bitsPerPixel = 8;
  // The pixels belong to gif and go away with it, hence the copy before closing.
  indexes.rows.assign(image.RasterBits, image.RasterBits + size_t(indexes.width) * indexes.height);
  // A table belonging to the picture takes precedence over the global one. With neither, palette
  // stays empty and the call still succeeds.
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  palette.clear();
  if (map) {
    for (int i = 0; i < map->ColorCount; ++i) {
      palette.push_back(map->Colors[i].Red);
      palette.push_back(map->Colors[i].Green);
      palette.push_back(map->Colors[i].Blue);
    }
  }
  DGifCloseFile(gif, &error);
  return true;
}

// --- JPEG

namespace {

struct JpegErrors {
  // Must stay the first member: JumpOnError gets a pointer to this part and casts it to the whole
  // struct.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default ends the process; the jump lands
// in the setjmp branch of the calling function.
void JumpOnError(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

}  // namespace

Bytes MakeJpeg(uint32_t width, uint32_t height, int components, int quality) {
  jpeg_compress_struct c;
  JpegErrors errors;
  c.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JumpOnError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&c);
  // libjpeg allocates the buffer with malloc and sets the final pointer and size when compression
  // finishes. It is released with free.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space, so that has to be set first; the quality then replaces
  // part of the defaults.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  // The fixed seed 7 makes the content depend only on size and component count.
  Raster content = MakeRaster(width, height, components == 1 ? 8 : 24, 7);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = content.rows.data() + content.RowBytes() * c.next_scanline;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

bool LibJpegDecode(const Bytes& file, uint32_t& width, uint32_t& height, int& components, Bytes& pixels) {
  jpeg_decompress_struct d;
  JpegErrors errors;
  d.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JumpOnError;
  // Drops libjpeg's messages, so a warning leaves no output and does not fail the decoding.
  errors.pub.output_message = [](j_common_ptr) {};
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d, TRUE);
  if (d.num_components != 1 && d.num_components != 3) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  // Grey stays at one component here; a comparison with a reader that returns three has to repeat
  // the sample.
  d.out_color_space = d.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The output sizes read below are valid only after this call.
  jpeg_start_decompress(&d);
  width = d.output_width;
  height = d.output_height;
  components = d.output_components;
  pixels.assign(size_t(width) * height * size_t(components), 0);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = pixels.data() + size_t(width) * size_t(components) * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

// --- rasters

Raster BlockRaster(const ImageFileReader& reader, const ImageBlock& block) {
  Raster r;
  r.width = reader.width();
  r.height = reader.height();
  r.bitsPerPixel = reader.bitsPerPixel();
  // Copies the pixels without the block's header. The reader must already have decoded, since its
  // sizes describe the copy.
  r.rows.assign(block.pixels(), block.pixels() + r.RowBytes() * r.height);
  return r;
}

Raster Mirrored(const Raster& in) {
  Raster r = in;
  // Target bits are set with OR, so the copied pixels have to be cleared first.
  std::fill(r.rows.begin(), r.rows.end(), 0);
  const size_t rb = in.RowBytes();
  for (uint32_t y = 0; y < in.height; ++y)
    for (uint32_t x = 0; x < in.width; ++x)
      for (uint32_t b = 0; b < in.bitsPerPixel; ++b) {
        // Pixels swap places but keep the order of their own bits, so colours survive. In a row of
        // 21, pixel 0 comes from pixel 20, and padding stays at the end.
        size_t from = size_t(in.width - 1 - x) * in.bitsPerPixel + b, to = size_t(x) * in.bitsPerPixel + b;
        if ((in.rows[rb * y + from / 8] >> (7 - from % 8)) & 1) r.rows[rb * y + to / 8] |= uint8_t(0x80 >> (to % 8));
      }
  return r;
}

Raster Flipped(const Raster& in) {
  Raster r = in;
  const size_t rb = in.RowBytes();
  for (uint32_t y = 0; y < in.height; ++y)
    std::memcpy(r.rows.data() + rb * y, in.rows.data() + rb * (in.height - 1 - y), rb);
  return r;
}

}  // namespace kova::imaging::testing
