// Bytes read from a recognizer's result pipe: an accepted message is exactly
// the one its fields encode to.
#include <cstdint>
#include <string_view>

#include "result_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kova::recognizer::ResultMessage message;
  if (!kova::recognizer::DecodeResultMessage(bytes, message)) return 0;
  if (kova::recognizer::EncodeResultMessage(message) != bytes) __builtin_trap();
  return 0;
}
