// The orientation tag a camera stores in a JPEG's EXIF block (tag 274 of its
// first image directory), for systems whose picture library does not tell
// it. Outside input: every length and offset is checked against the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kova::local {

// 1..8 as the tag says; 0 when the bytes are no JPEG, carry no EXIF block or
// no orientation tag, or a broken one. Only the headers before the picture
// data are looked at.
unsigned JpegOrientation(const uint8_t* bytes, size_t size);

// How many bytes of a file's start hold every header JPEGOrientation reads
// (the EXIF block is at most 64 KiB, and comes first).
inline constexpr size_t kJpegHeaderBytes = 128 * 1024;

}  // namespace kova::local
