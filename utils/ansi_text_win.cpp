/*
 * Converts with the usual pair of system calls: the first only reports the length, the second
 * fills a string of that size.
 */
#include "ansi_text.h"

#include <windows.h>

std::wstring WidenAnsi(const std::string& text) {
    if (text.empty()) return {};
    // The explicit input length means that no terminating NUL is counted or written.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string NarrowAnsi(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // A failed length query returns 0, which leads to an empty result.
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}
