// The readable text-table sources and the credentials file through the
// writer, and the written stream back through the program's reader: what the
// writer accepts must read back record by record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text_table_format.h"
#include "text_table_source.h"

namespace {

// Builds the stream, undoes the scrambling and looks up the records by key, trapping on the first
// that differs. Records the writer refuses end the check quietly.
void ReadBack(const texttable::Records& records) {
    const uint32_t mask = 0x5A3C96E1u;
    std::string bytes, error;
    if (!texttable::BuildStream(records, mask, bytes, error)) return;
    // The reader refuses streams of this size or more, so the writer must stay below it.
    if (bytes.size() >= texttable::kStreamBufferBytes) __builtin_trap();
    std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
    // The same mask applied twice restores the words, so this pass unscrambles.
    texttable::ScrambleWords(buffer.data(), buffer.size(), mask);
    std::u16string_view text(reinterpret_cast<const char16_t*>(buffer.data()), buffer.size() / 2);
    for (const auto& [key, value] : records) {
        std::u16string wideKey, wideValue, found;
        if (!texttable::Utf8ToUtf16(key, wideKey) || !texttable::Utf8ToUtf16(value, wideValue)) __builtin_trap();
        if (!texttable::FindRecordValue(text, wideKey, texttable::kMaxValueUnits, found)) __builtin_trap();
        // The lookup is capped at kMaxValueUnits, so a longer value is compared by its leading
        // units only.
        if (found != wideValue.substr(0, texttable::kMaxValueUnits)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    texttable::TextTableSource source;
    std::string error;
    if (texttable::ParseSource(text, source, error)) {
        ReadBack(source.text);
        ReadBack(source.message);
    }
    texttable::Records credentials;
    // The same bytes are tried as credentials whether or not they parsed as a source.
    if (texttable::ParseCredentials(text, credentials, error)) ReadBack(credentials);
    return 0;
}
