// Filling a message text with its one argument.
#pragma once
#include <string>
#include <string_view>

// The text-table value acts as the format: the first "%s" takes the argument,
// "%%" stands for "%", and anything else (a further "%s", "%d", a lone "%")
// stays as written. Values come from a data file, so they are never handed
// to printf.
std::wstring FormatWithOneString(std::wstring_view format, std::wstring_view argument);
