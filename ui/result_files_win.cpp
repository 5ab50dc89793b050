#include "result_files_win.h"

#include <windows.h>

#include "app/diagnostics.h"

namespace {

std::wstring FolderOf(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? L"." : path.substr(0, cut);
}

bool WriteAll(HANDLE file, const void* data, DWORD bytes) {
    DWORD written = 0;
    return bytes == 0 || (WriteFile(file, data, bytes, &written, nullptr) && written == bytes);
}

// The temporary file's content: byte-order mark and text, flushed to disk.
bool WriteTemporary(const std::wstring& temporary, const std::wstring& text) {
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    static const unsigned char bom[2] = {0xFF, 0xFE};
    bool ok = WriteAll(file, bom, 2) && WriteAll(file, text.data(), DWORD(text.size() * sizeof(wchar_t))) &&
              FlushFileBuffers(file);
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return ok;
}

}  // namespace

bool SaveResultText(const std::wstring& path, const std::wstring& text) {
    wchar_t temporary[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(FolderOf(path).c_str(), L"kvt", 0, temporary)) {
        WriteLog(L"SaveTextToFile fail,err=%d", (int)GetLastError());
        return false;
    }
    bool ok = WriteTemporary(temporary, text);
    // One rename puts the whole new text in place of the old one. (Our own
    // result files carry no attributes or security worth what ReplaceFileW
    // keeps, and its helper copies can outlive a failure.)
    if (ok) ok = MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DWORD error = GetLastError();
        DeleteFileW(temporary);
        WriteLog(L"SaveTextToFile fail,err=%d", (int)error);
    }
    return ok;
}

bool ReadResultText(const std::wstring& path, std::wstring& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    bool ok;
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    if (!ok) return false;
    size_t start = bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE ? 2 : 0;
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + start), (bytes.size() - start) / 2);
    return true;
}
