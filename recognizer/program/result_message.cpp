/*
 * Writes a result as a header and length-prefixed fields, and reads it back strictly. A stream
 * reader first asks LeadingMessageLength for the size of the front message, then hands exactly
 * that many bytes to DecodeResultMessage, which refuses a longer or shorter span. Since lengths
 * alone mark where fields end, their bytes may hold newlines, NULs or even another header.
 */
#include "result_message.h"

namespace kova::recognizer {
namespace {

constexpr std::string_view kHeader = "KOVA-RESULT 1\n";
constexpr std::string_view kHeaderWithFlags = "KOVA-RESULT 2\n";
constexpr size_t kMaxCountDigits = 10;

void AppendField(std::string& out, const std::string& field) {
    out += std::to_string(field.size());
    out += '\n';
    out += field;
}

// A decimal number of at most kMaxCountDigits digits, written one way only
// (no sign, no leading zero).
bool ReadNumber(std::string_view digits, size_t& number) {
    // One spelling per number keeps one form per message: "0" passes, "04" does not.
    if (digits.empty() || digits.size() > kMaxCountDigits || (digits[0] == '0' && digits.size() > 1)) return false;
    number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + size_t(c - '0');
    }
    return true;
}

// Takes one field off the front of rest.
bool TakeField(std::string_view& rest, std::string& field) {
    const size_t newline = rest.find('\n');
    size_t count = 0;
    if (newline == std::string_view::npos || !ReadNumber(rest.substr(0, newline), count)) return false;
    rest.remove_prefix(newline + 1);
    // A count equal to what is left is fine: the last field has no terminator.
    if (count > rest.size()) return false;
    field.assign(rest.data(), count);
    rest.remove_prefix(count);
    return true;
}

// Walks one field at `at`: 0 while its count or bytes are still to come.
size_t SkipField(std::string_view bytes, size_t& at) {
    const size_t newline = bytes.find('\n', at);
    // Up to ten bytes without a newline may be a count still arriving; an eleventh rules that out.
    if (newline == std::string_view::npos) return bytes.size() - at > kMaxCountDigits ? kNotAMessage : 0;
    size_t count = 0;
    if (!ReadNumber(bytes.substr(at, newline - at), count)) return kNotAMessage;
    // Tested before the wait below, so a count such as 999999999 ends the stream at once instead
    // of waiting for bytes that would exceed the limit.
    if (newline + 1 + count > kMaxResultMessageBytes) return kNotAMessage;
    if (newline + 1 + count > bytes.size()) return 0;
    at = newline + 1 + count;
    return at;
}

}  // namespace

size_t LeadingMessageLength(std::string_view bytes) {
    const std::string_view start = bytes.substr(0, kHeader.size());
    // A short start such as "KOVA-RESULT " fits both headers; the choice counts only once all 14
    // bytes are there.
    const bool withFlags = kHeaderWithFlags.substr(0, start.size()) == start;
    if (!withFlags && kHeader.substr(0, start.size()) != start) return kNotAMessage;
    if (start.size() < kHeader.size()) return 0;
    size_t at = kHeader.size();
    for (int field = 0; field < (withFlags ? 4 : 3); ++field) {
        const size_t end = SkipField(bytes, at);
        if (end == 0 || end == kNotAMessage) return end;
    }
    return at;
}

std::string EncodeResultMessage(const ResultMessage& message) {
    std::string out(message.flags ? kHeaderWithFlags : kHeader);
    AppendField(out, message.text);
    AppendField(out, message.picture);
    AppendField(out, message.lines);
    if (message.flags) AppendField(out, std::to_string(message.flags));
    return out;
}

bool DecodeResultMessage(std::string_view bytes, ResultMessage& message) {
    if (bytes.size() > kMaxResultMessageBytes) return false;
    const bool withFlags = bytes.substr(0, kHeaderWithFlags.size()) == kHeaderWithFlags;
    if (!withFlags && bytes.substr(0, kHeader.size()) != kHeader) return false;
    bytes.remove_prefix(kHeader.size());  // both headers are as long
    // Filled apart from message, so a refusal at any later field leaves the caller's value
    // untouched.
    ResultMessage read;
    if (!TakeField(bytes, read.text) || !TakeField(bytes, read.picture) || !TakeField(bytes, read.lines)) return false;
    if (withFlags) {
        std::string flags;
        size_t value = 0;
        // Zero is refused because a result without flags has its form in version 1.
        if (!TakeField(bytes, flags) || !ReadNumber(flags, value) || value == 0 || value > UINT32_MAX) return false;
        read.flags = uint32_t(value);
    }
    if (!bytes.empty()) return false;
    message = std::move(read);
    return true;
}

}  // namespace kova::recognizer
