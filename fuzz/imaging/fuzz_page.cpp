// Page preparation over fuzzed pictures: the first byte picks the format, the
// next eight a region; the rest is the picture, loaded through a file as the
// recognizer does, then prepared and binarised region by region.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_reader.h"
#include "image_file_reader.h"
#include "page_preparation.h"
#include "reader_message.h"

using namespace kova::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    SetReaderMessageHook([](const std::string&, const char*, unsigned) {});
    SetMaxImageBlockBytes(FuzzBlockLimit());
    char templ[] = "/tmp/kova-fuzz-page-XXXXXX";
    return std::string(mkdtemp(templ));
  }();
  if (size < 9) return 0;
  static const char* const kExtensions[] = {".bmp", ".gif", ".tif", ".jpg"};
  const std::string path = folder + "/page" + kExtensions[data[0] % 4];
  int16_t region[4];
  std::memcpy(region, data + 1, sizeof region);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 9, 1, size - 9, f);
  std::fclose(f);

  RecognitionPages pages;
  if (PreparePage(pages, path) == kPageOk) {
    InvertIfMostlyBlack(pages.bilevelPage);
    ClearRegion(pages.bilevelPage, region[0], region[1], region[2], region[3]);
    if (!pages.greyPage.IsEmpty()) {
      BinarizeRegion(pages, region[0], region[1], region[2], region[3], data[0] & 4);
    } else {
      InvertRegionIfDark(pages.bilevelPage, region[0], region[1], region[2], region[3]);
    }
  }
  ReleasePage(pages);
  return 0;
}
