// UTF-8 <-> wide text, and text-table patterns. Wide strings are UTF-16
// where wchar_t has 16 bits (Windows) and UTF-32 elsewhere.
#pragma once
#include <string>
#include <string_view>

// Converts up to the first NUL byte; malformed sequences become U+FFFD.
std::wstring UTF8ToWide(std::string_view text);
std::string WideToUTF8(std::wstring_view text);

// Formats a text-table pattern: each "%s" (or "%ls", "%S") takes the next
// argument, missing arguments give empty text, "%%" is a percent sign.
std::wstring FormatTextPattern(std::wstring_view pattern, const std::wstring* args, size_t count);
