/*
 * Turns readable source and credentials text into records, and records into scrambled stream
 * bytes. Both parsers run on ForEachLine, which strips line ends, numbers the lines and stops as
 * soon as the callback returns false. ParseSource fills its two sections while ParseCredentials
 * appends to records the caller already has. BuildStream comes last and checks the encoded size
 * before scrambling.
 */
#include "text_table_source.h"

#include <set>

namespace texttable {
namespace {

std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

std::string Unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Other backslashes stay as written, including one at the end. Both characters of an
        // escape are consumed together, so two backslashes followed by n give one backslash and an
        // n, not a line break.
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            out.push_back(value[i + 1] == 'n' ? '\n' : '\\');
            ++i;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

template <typename LineFn>
bool ForEachLine(std::string_view text, LineFn fn) {
    // A byte order mark would otherwise become part of the first line and hide a section header
    // there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t lineNo = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = TrimLineEnd(text.substr(0, end));
        // A last line without a line break is still delivered, and a final line break does not
        // produce an extra empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNo;
        if (!fn(line, lineNo)) return false;
    }
    return true;
}

}  // namespace

bool IsCredentialKey(std::string_view key) { return key == "AAI" || key == "AAK" || key == "ASK"; }

bool ParseSource(std::string_view utf8, TextTableSource& out, std::string& error) {
    out = {};
    Records* section = nullptr;
    // One set per section, index 0 for text and 1 for message, so the same key may appear once in
    // each.
    std::set<std::string> seen[2];
    return ForEachLine(utf8, [&](std::string_view line, size_t lineNo) {
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        std::u16string wide;
        // The converted text is not used; the call only validates. It runs before the comment
        // test, so comment lines must be valid too.
        if (!Utf8ToUtf16(line, wide)) return fail("not valid UTF-8");
        if (line.find('\0') != std::string_view::npos) return fail("NUL character (it would end the record)");
        if (line.empty() || line[0] == '#') return true;
        if (line == "[Text]") { section = &out.text; return true; }
        if (line == "[Message]") { section = &out.message; return true; }
        // Every other line starting with a bracket is refused, so a key cannot begin with one.
        if (line[0] == '[') return fail("unknown section " + std::string(line));
        if (!section) return fail("key before the first [Text] or [Message] line");
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("no '=' in the line");
        std::string key(line.substr(0, eq));
        std::string value = Unescape(line.substr(eq + 1));
        if (key.empty()) return fail("empty key");
        if (IsCredentialKey(key)) return fail(key + " belongs in the credentials file, not in the sources");
        if (!seen[section == &out.message].insert(key).second) return fail("duplicate key " + key);
        // Measured after unescaping and in UTF-16 units, because the lookup cuts in those units.
        // An escape counts as one and an emoji as two.
        std::u16string wideValue;
        Utf8ToUtf16(value, wideValue);
        if (wideValue.size() > kMaxValueUnits)
            return fail("value of " + key + " is longer than " + std::to_string(kMaxValueUnits) + " characters");
        section->emplace_back(std::move(key), std::move(value));
        return true;
    });
}

bool ParseCredentials(std::string_view utf8, Records& records, std::string& error) {
    std::set<std::string> seen;
    Records found;
    bool ok = ForEachLine(utf8, [&](std::string_view line, size_t lineNo) {
        if (line.empty() || line[0] == '#') return true;
        size_t eq = line.find('=');
        std::string key(line.substr(0, eq == std::string_view::npos ? 0 : eq));
        // The order matters: a key is recorded as seen only after it proved to be a credential
        // key. A line without "=" stops at the first test.
        if (eq == std::string_view::npos || !IsCredentialKey(key) || !seen.insert(key).second) {
            error = "credentials line " + std::to_string(lineNo) + ": expected one each of AAI=, AAK=, ASK=";
            return false;
        }
        // The value is encoded exactly as written, without unescaping, and may itself contain "=".
        found.emplace_back(key, EncodeBase64(line.substr(eq + 1)));
        return true;
    });
    // Appending only after all lines passed leaves the caller's records untouched on failure.
    if (ok) records.insert(records.end(), found.begin(), found.end());
    return ok;
}

bool BuildStream(const Records& records, uint32_t mask, std::string& bytes, std::string& error) {
    bytes = EncodeRecords(records);
    // Encoded streams have an even length, so the largest one accepted is 131070 bytes.
    if (bytes.size() >= kStreamBufferBytes) {
        error = "stream of " + std::to_string(bytes.size()) + " bytes; it must stay below " +
                std::to_string(kStreamBufferBytes);
        return false;
    }
    ScrambleWords(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), mask);
    return true;
}

}  // namespace texttable
