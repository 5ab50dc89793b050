/*
 * Reads and writes through C streams, chunk by chunk, and turns each failure into a result for the
 * caller.
 */
#include "whole_file.h"

#include <cstdio>
#include <new>

namespace {

FileRead ReadOpenFile(FILE* file, std::string& bytes, size_t limit) {
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // bytes never grows past limit, so the subtraction cannot wrap, while a sum could overflow
        // with kNoFileLimit.
        if (got > limit - bytes.size()) return FileRead::kTooLarge;
        bytes.append(chunk, got);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    return std::ferror(file) ? FileRead::kReadFailed : FileRead::kRead;
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::string& bytes, size_t limit) {
    bytes.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return FileRead::kCannotOpen;
    FileRead result;
    try {
        result = ReadOpenFile(file, bytes, limit);
    } catch (const std::bad_alloc&) {
        // Caught here so that the file is still closed below.
        result = FileRead::kTooLarge;
    }
    std::fclose(file);
    // Swapping also frees the memory, which clear() may keep.
    if (result != FileRead::kRead) std::string().swap(bytes);
    return result;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered data, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
