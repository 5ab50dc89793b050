// A packed device-independent bitmap (header, colour masks, colour table,
// pixels in one block, as the clipboard's DIB formats and scanners deliver
// it) checked against its own size and turned into a BMP file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class DibProblem {
    None,
    TooShort,        // the bytes end inside the header, masks, colours or pixels
    BadHeader,       // unknown header size, planes other than 1
    BadSize,         // width or height zero, negative width, or above the limits
    Unsupported,     // bit count or compression a reader cannot take
};

// Largest picture taken from a packed DIB, in pixels (a wall of 8K screens).
constexpr uint64_t kMaxPastedPixels = uint64_t(1) << 27;
constexpr int32_t kMaxPastedSide = 32768;

// Checks a packed DIB (header, colour masks, colour table, pixels) and writes
// it as a BMP file into bmp: the 14-byte file header, then the DIB as it came.
// A 32-bit picture whose alpha mask marks every pixel fully transparent (as
// some programs put screenshots on the clipboard) has its alpha mask cleared,
// so that it is read as the opaque picture it is.
DibProblem PackedDibToBmpFile(std::string_view dib, std::string& bmp);
