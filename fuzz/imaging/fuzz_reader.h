// One reader over the fuzzer's bytes: construct, read, and check that the
// block holds every row it claims (the sanitizers watch the decoding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "reader_message.h"
#include "readers.h"

namespace kova::imaging {

// Largest picture block a fuzzed input may ask for. Giant declared sizes fail
// at the allocation instead of zeroing megabytes per input; the decoders run
// the same code on small blocks. KOVA_FUZZ_BLOCK_BYTES overrides it.
inline size_t FuzzBlockLimit() {
  const char* text = std::getenv("KOVA_FUZZ_BLOCK_BYTES");
  const long long bytes = text ? std::atoll(text) : 0;
  return bytes > 0 ? size_t(bytes) : size_t(256) << 10;
}

inline int FuzzReader(PictureFormat format, const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    SetReaderMessageHook([](const std::string&, const char*, unsigned) {});
    SetMaxImageBlockBytes(FuzzBlockLimit());
    return true;
  }();
  (void)quiet;
  auto reader = CreateImageReader(format, data, size);
  reader->GetFormatWord();
  ImageBlockHandle block = reader->ReadImage();
  if (!block) return 0;
  const size_t rowBytes = (size_t(reader->width()) * reader->bitsPerPixel() + 7) / 8;
  const size_t expected = kImageBlockHeaderSize + rowBytes * reader->height();
  if (block->size() < expected) __builtin_trap();
  volatile uint8_t last = block->data()[block->size() - 1];
  (void)last;
  return 0;
}

}  // namespace kova::imaging
