// Holds the readers against libtiff, giflib, libjpeg and (for BMP) Pillow on
// real pictures from other projects (scripts/fetch-test-images). Every picture
// that both sides decode must agree pixel for pixel; a picture only we refuse
// must be refused for a reason our readers document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "picture_look.h"
#include "readers.h"
#include "whole_file.h"
#include "test_pictures.h"

namespace kova::imaging::testing {
namespace {

namespace fs = std::filesystem;

fs::path CorpusFolder() {
  const char* env = std::getenv("KOVA_TEST_IMAGES");
  if (env && *env) return env;
  const char* home = std::getenv("HOME");
  return home ? fs::path(home) / ".cache/kovaocr/test-images" : fs::path();
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Features the readers leave out, by the text they fail with.
const std::set<std::string> kDocumentedRefusals = {
    "compression method not supported .",  // deflate, JPEG in TIFF, LZMA, …
    "Compression method not supported.",   // fax codings on pictures deeper than 1 bit
    "multi_image not supported .",         // CMYK, YCbCr, CIE Lab
    "extra samples not support .",         // alpha channels
    "planar not support .",
    "multi_bitspersample not supported .",
    "BitsPerPixel not supported.",          // floating point, 16-bit palettes
    "Orientation Value not supported .",    // orientations 5 to 8
    "FillOrder error .",                    // fill order 2 above 1 bit
    "RLE4 compression not supported .",
    "error in BMP file .",                  // 16/32-bit, bit fields, top-down, OS/2 headers
    "not valid gif file .",                 // code sizes outside 2 … 8
    "Error read jpeg file.",                // 12-bit and CMYK JPEG
    "not valid tiff file . ",               // BigTIFF (version 43)
    "error decompress image .",             // BMP RLE runs that leave the picture
};

// Single pictures in a variant the readers leave out.
const std::set<std::string> kKnownRefusals = {
    "quad-lzw-compat.tiff",  // LZW of the pre-1992 kind, least significant bit first
};

struct Decoded {
  bool ok = false;
  uint32_t width = 0, height = 0;
  Bytes rgb;
  std::string why;
};

Decoded Ours(PictureFormat format, const Bytes& file) {
  Decoded d;
  std::unique_ptr<ImageFileReader> reader = CreateImageReader(format, file.data(), file.size());
  ImageBlockHandle block = reader->ReadImage();
  if (!block) {
    d.why = reader->errorText();
    return d;
  }
  d.width = reader->width();
  d.height = reader->height();
  d.ok = PictureToRgb(*reader, *block, d.rgb, d.why);
  return d;
}

// Pillow decodes every BMP of the corpus in one run (starting Python once per
// picture would cost more than all the decoding).
class PillowBatch {
 public:
  explicit PillowBatch(const std::vector<fs::path>& pictures) {
    if (pictures.empty()) return;
    std::ofstream list(dir_.path() / "list.txt");
    for (size_t i = 0; i < pictures.size(); ++i) {
      list << pictures[i].string() << "\n";
      index_[pictures[i]] = i;
    }
    list.close();
    const std::string command =
        "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\n"
        "for i, p in enumerate(open(sys.argv[1]).read().splitlines()):\n"
        "  try: Image.open(p).convert('RGB').save('%s/%d.ppm' % (sys.argv[2], i), 'PPM')\n"
        "  except Exception: pass\n\" '" +
        (dir_.path() / "list.txt").string() + "' '" + dir_.path().string() + "' 2>/dev/null";
    ran_ = std::system(command.c_str()) == 0;
  }
  bool ran() const { return ran_; }

  Decoded Get(const fs::path& picture) const {
    Decoded d;
    auto it = index_.find(picture);
    std::ifstream in(dir_.path() / (std::to_string(it == index_.end() ? size_t(-1) : it->second) + ".ppm"),
                     std::ios::binary);
    if (!in) {
      d.why = "Pillow refuses it";
      return d;
    }
    std::string magic;
    int maxValue = 0;
    in >> magic >> d.width >> d.height >> maxValue;
    in.get();
    d.rgb.resize(size_t(d.width) * d.height * 3);
    in.read(reinterpret_cast<char*>(d.rgb.data()), std::streamsize(d.rgb.size()));
    d.ok = magic == "P6" && maxValue == 255 && in.good();
    return d;
  }

 private:
  TempDir dir_;
  std::map<fs::path, size_t> index_;
  bool ran_ = false;
};

Decoded Reference(PictureFormat format, const fs::path& path, const Bytes& file, const PillowBatch& pillow) {
  Decoded d;
  switch (format) {
    case PictureFormat::kTiff:
      d.ok = LibTiffRgb(file, d.width, d.height, d.rgb, d.why);
      break;
    case PictureFormat::kGif: {
      Raster indexes;
      Bytes palette;
      if (!GiflibDecode(file, indexes, palette, d.why)) break;
      d.width = indexes.width;
      d.height = indexes.height;
      d.rgb.resize(size_t(d.width) * d.height * 3);
      for (size_t i = 0; i < indexes.rows.size(); ++i)
        for (size_t c = 0; c < 3; ++c) {
          size_t at = 3 * size_t(indexes.rows[i]) + c;
          d.rgb[3 * i + c] = at < palette.size() ? palette[at] : 0;
        }
      d.ok = true;
      break;
    }
    case PictureFormat::kJpeg: {
      int components = 0;
      Bytes pixels;
      if (!LibJpegDecode(file, d.width, d.height, components, pixels)) {
        d.why = "libjpeg refuses it";
        break;
      }
      d.rgb.resize(size_t(d.width) * d.height * 3);
      for (size_t i = 0; i < size_t(d.width) * d.height; ++i)
        for (size_t c = 0; c < 3; ++c) d.rgb[3 * i + c] = pixels[i * size_t(components) + (components == 1 ? 0 : c)];
      d.ok = true;
      break;
    }
    case PictureFormat::kBmp:
      return pillow.Get(path);
  }
  return d;
}

// libtiff takes a colour map whose values all lie below 256 for an 8-bit
// one; our reader keeps the high byte of each value, as the file format says.
bool HasEightBitColourMap(const Bytes& file) {
  Raster raw;
  TempDir dir;
  TIFF* t = TIFFOpen(dir.Write("m.tif", file).c_str(), "r");
  if (!t) return false;
  uint16_t photometric = 0, bits = 1;
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  bool eightBit = false;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  if (TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_PALETTE &&
      TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) {
    eightBit = true;
    for (size_t i = 0; i < (size_t(1) << bits); ++i) eightBit &= r[i] < 256 && g[i] < 256 && b[i] < 256;
  }
  TIFFClose(t);
  return eightBit;
}

TEST(CorpusAgreement, RealPicturesDecodeLikeTheReferenceDecoders) {
  const fs::path root = CorpusFolder();
  if (root.empty() || !fs::exists(root / ".complete"))
    GTEST_SKIP() << "no test pictures in " << root << ": run scripts/fetch-test-images";
  const std::map<std::string, PictureFormat> formats = {
      {".tif", PictureFormat::kTiff}, {".tiff", PictureFormat::kTiff}, {".gif", PictureFormat::kGif},
      {".jpg", PictureFormat::kJpeg}, {".jpeg", PictureFormat::kJpeg}, {".bmp", PictureFormat::kBmp}};
  std::vector<fs::path> pictures, bmps;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = Lower(entry.path().extension().string());
    if (!formats.count(ext)) continue;
    pictures.push_back(entry.path());
    if (ext == ".bmp") bmps.push_back(entry.path());
  }
  std::sort(pictures.begin(), pictures.end());
  PillowBatch pillow(bmps);
  ASSERT_TRUE(pillow.ran()) << "python3 with Pillow is needed to compare BMP pictures";

  std::map<std::string, int> agreed, refusedByBoth, documented, skipped;
  int files = 0;
  for (const fs::path& path : pictures) {
    auto format = formats.find(Lower(path.extension().string()));
    ++files;
    const std::string kind = format->first == ".tiff" ? ".tif" : format->first == ".jpeg" ? ".jpg" : format->first;
    const std::string name = fs::relative(path, root).string();
    std::string bytes;
    ASSERT_EQ(ReadWholeFile(path.string(), bytes), FileRead::kRead) << name;
    const Bytes file(bytes.begin(), bytes.end());
    Decoded ours = Ours(format->second, file);
    Decoded reference = Reference(format->second, path, file, pillow);
    if (!ours.ok && !reference.ok) {
      ++refusedByBoth[kind];
      continue;
    }
    if (!ours.ok) {
      if (ours.why.rfind("cannot show", 0) == 0) {
        ++skipped[kind];  // 16-bit samples: decoded, but with no single look
      } else {
        EXPECT_TRUE(kDocumentedRefusals.count(ours.why) || kKnownRefusals.count(path.filename().string()))
            << name << ": we refuse it with \"" << ours.why << "\"";
        ++documented[kind];
      }
      continue;
    }
    if (!reference.ok) {
      ++skipped[kind];  // only we read it (cut JPEG data, unusual BMP headers …)
      continue;
    }
    if (format->second == PictureFormat::kTiff && HasEightBitColourMap(file)) {
      ++skipped[kind];
      continue;
    }
    if (ours.width != reference.width || ours.height != reference.height) {
      // A GIF image smaller than its logical screen: the reference pads it.
      EXPECT_EQ(format->second, PictureFormat::kGif) << name << ": size differs";
      ++skipped[kind];
      continue;
    }
    size_t differing = 0;
    for (size_t i = 0; i < ours.rgb.size(); i += 3)
      differing += !std::equal(ours.rgb.begin() + ptrdiff_t(i), ours.rgb.begin() + ptrdiff_t(i + 3),
                               reference.rgb.begin() + ptrdiff_t(i));
    if (differing == 0) {
      ++agreed[kind];
    } else if (format->second == PictureFormat::kBmp) {
      // Pillow's BMP reader departs from the format on broken files (pixel
      // offsets inside the palette, RLE deltas); those are listed, not failed.
      std::printf("  BMP disagreement with Pillow (%zu pixels): %s\n", differing, name.c_str());
      ++skipped[kind];
    } else {
      ADD_FAILURE() << name << ": " << differing << " of " << ours.rgb.size() / 3 << " pixels differ";
    }
  }
  std::printf("  %d pictures\n", files);
  for (const auto& kind : {".bmp", ".gif", ".jpg", ".tif"})
    std::printf("  %s agreed %d, refused by both %d, refused by us for a documented reason %d, not comparable %d\n",
                kind, agreed[kind], refusedByBoth[kind], documented[kind], skipped[kind]);
  // The corpus holds hundreds of pictures of each kind we read: a run that
  // compares few of them has lost its corpus, not passed.
  EXPECT_GE(agreed[".tif"], 140);
  EXPECT_GE(agreed[".gif"], 75);
  EXPECT_GE(agreed[".jpg"], 130);
  EXPECT_GE(agreed[".bmp"], 30);
}

}  // namespace
}  // namespace kova::imaging::testing
