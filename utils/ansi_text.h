// Text in the system's ANSI code page (what older interfaces, INI values and
// the recognizer's paths use) and wide text.
#pragma once
#include <string>

std::wstring WidenAnsi(const std::string& text);
std::string NarrowAnsi(const std::wstring& text);
