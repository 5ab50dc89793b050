/*
 * Converts between key=value records and their scrambled UTF-16LE bytes, and supplies the base64
 * and UTF-8 conversions that go with them. EncodeRecords turns UTF-8 pairs into record text and
 * ends it with the empty record at which FindRecordValue stops. ScrambleWords works in place on
 * the encoded bytes and is its own inverse. The functions share no mutable state.
 */
#include "text_table_format.h"

namespace texttable {

void ScrambleWords(uint8_t* data, size_t size, uint32_t mask) {
    // The strict comparison leaves the last one to four bytes as they are: 8 bytes have only their
    // first 4 changed, 9 bytes have 8.
    for (size_t offset = 0; offset + 4 < size; offset += 4) {
        for (int b = 0; b < 4; ++b) data[offset + b] ^= static_cast<uint8_t>(mask >> (8 * b));
    }
}

bool FindRecordValue(std::u16string_view text, std::u16string_view key, size_t maxUnits,
                     std::u16string& value) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(u'\0', pos);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view record = text.substr(pos, end - pos);
        if (record.empty()) break;
        size_t eq = record.find(u'=');
        // Only the first "=" separates, so a value may contain more of them. The whole key is
        // compared, so "du" does not match "dup".
        if (eq != std::u16string_view::npos && record.substr(0, eq) == key) {
            value.assign(record.substr(eq + 1, maxUnits));
            return true;
        }
        // After an unterminated last record this goes one past the size, which simply ends the
        // loop.
        pos = end + 1;
    }
    return false;
}

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string DecodeBase64(std::string_view text) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int d = Base64Digit(c);
        if (d < 0) break;
        // Old bits may fall off the top, since at most 12 low bits are still needed. For "YW", 24
        // and 22 give 1558, and shifting out the 4 spare bits leaves 97, the letter "a".
        acc = (acc << 6) | static_cast<uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
    }
    // One leftover byte becomes two digits and "==", two become three digits and "=", so the
    // length is always a multiple of four.
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (rest == 2) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    out.clear();
    size_t i = 0;
    while (i < utf8.size()) {
        uint8_t c = static_cast<uint8_t>(utf8[i]);
        uint32_t cp;
        size_t len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else return false;
        if (i + len > utf8.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            uint8_t cc = static_cast<uint8_t>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point allowed for each sequence length. Bytes C0 AF decode to 0x2F, below
        // the two-byte minimum of 0x80, and are refused as overlong.
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, which
        // gives D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return true;
}

std::string EncodeRecords(const Records& records) {
    std::string bytes;
    auto put = [&bytes](char16_t u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (const auto& [key, value] : records) {
        std::u16string text;
        Utf8ToUtf16(key + "=" + value, text);
        for (char16_t u : text) put(u);
        put(0);
    }
    // Without any records this terminator is the whole output, two zero bytes.
    put(0);
    return bytes;
}

}  // namespace texttable
