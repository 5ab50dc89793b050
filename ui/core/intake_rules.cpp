#include "intake_rules.h"

#include <cwchar>

#include "text_format.h"

namespace {

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

bool IsAcceptedPictureName(std::wstring_view name) {
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) return false;
    std::wstring_view ext = name.substr(dot);
    for (std::wstring_view accepted : {L".png", L".jpg", L".jpeg", L".bmp"})
        if (EqualsIgnoringCase(ext, accepted)) return true;
    return false;
}

std::vector<std::wstring> SelectedFiles(const wchar_t* buffer, size_t bufferLength, size_t fileOffset) {
    std::vector<std::wstring> files;
    if (!buffer || fileOffset == 0 || fileOffset >= bufferLength) return files;
    std::wstring folder(buffer, wcsnlen(buffer, fileOffset));
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    size_t at = fileOffset;
    while (at < bufferLength && buffer[at] != L'\0') {
        size_t length = wcsnlen(buffer + at, bufferLength - at);
        files.push_back(folder + std::wstring(buffer + at, length));
        at += length + 1;
    }
    return files;
}

std::wstring FileIconImage(size_t count) {
    long long shown = count < 4 ? (long long)count : 4;
    return FormatText(L"../default/images/fileicon%d.png", {shown});
}

std::wstring FileSizeText(uint64_t bytes, std::wstring_view sizeBytesFormat) {
    if (bytes == 0) return L"";
    if (bytes < 1024) return FormatText(sizeBytesFormat, {(long long)bytes});
    // Single precision, as the list has always shown it: 1,048,575 bytes
    // round up to "1024.00 K".
    float kilo = float(bytes) / 1024;
    wchar_t text[64];
    if (kilo < 1024) swprintf(text, 64, L"%.2f K", kilo);
    else swprintf(text, 64, L"%.2f M", kilo / 1024);
    return text;
}
