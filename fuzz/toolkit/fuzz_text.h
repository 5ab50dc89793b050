// The fuzzer's bytes as UTF-16 code units, the way a skin file's attribute
// values reach the toolkit on Windows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline std::wstring FuzzWideText(const uint8_t* data, size_t size) {
    std::wstring text(size / 2, L'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = wchar_t(data[2 * i] | (data[2 * i + 1] << 8));
    return text;
}
