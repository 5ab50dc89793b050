/*
 * Maps output formats to and from their names, stored numbers and file extensions, and encodes
 * wide text as UTF-8 or UTF-16 little-endian bytes. Both encoders take their code points from
 * ForEachCodePoint, which has already joined surrogate pairs and replaced invalid values, so they
 * only decide how a code point becomes bytes. Nothing is shared between calls, so they can come in
 * any order.
 */
#include "output_format.h"

namespace kova::output {
namespace {

struct Name {
    std::wstring_view name;
    OutputFormat format;
};
// Compared exactly, so the case of the name matters.
constexpr Name kNames[] = {{L"text", OutputFormat::Utf16Text},
                           {L"utf8", OutputFormat::Utf8Text},
                           {L"markdown", OutputFormat::Markdown},
                           {L"json", OutputFormat::Json},
                           {L"pdf", OutputFormat::Pdf}};

// Calls emit with each code point of the text.
template <typename Emit>
void ForEachCodePoint(std::wstring_view text, Emit emit) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        // Only a 16-bit wchar_t holds pairs: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
            static_cast<char32_t>(text[i + 1]) >= 0xDC00 && static_cast<char32_t>(text[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        emit(c);
    }
}

}  // namespace

bool ParseOutputFormat(std::wstring_view name, OutputFormat& format) {
    for (const Name& n : kNames)
        if (n.name == name) {
            format = n.format;
            return true;
        }
    // The caller's format keeps its old value here.
    return false;
}

OutputFormat OutputFormatFromSetting(int value) {
    // The range is checked before the cast; 4 is Pdf, so a format added after it needs a higher
    // bound.
    return value >= 0 && value <= 4 ? static_cast<OutputFormat>(value) : OutputFormat::Utf16Text;
}

int OutputFormatSetting(OutputFormat format) { return static_cast<int>(format); }

const wchar_t* FileExtension(OutputFormat format) {
    switch (format) {
    case OutputFormat::Markdown: return L".md";
    case OutputFormat::Json: return L".json";
    case OutputFormat::Pdf: return L".pdf";
    default: return L".txt";
    }
}

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    });
    return out;
}

std::string ToUtf16Le(std::wstring_view text, bool byteOrderMark) {
    std::string out;
    auto unit = [&](char32_t u) {
        // Low byte first whatever the machine's own byte order, so the mark comes out as FF FE.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    if (byteOrderMark) unit(0xFEFF);
    ForEachCodePoint(text, [&](char32_t c) {
        if (c < 0x10000) {
            unit(c);
        } else {
            // The 20 bits left after subtracting 0x10000 are split ten and ten.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    });
    return out;
}

}  // namespace kova::output
