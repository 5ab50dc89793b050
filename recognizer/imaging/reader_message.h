// Message boxes the JPEG reader shows. The core only calls ShowReaderMessage;
// the platform decides how the message reaches a person (a message box on
// Windows, standard error elsewhere), and tests can catch the messages.
#pragma once

#include <string>

namespace kova::imaging {

inline constexpr unsigned kMessageOk = 0x00;
inline constexpr unsigned kMessageIconError = 0x10;

using ReaderMessageHook = void (*)(const std::string& text, const char* title, unsigned style);

// nullptr restores the platform's own way.
void SetReaderMessageHook(ReaderMessageHook hook);
// title may be null (the system's default caption).
void ShowReaderMessage(const std::string& text, const char* title, unsigned style);

// Implemented once per platform.
void ShowPlatformMessage(const std::string& text, const char* title, unsigned style);

}  // namespace kova::imaging
