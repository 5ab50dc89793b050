// UTF-8 <-> wide text. Wide strings are UTF-16
// where wchar_t has 16 bits (Windows) and UTF-32 elsewhere.
#pragma once
#include <string>
#include <string_view>

// Converts up to the first NUL byte; malformed sequences become U+FFFD.
std::wstring UTF8ToWide(std::string_view text);
std::string WideToUTF8(std::wstring_view text);
