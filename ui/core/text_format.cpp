#include "text_format.h"

#include <vector>

std::wstring FormatText(std::wstring_view format, std::initializer_list<TextArg> args) {
    std::vector<const TextArg*> list;
    for (const TextArg& a : args) list.push_back(&a);
    size_t next = 0;
    std::wstring out;
    for (size_t i = 0; i < format.size(); ++i) {
        wchar_t c = format[i];
        if (c != L'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        wchar_t desc = format[i + 1];
        if (desc == L'%') {
            out += L'%';
            ++i;
        } else if (desc == L'd' || desc == L's') {
            if (next < list.size()) {
                const TextArg& a = *list[next];
                if (const auto* n = std::get_if<long long>(&a)) out += std::to_wstring(*n);
                else out += std::get<std::wstring>(a);
            }
            ++next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

bool HasBoxDrawnTable(std::wstring_view text) {
    int inLine = 0;
    for (wchar_t c : text) {
        if (c == L'\n') inLine = 0;
        else if (c >= 0x2500 && c <= 0x257F && ++inLine >= 2) return true;
    }
    return false;
}
