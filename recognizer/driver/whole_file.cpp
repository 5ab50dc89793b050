/*
 * Moves a file's bytes to or from a string unchanged, with no newline translation.
 */
#include "whole_file.h"

#include <cstdio>

namespace kova::driver {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[16384];
    size_t n;
    bytes.clear();
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    // A read count of 0 means end or error, and only ferror tells them apart; after an error,
    // bytes keeps the part read.
    const bool whole = !std::ferror(file);
    std::fclose(file);
    return whole;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

}  // namespace kova::driver
