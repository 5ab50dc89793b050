// imgdump PICTURE OUT.ppm
// Decodes PICTURE with the reader its extension names, writes it as a binary
// PPM and prints one line: width, height, bits per pixel, photometric code,
// compression code and resolution. On a reader failure it prints the reader's
// error text and exits 1.
#include <cstdio>
#include <memory>

#include "page_image.h"
#include "picture_look.h"
#include "readers.h"

using namespace kova::imaging;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: imgdump PICTURE OUT.ppm\n");
    return 2;
  }
  std::unique_ptr<ImageFileReader> reader;
  try {
    reader = CreateImageReader(argv[1]);
  } catch (const FileOpenError&) {
    std::printf("cannot open %s\n", argv[1]);
    return 1;
  }
  if (!reader) {
    std::printf("no reader for %s\n", argv[1]);
    return 1;
  }
  ImageBlockHandle block = reader->ReadImage();
  if (!block) {
    std::printf("%s\n", reader->errorText().c_str());
    return 1;
  }
  int32_t xDpi = 0, yDpi = 0;
  ResolutionFromBlock(block->header(), xDpi, yDpi);
  std::printf("width %u height %u bpp %u photometric %u compression %u resolution %dx%d\n", reader->width(),
              reader->height(), reader->bitsPerPixel(), reader->photometric(), reader->compression(), xDpi, yDpi);
  std::vector<uint8_t> rgb;
  std::string reason;
  if (!PictureToRgb(*reader, *block, rgb, reason)) {
    std::printf("%s\n", reason.c_str());
    return 1;
  }
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::printf("cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "P6\n%u %u\n255\n", reader->width(), reader->height());
  bool ok = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) {
    std::printf("cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
