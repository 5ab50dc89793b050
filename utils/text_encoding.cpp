/*
 * Converts by hand, one code point at a time. UTF8ToWide reads a lead byte and its continuation
 * bytes, checks the value and hands it to AppendCodePoint, which splits it where wchar_t has 16
 * bits. WideToUTF8 joins such pairs again and writes one to four bytes. Neither reports an error:
 * malformed input shows up as U+FFFD in the result.
 */
#include "text_encoding.h"

namespace {

// Where wchar_t has 16 bits, a value from 0x10000 up becomes a surrogate pair: U+1F600 leaves
// 0xF600, whose upper part gives D83D and whose low ten bits give DE00.
void AppendCodePoint(std::wstring& out, char32_t cp) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(cp);
}

}  // namespace

std::wstring UTF8ToWide(std::string_view text) {
    size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        // min is the smallest value that needs this sequence length; anything lower was written
        // with too many bytes.
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            out += static_cast<wchar_t>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from F8 up, is replaced on its own.
            out += L'\xFFFD';
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (; j < text.size() && j <= i + extra; ++j) {
            unsigned char d = static_cast<unsigned char>(text[j]);
            // Stops at the first byte that is no continuation, so j marks the end of what belongs
            // to this sequence.
            if ((d & 0xC0) != 0x80) break;
            cp = cp << 6 | (d & 0x3F);
        }
        // Refuses sequences cut short, overlong forms (C0 80 gives 0, below 0x80), values past
        // U+10FFFF and encoded surrogates (ED A0 80 gives D800).
        if (j != i + 1 + extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += L'\xFFFD';
            // The byte that broke the sequence is read again as a new start: E2 82 41 gives one
            // U+FFFD and then "A".
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        AppendCodePoint(out, cp);
        i = j;
    }
    return out;
}

std::string WideToUTF8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate is joined only with a low one right after it; otherwise it falls
            // through to the replacement below.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and the extra ++i skips the
                // second half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
                ++i;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // lone surrogate
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // The lead byte takes the top four bits and each later byte six: U+20AC becomes E2 82
            // AC.
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}
