/*
 * Copies the pattern from left to right in one pass and puts arguments in for placeholders;
 * inserted text goes straight to the output and is not scanned again.
 */
#include "text_pattern.h"

namespace {

// The length of the placeholder at the start of text ("%s", "%ls", ...);
// 0 where text starts with none.
size_t PlaceholderLength(std::wstring_view text) {
    if (text.size() >= 2 && text[0] == L'%' && (text[1] == L's' || text[1] == L'S' || text[1] == L'd')) return 2;
    if (text.size() >= 3 && text[0] == L'%' && text[1] == L'l' && text[2] == L's') return 3;
    return 0;
}

// The argument's own type decides how it is written, not the placeholder's letter, so "%d" with a
// string inserts the string.
void AppendArgument(std::wstring& out, const TextArg& arg) {
    if (const auto* number = std::get_if<long long>(&arg)) out += std::to_wstring(*number);
    else out += std::get<std::wstring>(arg);
}

}  // namespace

std::wstring FormatText(std::wstring_view pattern, const TextArg* args, size_t count) {
    std::wstring out;
    size_t next = 0;
    for (size_t i = 0; i < pattern.size();) {
        // Tested before the placeholders, so "%%d" gives "%d" and takes no argument.
        if (pattern.compare(i, 2, L"%%") == 0) {
            out += L'%';
            i += 2;
        } else if (const size_t length = PlaceholderLength(pattern.substr(i))) {
            if (next < count) AppendArgument(out, args[next]);
            ++next;
            i += length;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}
