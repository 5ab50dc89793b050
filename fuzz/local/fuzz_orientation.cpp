// The start of a picture file as the JPEG orientation reader sees it: any
// bytes give a tag of 0..8, never a read outside them.
#include <cstdint>

#include "local/jpeg_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (kova::local::JpegOrientation(data, size) > 8) __builtin_trap();
  return 0;
}
