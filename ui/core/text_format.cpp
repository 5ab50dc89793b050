/*
 * Counts frame characters line by line in one pass, stopping at a line's second.
 */
#include "text_format.h"

bool HasBoxDrawnTable(std::wstring_view text) {
    int inLine = 0;
    for (wchar_t c : text) {
        if (c == L'\n') inLine = 0;
        else if (c >= 0x2500 && c <= 0x257F && ++inLine >= 2) return true;
    }
    return false;
}
