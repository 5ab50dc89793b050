// Pictures made by the tests themselves.
#pragma once
#include <string>

// One line of black text on white, drawn with GDI+ and saved as a 24-bit BMP.
bool DrawTextPicture(const std::wstring& path, const wchar_t* text);
