// The text-table file format: key=value records in UTF-16 little-endian,
// scrambled word by word with a 32-bit mask, carried as streams of an OLE
// compound file. Portable: used by the writer tool and by the program's
// reader alike.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace texttable {

// A stream is read into a buffer of this size and cut with a NUL character,
// so a stream must stay below it.
constexpr size_t kStreamBufferBytes = 131072;
// Longest value a lookup returns, in UTF-16 code units.
constexpr size_t kMaxValueUnits = 259;

// XORs every 32-bit little-endian word whose end lies strictly before the end
// of the data with mask. Applying it twice restores the data.
void ScrambleWords(uint8_t* data, size_t size, uint32_t mask);

// Walks NUL-terminated UTF-16 records "key=value" and returns the value of the
// first record whose key equals key, cut to at most maxUnits code units.
// Records without "=" are skipped; the walk ends at an empty record or at
// the end of the text.
bool FindRecordValue(std::u16string_view text, std::u16string_view key, size_t maxUnits,
                     std::u16string& value);

// Standard base64 (RFC 4648). Decoding stops at the first "=" or other
// character outside the alphabet; a trailing partial group of one character
// yields nothing.
std::string DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

using Records = std::vector<std::pair<std::string, std::string>>;  // UTF-8 key, value

// UTF-8 to UTF-16; false on malformed input.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);

// Encodes records as the stream text: "key=value" NUL per record, then one
// empty record. Returns UTF-16LE bytes (unscrambled).
std::string EncodeRecords(const Records& records);

}  // namespace texttable
