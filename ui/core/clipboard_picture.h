// Pictures pasted from the clipboard: a packed device-independent bitmap
// (the clipboard's DIB formats) turned into a BMP file that any picture
// reader takes, and the names and clean-up of the pasted pictures kept in
// the user data folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DibProblem {
    None,
    TooShort,        // the bytes end inside the header, masks, colours or pixels
    BadHeader,       // unknown header size, planes other than 1
    BadSize,         // width or height zero, negative width, or above the limits
    Unsupported,     // bit count or compression a reader cannot take
};

// Largest pasted picture, in pixels (a wall of 8K screens).
constexpr uint64_t kMaxPastedPixels = uint64_t(1) << 27;
constexpr int32_t kMaxPastedSide = 32768;

// Checks a packed DIB (header, colour masks, colour table, pixels) and writes
// it as a BMP file into bmp: the 14-byte file header, then the DIB as it came.
// A 32-bit picture whose alpha mask marks every pixel fully transparent (as
// some programs put screenshots on the clipboard) has its alpha mask cleared,
// so that it is read as the opaque picture it is.
DibProblem PackedDibToBmpFile(std::string_view dib, std::string& bmp);

// File name of a picture pasted at that time: "paste-YYYYMMDD-HHMMSS.png",
// or with number above 0 "paste-YYYYMMDD-HHMMSS-<number>.png" (the next free
// name when one was pasted in the same second).
std::wstring PastedPictureName(int year, int month, int day, int hour, int minute, int second, unsigned number);

// Pasted pictures to delete from their folder so that the newest `keep`
// remain: among names, only those PastedPictureName makes count (any case);
// the oldest go first. Names in inUse are never returned.
std::vector<std::wstring> PastedPicturesToRemove(std::vector<std::wstring> names, size_t keep,
                                                 const std::vector<std::wstring>& inUse);
