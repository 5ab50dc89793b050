// Fills a text-table value with its arguments. Values come from a data file,
// so they are never handed to printf: "%d" and "%s" take the next argument
// in order (a missing one gives nothing), "%%" stands for "%", and any
// other "%" stays as written.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

using TextArg = std::variant<long long, std::wstring>;

std::wstring FormatText(std::wstring_view format, std::initializer_list<TextArg> args);
