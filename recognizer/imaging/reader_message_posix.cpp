/*
 * Prints messages to standard error, putting "message" where the title is null.
 */
#include <cstdio>

#include "reader_message.h"

namespace kova::imaging {

void ShowPlatformMessage(const std::string& text, const char* title, unsigned style) {
  std::fprintf(stderr, "%s: %s\n", title ? title : "message", text.c_str());
}

}  // namespace kova::imaging
