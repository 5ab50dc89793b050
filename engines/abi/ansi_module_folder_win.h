// The folder of a loaded module as an ANSI path, for code that opens files
// with ANSI calls. The long path is used when the ANSI code page can express
// it exactly, else its short (8.3) form, so an install folder with characters
// outside the code page still works.
#pragma once
#include <windows.h>

#include <string>

namespace kova::engines {

// The path in the ANSI code page; empty when a character has no exact form there.
inline std::string ExactAnsi(const std::wstring& path) {
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), int(path.size()), nullptr, 0, nullptr,
                                &usedDefault);
    if (n <= 0 || usedDefault) return "";
    std::string ansi(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), int(path.size()), ansi.data(), n, nullptr,
                        &usedDefault);
    return usedDefault ? "" : ansi;
}

// The module's folder with a trailing backslash; empty when it has no ANSI form.
inline std::string AnsiModuleFolder(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "";
    std::wstring wide(path, n);
    std::string ansi = ExactAnsi(wide);
    if (ansi.empty()) {
        wchar_t shortPath[MAX_PATH] = {};
        DWORD m = GetShortPathNameW(wide.c_str(), shortPath, MAX_PATH);
        if (m > 0 && m < MAX_PATH) ansi = ExactAnsi(std::wstring(shortPath, m));
    }
    size_t end = ansi.find_last_of("\\/:");
    return end == std::string::npos ? std::string() : ansi.substr(0, end + 1);
}

}  // namespace kova::engines
