// The side files a reading leaves beside the picture, as the driver writes
// them and the table layout reads and rewrites them. The one place their
// layout is written down: recognizer/table/tests/check_table_text.py reads its
// offsets from this file too, so keep each constant on the form
// "kName = number".
//
// Trace file ("TRC"): a header, then one record per event of the reading. A
// record starts with its 16-bit type; its values are little-endian, 32 bits
// unless said otherwise.
// Candidate file ("SIM"): one record per character, in character number
// order. Character file ("CHR"): one block per character the engine gave one
// for (every language but English and Korean).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kova::trace_file {

// The header: code page and language of the reading, 16 bits each.
inline constexpr size_t kHeaderSize = 4;
inline constexpr int kHeaderCodePage = 0;
inline constexpr int kHeaderLanguage = 2;

inline constexpr size_t kRecordSize = 36;
inline constexpr int kRecordType = 0;  // 16 bits; two bytes of nothing follow

enum RecordType : uint16_t {
    kRegionRecord = 0,     // a region of the layout begins
    kCellRecord = 1,       // a table cell begins (inside a table region)
    kLineRecord = 2,       // a text line begins
    kCharacterRecord = 3,  // one character of the text
};

// Region and cell records: the rectangle in page pixels.
inline constexpr int kBoxLeft = 4;
inline constexpr int kBoxTop = 8;
inline constexpr int kBoxRight = 12;
inline constexpr int kBoxBottom = 16;
// Region records: its attribute (a RegionAttribute, kRegionEmpty when the
// region gave nothing) and its language, 8 bits each.
inline constexpr int kRegionAttribute = 20;
inline constexpr int kRegionLanguage = 21;

// Line records: what the engine told of the line, its top, bottom and left
// edge; the left edge is written twice.
inline constexpr int kLineTop = 4;
inline constexpr int kLineBottom = 8;
inline constexpr int kLineLeft = 12;
inline constexpr int kLineLeftAgain = 16;

// Character records: where its bytes stand in the text (byte column in its
// line, line number from 0), its box in page pixels, its number in the run
// (16 bits; its candidate record is the one of that number), the engine's
// flag and the low byte of the engine's value (8 bits each).
inline constexpr int kCharacterColumn = 4;
inline constexpr int kCharacterLine = 8;
inline constexpr int kCharacterLeft = 12;
inline constexpr int kCharacterTop = 16;
inline constexpr int kCharacterRight = 20;
inline constexpr int kCharacterBottom = 24;
inline constexpr int kCharacterNumber = 28;
inline constexpr int kCharacterFlag = 30;
inline constexpr int kCharacterValue = 32;

// A candidate record: up to five 16-bit codes in the chosen code page (lead
// byte in the low byte; 0 or 0xFFFF where there is none), then the engine's
// confidences. English characters carry their code and, at kCandidateFlag,
// the character record's flag.
inline constexpr size_t kCandidateRecordSize = 16;
inline constexpr int kCandidateCodes = 0;
inline constexpr int kCandidateCodeCount = 5;
inline constexpr int kCandidateFlag = 10;

// A character block, as the engine handed it on.
inline constexpr size_t kCharacterBlockSize = 39;

struct TraceRecord {
    uint8_t bytes[kRecordSize] = {};

    uint16_t Type() const { return Get16(kRecordType); }
    void SetType(RecordType type) { Set16(kRecordType, type); }

    int32_t Value(int offset) const {
        int32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    }
    void SetValue(int offset, int32_t value) { std::memcpy(bytes + offset, &value, 4); }

    uint16_t Get16(int offset) const {
        uint16_t value;
        std::memcpy(&value, bytes + offset, 2);
        return value;
    }
    void Set16(int offset, int value) {
        const uint16_t narrow = static_cast<uint16_t>(value);
        std::memcpy(bytes + offset, &narrow, 2);
    }
};

}  // namespace kova::trace_file
