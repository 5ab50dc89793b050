#include "batch_output_win.h"

#include <windows.h>

#include <shlobj.h>

#include "app/diagnostics.h"
#include "app/text_table.h"
#include "response_parser.h"

std::wstring MakeOutputFolder(const std::wstring& parent) {
    std::wstring name = LookupText(L"OutFolderName");
    if (name.empty()) name = L"kovaOCR";
    std::wstring base = parent;
    if (base.empty() || base.back() != L'\\') base += L'\\';
    base += name;
    for (unsigned c = 0;; ++c) {
        std::wstring candidate = c > 0 ? base + std::to_wstring(c) : base;
        if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        SHCreateDirectoryExW(nullptr, candidate.c_str(), nullptr);
        return candidate;
    }
}

std::wstring TextFileName(const std::string& picturePath, size_t oneBasedIndex) {
    size_t slash = picturePath.find_last_of("\\/");
    std::string name = slash == std::string::npos ? picturePath : picturePath.substr(slash + 1);
    if (name.empty()) return std::to_wstring(oneBasedIndex) + L".txt";
    return WidenAnsi(name) + L".txt";
}

bool SaveTextFile(const std::wstring& path, const std::wstring& text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        WriteLog(L"SaveTextToFile fail,err=%d", static_cast<int>(GetLastError()));
        return false;
    }
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    DWORD written = 0;
    BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}
