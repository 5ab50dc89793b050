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

// Whether the text holds a box-drawn table: a line with at least two
// characters of the box-drawing block (U+2500 to U+257F), as the table
// layout frames its grids.
bool HasBoxDrawnTable(std::wstring_view text);
