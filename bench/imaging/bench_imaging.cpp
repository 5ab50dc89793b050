// bench_imaging [SECONDS_PER_CASE]
// Prints, per picture, the time our reader and the reference decoder take to
// decode the same file (best CPU time of several runs) and their ratio; then the local
// threshold over a whole grey page at 300 and 600 dpi in nanoseconds per pixel.
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <string>

#include "page_preparation.h"
#include "readers.h"
#include "test_pictures.h"

using namespace kova::imaging;
using namespace kova::imaging::testing;
using Clock = std::chrono::steady_clock;

namespace {

double secondsPerCase = 1.0;

// CPU time of this thread in milliseconds: on a shared machine, wall time
// mostly measures the neighbours.
double CpuMs() {
  // The value covers the calling thread only, so work that a decoder handed to other threads would
  // not be counted.
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Best CPU time of repeated runs, in milliseconds.
double Best(const std::function<bool()>& run) {
  // The minimum is kept because interruptions and cold caches only add time. Two clocks are at
  // work: CPU time measures each run, wall time decides how long to go on. At least three runs are
  // made, even when the seconds per case are 0.
  double best = 1e30;
  const auto start = Clock::now();
  int runs = 0;
  do {
    const double t0 = CpuMs();
    // A failed decode stops the program, since its short time would otherwise become the best one.
    if (!run()) {
      std::fprintf(stderr, "decode failed\n");
      std::exit(1);
    }
    best = std::min(best, CpuMs() - t0);
    ++runs;
  } while (runs < 3 || std::chrono::duration<double>(Clock::now() - start).count() < secondsPerCase);
  return best;
}

// Creating the reader is part of the measured time, just as the reference functions open their
// file in each run.
bool OursFromFile(const std::string& path) {
  std::unique_ptr<ImageFileReader> reader = CreateImageReader(path);
  return reader && reader->ReadImage() != nullptr;
}

bool LibTiffFromFile(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return false;
  uint32_t h = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  // One buffer takes all strips one after another. Its size is the bytes of a row times the rows,
  // and each read is limited to what is left of it.
  std::vector<uint8_t> out(size_t(TIFFScanlineSize(t)) * h);
  bool ok = true;
  const tstrip_t strips = TIFFNumberOfStrips(t);
  size_t at = 0;
  for (tstrip_t s = 0; s < strips && ok; ++s) {
    tmsize_t n = TIFFReadEncodedStrip(t, s, out.data() + at, tmsize_t(out.size() - at));
    ok = n >= 0;
    // On an error n is negative and this sum is meaningless, but ok is then false and ends the
    // loop before the offset is used again.
    at += size_t(n);
  }
  TIFFClose(t);
  return ok;
}

bool GiflibFromFile(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  bool ok = DGifSlurp(gif) == GIF_OK;
  DGifCloseFile(gif, &error);
  return ok;
}

bool LibJpegFromFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct d;
  jpeg_error_mgr e;
  // The standard error manager ends the program on a fatal error, so false comes back only when
  // the file does not open.
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  // This must stand between reading the header, which sets the default colour space, and starting
  // the decoder. With RGB forced, grey pictures also give three bytes per pixel, as the buffer
  // size assumes.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> out(size_t(d.output_width) * d.output_height * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = out.data() + size_t(d.output_width) * 3 * d.output_scanline;
    // The call advances output_scanline, which moves both the loop and the row pointer.
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return true;
}

void Compare(const char* name, const std::string& path, const std::function<bool(const std::string&)>& reference,
             uint64_t pixels) {
  const double ours = Best([&] { return OursFromFile(path); });
  const double ref = Best([&] { return reference(path); });
  // A ratio above 1 means that our reader is faster: 10 ms against 20 ms prints 2.00. Pixels per
  // millisecond divided by 1000 are megapixels per second, so 8,699,840 pixels in 10 ms give
  // 870.0.
  std::printf("%-34s %9.2f ms %9.2f ms   %5.2f×   %7.1f Mpixel/s\n", name, ours, ref, ref / ours,
              double(pixels) / ours / 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is not a number gives 0, which leaves the minimum of three runs per case.
  if (argc > 1) secondsPerCase = std::atof(argv[1]);
  TIFFSetWarningHandler(nullptr);
  TempDir dir;
  // An A4 page at 300 dpi.
  const uint32_t w = 2480, h = 3508;
  const Raster text = MakeRaster(w, h, 1, 1);
  const Raster grey = MakeRaster(w, h, 8, 2);
  const Raster colour = MakeRaster(w / 2, h / 2, 24, 3);
  const uint64_t page = uint64_t(w) * h;

  std::printf("%-34s %12s %12s %8s %18s\n", "picture (A4, 300 dpi)", "ours", "reference", "ratio", "ours");
  struct TiffCase {
    const char* name;
    const Raster* raster;
    TiffSpec desc;
  } tiffs[] = {
      {"TIFF 1-bit T.6 (G4)", &text, {.compression = COMPRESSION_CCITTFAX4}},
      {"TIFF 1-bit T.4 2-D (G3)", &text, {.compression = COMPRESSION_CCITTFAX3, .group3Options = GROUP3OPT_2DENCODING}},
      {"TIFF 1-bit modified Huffman", &text, {.compression = COMPRESSION_CCITTRLE}},
      {"TIFF 1-bit PackBits", &text, {.compression = COMPRESSION_PACKBITS, .rowsPerStrip = 64}},
      {"TIFF 8-bit LZW", &grey, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_MINISBLACK, .rowsPerStrip = 64}},
      {"TIFF 8-bit LZW, predictor", &grey, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_MINISBLACK, .predictor = 2, .rowsPerStrip = 64}},
      {"TIFF 8-bit uncompressed", &grey, {.photometric = PHOTOMETRIC_MINISBLACK, .rowsPerStrip = 64}},
      {"TIFF RGB LZW (half page)", &colour, {.compression = COMPRESSION_LZW, .photometric = PHOTOMETRIC_RGB, .rowsPerStrip = 64}},
  };
  for (const TiffCase& c : tiffs) {
    // The position in the array makes the file name, p0.tif to p7.tif, so each case has its own
    // file.
    const std::string path = dir.Write(std::string("p") + std::to_string(&c - tiffs) + ".tif", MakeTiff(*c.raster, c.desc));
    // The pixel count comes from the raster itself because the colour one has half the width and
    // height, only a quarter of the page's pixels.
    Compare(c.name, path, LibTiffFromFile, uint64_t(c.raster->width) * c.raster->height);
  }
  Raster indexes = grey;
  Compare("GIF 8-bit", dir.Write("p.gif", MakeGif(indexes, {})), GiflibFromFile, page);
  Compare("GIF 8-bit interlaced", dir.Write("pi.gif", MakeGif(indexes, {8, true, false})), GiflibFromFile, page);
  Compare("JPEG colour", dir.Write("c.jpg", MakeJpeg(w, h, 3)), LibJpegFromFile, page);
  Compare("JPEG grey", dir.Write("g.jpg", MakeJpeg(w, h, 1)), LibJpegFromFile, page);

