/*
 * Builds form bodies and query strings by escaping each key and value separately, so the = and &
 * put between them remain the only separators.
 */
#include "form_encoding.h"

std::string EscapeFormComponent(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that a byte above 127 still gives table indexes from 0 to 15: 0xE9 becomes %E9
    // through 14 and 9.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string FormEncode(const RequestOptions& parameters) {
    std::string out;
    for (const auto& [key, value] : parameters) {
        out += EscapeFormComponent(key);
        out += '=';
        out += EscapeFormComponent(value);
        // The last pair ends in & as well: a=1 and b=2 give a=1&b=2&.
        out += '&';
    }
    return out;
}

std::string AppendQuery(const std::string& address, const RequestOptions& parameters) {
    if (parameters.empty()) return address;
    std::string out = address;
    out += address.find('?') == std::string::npos ? '?' : '&';
    out += FormEncode(parameters);
    return out;
}
