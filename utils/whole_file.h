// Files read or written whole, in binary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum class FileRead {
    kRead,        // bytes holds the whole file
    kCannotOpen,  // missing, a folder, or no access
    kReadFailed,  // an error before the end of the file
    kTooLarge,    // over the caller's limit, or more than memory holds
};

inline constexpr size_t kNoFileLimit = SIZE_MAX;

// Reads the file at path into bytes; on anything but kRead, bytes is empty,
// so that part of a file is never taken for all of it. A narrow path is in
// the system's ANSI code page on Windows.
FileRead ReadWholeFile(const std::string& path, std::string& bytes, size_t limit = kNoFileLimit);
#ifdef _WIN32
// Any path; the file stays open to other readers, writers and deleters.
FileRead ReadWholeFile(const std::wstring& path, std::string& bytes, size_t limit = kNoFileLimit);
#endif

// False when the file cannot be created or not all of it reaches the disk.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
