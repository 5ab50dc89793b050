// Skin attribute values: every parser over the same text. Besides the
// sanitizers' watch, a resolved skin path is a clean relative path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "toolkit/core/attributes.h"

using namespace toolkit::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = FuzzWideText(data, size);
    ParseRect(text);
    ParseSize(text);
    ParseColor(text);
    ParseBool(text);
    ParseInt(text);
    if (auto image = ParseImageSpec(text); image && text.empty() && !image->empty()) __builtin_trap();

    // The text split in two: a layout folder and a reference in it.
    const size_t half = text.size() / 2;
    const std::wstring path = ResolveSkinPath(text.substr(0, half), text.substr(half));
    if (!path.empty() && (path.front() == L'/' || path.back() == L'/')) __builtin_trap();
    if (path.find(L'\\') != std::wstring::npos || path.find(L"//") != std::wstring::npos) __builtin_trap();
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(L'/', start);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring part = path.substr(start, end - start);
        if (part == L"." || part == L"..") __builtin_trap();
        start = end + 1;
    }
    if (ResolveSkinPath(L"", path) != path) __builtin_trap();
    return 0;
}
