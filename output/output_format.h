// The formats a batch's files and the console front end's results come in.
#pragma once
#include <string>
#include <string_view>

namespace kova::output {

enum class OutputFormat {
    Utf16Text,  // "text": UTF-16 little-endian with a byte-order mark (the default)
    Utf8Text,   // "utf8": UTF-8 without a byte-order mark
    Markdown,   // "markdown": box-drawn tables as Markdown tables, other lines as they are
    Json,       // "json": the lines with their boxes and confidences
    Pdf,        // "pdf": the picture with an invisible, searchable text layer
};

// "text", "utf8", "markdown", "json", "pdf"; false for anything else.
bool ParseOutputFormat(std::wstring_view name, OutputFormat& format);
// The value stored in the settings (0..4, in the order above); anything
// unknown is the default.
OutputFormat OutputFormatFromSetting(int value);
int OutputFormatSetting(OutputFormat format);
// ".txt" for both texts, ".md", ".json", ".pdf".
const wchar_t* FileExtension(OutputFormat format);

// Wide text (UTF-16 on Windows, UTF-32 elsewhere) as UTF-8 / as UTF-16 LE
// bytes; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::string ToUtf16Le(std::wstring_view text, bool byteOrderMark);

}  // namespace kova::output
