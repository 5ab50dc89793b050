/*
 * Runs the JPEG reader over fuzzed bytes through the shared read-and-check routine.
 */
#include "fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kova::imaging::FuzzReader(kova::imaging::PictureFormat::kJpeg, data, size);
}
