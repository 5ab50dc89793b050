// Bytes read from a recognizer's result pipe: an accepted message is exactly
// the one its fields encode to, and a stream's leading message is measured
// without reading past the bytes.
#include <cstdint>
#include <string_view>

#include "result_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t leading = kova::recognizer::LeadingMessageLength(bytes);
  if (leading != 0 && leading != kova::recognizer::kNotAMessage && leading > size) __builtin_trap();
  kova::recognizer::ResultMessage message;
  if (!kova::recognizer::DecodeResultMessage(bytes, message)) return 0;
  // A whole message is its own leading message.
  if (leading != size) __builtin_trap();
  if (kova::recognizer::EncodeResultMessage(message) != bytes) __builtin_trap();
  return 0;
}
