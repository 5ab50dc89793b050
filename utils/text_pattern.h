// Text-table values filled with their arguments: the one way every message,
// label and result line of a text table is formatted. Values come from a
// data file, so they are never handed to printf: each "%s" (or "%ls", "%S")
// and "%d" takes the next argument in order, a placeholder without an
// argument gives nothing, "%%" stands for "%", and any other "%" stays as
// written. An argument is inserted as it is, never read as a pattern.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

using TextArg = std::variant<long long, std::wstring>;

std::wstring FormatText(std::wstring_view pattern, const TextArg* args, size_t count);
inline std::wstring FormatText(std::wstring_view pattern, std::initializer_list<TextArg> args) {
    return FormatText(pattern, args.begin(), args.size());
}
