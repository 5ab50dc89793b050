// A text-table stream as the program reads it from cn.dat or tw.dat:
// unscrambled word by word, then walked for a key's record. The first byte
// gives the key's length in code units, taken from the bytes after it; the
// rest is the stream. The credentials are base64 values of such records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "text_table_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t keyUnits = data[0] % 9;
    if (size < 1 + keyUnits * 2) return 0;
    std::u16string key(keyUnits, u'\0');
    std::memcpy(key.data(), data + 1, keyUnits * 2);
    const uint8_t* stream = data + 1 + keyUnits * 2;
    const size_t streamBytes = size - 1 - keyUnits * 2;
    if (streamBytes >= texttable::kStreamBufferBytes) return 0;  // the reader refuses such a stream

    const uint32_t mask = 0x5A3C96E1u;
    std::vector<uint8_t> buffer(stream, stream + streamBytes);
    texttable::ScrambleWords(buffer.data(), buffer.size(), mask);
    std::vector<uint8_t> again = buffer;
    texttable::ScrambleWords(again.data(), again.size(), mask);
    if (streamBytes && std::memcmp(again.data(), stream, streamBytes) != 0) __builtin_trap();

    std::u16string_view text(reinterpret_cast<const char16_t*>(buffer.data()), buffer.size() / 2);
    std::u16string value;
    if (texttable::FindRecordValue(text, key, texttable::kMaxValueUnits, value)) {
        if (value.size() > texttable::kMaxValueUnits) __builtin_trap();
        // A credential value decodes, and the decoding encodes back to the
        // same bytes.
        const std::string narrow(value.begin(), value.end());
        const std::string decoded = texttable::DecodeBase64(narrow);
        if (texttable::DecodeBase64(texttable::EncodeBase64(decoded)) != decoded) __builtin_trap();
    }
    return 0;
}
