/*
 * Builds the text in one pass over the format, so a "%s" or "%%" inside the argument is copied as
 * it stands and never expanded.
 */
#include "message_text.h"

std::wstring FormatWithOneString(std::wstring_view format, std::wstring_view argument) {
    std::wstring out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size()) {
            wchar_t next = format[i + 1];
            if (next == L'%') {
                out.push_back(L'%');
                ++i;
                continue;
            }
            // Once used is set, a further "%s" falls through to the plain copy: "%s-%s" with "a"
            // gives "a-%s".
            if (next == L's' && !used) {
                out.append(argument);
                used = true;
                ++i;
                continue;
            }
        }
        out.push_back(format[i]);
    }
    return out;
}
