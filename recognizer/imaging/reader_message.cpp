/*
 * Passes messages to the installed hook, or to the platform when there is none.
 */
#include "reader_message.h"

#include <atomic>

namespace kova::imaging {

namespace {
std::atomic<ReaderMessageHook> gHook{nullptr};
}

void SetReaderMessageHook(ReaderMessageHook hook) { gHook = hook; }

void ShowReaderMessage(const std::string& text, const char* title, unsigned style) {
  // One load, so the pointer tested is the one called.
  if (ReaderMessageHook hook = gHook.load()) {
    hook(text, title, style);
  } else {
    ShowPlatformMessage(text, title, style);
  }
}

}  // namespace kova::imaging
