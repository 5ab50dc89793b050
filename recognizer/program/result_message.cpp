#include "result_message.h"

namespace kova::recognizer {
namespace {

constexpr std::string_view kHeader = "KOVA-RESULT 1\n";
constexpr size_t kMaxCountDigits = 10;

void AppendField(std::string& out, const std::string& field) {
    out += std::to_string(field.size());
    out += '\n';
    out += field;
}

// Takes one field off the front of rest.
bool TakeField(std::string_view& rest, std::string& field) {
    const size_t newline = rest.find('\n');
    if (newline == std::string_view::npos || newline == 0 || newline > kMaxCountDigits) return false;
    if (rest[0] == '0' && newline > 1) return false;  // one way to write each count
    size_t count = 0;
    for (size_t i = 0; i < newline; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return false;
        count = count * 10 + size_t(rest[i] - '0');
    }
    rest.remove_prefix(newline + 1);
    if (count > rest.size()) return false;
    field.assign(rest.data(), count);
    rest.remove_prefix(count);
    return true;
}

}  // namespace

std::string EncodeResultMessage(const ResultMessage& message) {
    std::string out(kHeader);
    AppendField(out, message.text);
    AppendField(out, message.picture);
    AppendField(out, message.lines);
    return out;
}

bool DecodeResultMessage(std::string_view bytes, ResultMessage& message) {
    if (bytes.size() > kMaxResultMessageBytes || bytes.substr(0, kHeader.size()) != kHeader) return false;
    bytes.remove_prefix(kHeader.size());
    ResultMessage read;
    if (!TakeField(bytes, read.text) || !TakeField(bytes, read.picture) || !TakeField(bytes, read.lines)) return false;
    if (!bytes.empty()) return false;
    message = std::move(read);
    return true;
}

}  // namespace kova::recognizer
