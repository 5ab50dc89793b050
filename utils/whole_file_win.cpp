/*
 * Reads a file under a wide path through the Windows API, with the same results and the same empty
 * string on failure as the narrow version.
 */
#include <windows.h>

#include <new>

#include "whole_file.h"

namespace {

FileRead ReadOpenFile(HANDLE file, std::string& bytes, size_t limit) {
    LARGE_INTEGER size = {};
    // Refuses a file known to be too large before reading it. If the size cannot be had, the check
    // in the loop decides.
    if (GetFileSizeEx(file, &size) && static_cast<uint64_t>(size.QuadPart) > limit) return FileRead::kTooLarge;
    char chunk[65536];
    DWORD got = 0;
    for (;;) {
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) return FileRead::kReadFailed;
        // A successful read of zero bytes marks the end of the file.
        if (got == 0) return FileRead::kRead;
        if (got > limit - bytes.size()) return FileRead::kTooLarge;  // grew while being read
        bytes.append(chunk, got);
    }
}

}  // namespace

FileRead ReadWholeFile(const std::wstring& path, std::string& bytes, size_t limit) {
    bytes.clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A folder ends here too, since CreateFileW opens one only with FILE_FLAG_BACKUP_SEMANTICS.
    if (file == INVALID_HANDLE_VALUE) return FileRead::kCannotOpen;
    FileRead result;
    try {
        result = ReadOpenFile(file, bytes, limit);
    } catch (const std::bad_alloc&) {
        // Running out of memory must not skip CloseHandle.
        result = FileRead::kTooLarge;
    }
    CloseHandle(file);
    if (result != FileRead::kRead) std::string().swap(bytes);
    return result;
}