  // The local threshold over a whole page: its cost per pixel must not grow
  // with the page.
  std::printf("\n%-34s %12s %14s\n", "LocalThreshold, whole page", "time", "per pixel");
  for (uint32_t dpi : {300u, 600u}) {
    // Multiplying before dividing keeps the integers exact: 600 dpi gives 4960 by 7016 pixels,
    // four times the 300 dpi page.
    const int32_t pw = int32_t(w * dpi / 300), ph = int32_t(h * dpi / 300);
    PageImage g, b;
    g.Create(pw, ph, 8, int32_t(dpi), int32_t(dpi));
    Raster content = MakeRaster(uint32_t(pw), uint32_t(ph), 8, 9);
    // The raster's rows lie pw bytes apart, while the page is addressed through Row(y), so the
    // copy does not depend on how the page spaces its rows.
    for (int32_t y = 0; y < ph; ++y) std::copy_n(content.rows.data() + size_t(y) * size_t(pw), pw, g.Row(y));
    b.Create(pw, ph, 1, int32_t(dpi), int32_t(dpi));
    // Both pages are made outside the timed function, so only the threshold is measured. It
    // reports no failure here, hence the fixed true.
    const double ms = Best([&] {
      LocalThreshold(g, b, 0, 0, pw, ph, 0.2, 255);
      return true;
    });
    // Milliseconds times 1e6 are nanoseconds: 87 ms for the 300 dpi page is about 10.0 ns per
    // pixel. Similar figures at both resolutions mean that the cost grows in step with the pixel
    // count.
    std::printf("A4 grey page at %4u dpi %10s %9.1f ms %11.1f ns\n", dpi, "", ms, ms * 1e6 / (double(pw) * ph));
  }
  return 0;
}
