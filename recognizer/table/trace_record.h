// One 36-byte record of the recognizer's trace file: a 16-bit type, two
// unused bytes, then little-endian values at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kova::table {

inline constexpr size_t kTraceHeaderSize = 4;
inline constexpr size_t kTraceRecordSize = 36;

enum TraceType : uint16_t {
    kRegionStart = 0,
    kCellStart = 1,
    kNewLine = 2,
    kCharacter = 3,
};

// Offsets of the values the table layout reads or rewrites.
inline constexpr int kLeftOffset = 4;        // region, cell: left; line: first value
inline constexpr int kTopOffset = 8;
inline constexpr int kRightOffset = 12;
inline constexpr int kBottomOffset = 16;
inline constexpr int kAttributeOffset = 20;  // region, 8 bits
inline constexpr int kColumnOffset = 4;      // character
inline constexpr int kLineOffset = 8;        // character

inline constexpr uint8_t kTableAttribute = 2;

struct TraceRecord {
    uint8_t bytes[kTraceRecordSize] = {};

    uint16_t Type() const {
        uint16_t type;
        std::memcpy(&type, bytes, 2);
        return type;
    }
    int32_t Value(int offset) const {
        int32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    }
    void SetValue(int offset, int32_t value) { std::memcpy(bytes + offset, &value, 4); }
};

}  // namespace kova::table
