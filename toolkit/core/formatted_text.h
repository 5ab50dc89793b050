// Formatted text of labels and buttons: "<f 1>..</f>" font by index,
// "<c #rrggbb>..</c>" colour, "<b>", "<i>", "<u>", "<n>" line break, and
// "{f name size}..{/f}" a font by face and size. Portable.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit::core {

struct TextStyle {
    int fontIndex = -1;          // -1: the control's own font
    std::wstring fontFace;       // set by {f name size}; overrides fontIndex
    int fontSize = 0;
    uint32_t color = 0;          // 0xAARRGGBB; 0 = the control's text colour
    bool bold = false, italic = false, underline = false;
    bool operator==(const TextStyle&) const = default;
};

struct TextRun {
    std::wstring text;           // "\n" alone for a line break
    TextStyle style;
};

// Splits formatted text into runs. Unknown tags and unmatched closing tags
// are kept as literal text; unclosed tags run to the end.
std::vector<TextRun> ParseFormattedText(std::wstring_view text);

// The text without markup (what a plain control or the clipboard shows).
std::wstring StripFormatting(std::wstring_view text);

}  // namespace toolkit::core
