// A packed DIB as another program may put it on the clipboard (or a scanner
// deliver it): accepted ones must frame every byte they claim, with the
// pixels inside the bytes given.
#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/core/packed_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view dib(reinterpret_cast<const char*>(data), size);
  std::string bmp;
  if (PackedDibToBmpFile(dib, bmp) != DibProblem::None) return 0;
  uint32_t fileSize = 0, pixelOffset = 0;
  std::memcpy(&fileSize, bmp.data() + 2, 4);
  std::memcpy(&pixelOffset, bmp.data() + 10, 4);
  if (fileSize != bmp.size() || pixelOffset > bmp.size() || bmp.size() != size + 14) __builtin_trap();
  return 0;
}
