#include <windows.h>

#include "reader_message.h"

namespace kova::imaging {

// The recognizer works in the ANSI code page throughout.
void ShowPlatformMessage(const std::string& text, const char* title, unsigned style) {
  MessageBoxA(nullptr, text.c_str(), title, style);
}

}  // namespace kova::imaging
