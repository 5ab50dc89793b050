// Formatted label and button text: split into runs and stripped. Text
// without markup characters comes back as it went in, carriage returns
// aside (a line break is the line feed alone).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "toolkit/core/formatted_text.h"

using namespace toolkit::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = FuzzWideText(data, size);
    std::wstring joined;
    for (const TextRun& run : ParseFormattedText(text)) joined += run.text;
    if (StripFormatting(text) != joined) __builtin_trap();
    if (text.find_first_of(L"<{") == std::wstring::npos) {
        std::wstring plain;
        for (wchar_t c : text)
            if (c != L'\r') plain += c;
        if (joined != plain) __builtin_trap();
    }
    return 0;
}
