/*
 * Turns skin attribute text into numbers, rectangles, colours and image descriptions, and also
 * resolves file references and converts hot-key flags. The parsers are layered: ParseInts splits
 * at commas and uses ParseInt, ParseRect and ParseSize check the count, and ParseImageSpec builds
 * on them. Most report bad text as nullopt so the caller picks the default, while ParseBool simply
 * returns false. No state is shared between calls.
 */
#include "attributes.h"

#include <cwctype>
#include <vector>

namespace toolkit::core {
namespace {

// The result is a view of the caller's characters, valid only as long as they are.
std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && std::iswspace(s.front())) s.remove_prefix(1);
    while (!s.empty() && std::iswspace(s.back())) s.remove_suffix(1);
    return s;
}

// Comma-separated integers; fails on anything that is not a number.
std::optional<std::vector<int>> ParseInts(std::wstring_view text) {
    std::vector<int> values;
    while (true) {
        size_t comma = text.find(L',');
        // Without a comma, substr takes the whole remainder. An empty piece fails in ParseInt, so
        // "1,,2" and "1,2," are both rejected.
        auto value = ParseInt(text.substr(0, comma));
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::wstring_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return values;
}

}  // namespace

std::optional<int> ParseInt(std::wstring_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == L'-' || text.front() == L'+') {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
        // Checking after each digit keeps value far from overflowing long long. The limit applies
        // before the sign, so the lowest accepted number is -2147483647.
        if (value > 0x7fffffff) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

std::optional<Rect> ParseRect(std::wstring_view text) {
    auto values = ParseInts(text);
    // Extra numbers fail as well: exactly four are required.
    if (!values || values->size() != 4) return std::nullopt;
    return Rect{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

std::optional<Size> ParseSize(std::wstring_view text) {
    auto values = ParseInts(text);
    if (!values || values->size() != 2) return std::nullopt;
    return Size{(*values)[0], (*values)[1]};
}

std::optional<uint32_t> ParseColor(std::wstring_view text) {
    text = Trim(text);
    // The prefix is required, so "FF0000" alone is not a colour.
    if (text.starts_with(L"#")) text.remove_prefix(1);
    else if (text.starts_with(L"0x") || text.starts_with(L"0X")) text.remove_prefix(2);
    else return std::nullopt;
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    uint32_t value = 0;
    for (wchar_t c : text) {
        int digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        else return std::nullopt;
        // Each digit moves the earlier ones up four bits. "#102030" gives 0x102030, and the
        // missing alpha then makes it 0xFF102030; eight digits keep their own alpha.
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    if (text.size() == 6) value |= 0xFF000000u;
    return value;
}

bool ParseBool(std::wstring_view text) {
    text = Trim(text);
    if (text == L"1") return true;
    if (text.size() != 4) return false;
    std::wstring lower;
    for (wchar_t c : text) lower += static_cast<wchar_t>(std::towlower(c));
    return lower == L"true";
}

std::optional<ImageSpec> ParseImageSpec(std::wstring_view text) {
    ImageSpec desc;
    std::wstring_view rest = Trim(text);
    if (rest.empty()) return desc;
    // Text lacking either an equals sign or a single quote is taken whole as a file name, so
    // "a=b.png" works as one.
    if (rest.find(L'=') == std::wstring_view::npos || rest.find(L'\'') == std::wstring_view::npos) {
        desc.file = std::wstring(rest);
        return desc;
    }
    // Each pass consumes one key='value' pair. A repeated key overwrites the earlier value, and
    // "file" and "res" fill the same field.
    while (!(rest = Trim(rest)).empty()) {
        size_t eq = rest.find(L'=');
        if (eq == std::wstring_view::npos) return std::nullopt;
        std::wstring_view key = Trim(rest.substr(0, eq));
        rest = Trim(rest.substr(eq + 1));
        if (rest.empty() || rest.front() != L'\'') return std::nullopt;
        size_t close = rest.find(L'\'', 1);
        if (close == std::wstring_view::npos) return std::nullopt;
        std::wstring_view value = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (key == L"file" || key == L"res") {
            desc.file = std::wstring(value);
        } else if (key == L"source") {
            desc.source = ParseRect(value);
            // One bad value rejects the whole description, so callers never get a partly filled
            // one.
            if (!desc.source) return std::nullopt;
        } else if (key == L"corner") {
            auto corner = ParseRect(value);
            if (!corner) return std::nullopt;
            desc.corner = *corner;
        } else if (key == L"dest") {
            desc.dest = ParseRect(value);
            if (!desc.dest) return std::nullopt;
        } else if (key == L"fade") {
            auto fade = ParseInt(value);
            if (!fade || *fade < 0 || *fade > 255) return std::nullopt;
            desc.fade = *fade;
        }
        // Other keys (mask, hole, ...) are accepted and ignored.
    }
    return desc;
}

std::wstring ResolveSkinPath(std::wstring_view folder, std::wstring_view reference) {
    std::vector<std::wstring> parts;
    auto push = [&parts](std::wstring_view path) {
        size_t start = 0;
        // Using <= allows a last pass for an empty tail, which adds nothing; start then passes the
        // size and the loop ends.
        while (start <= path.size()) {
            size_t end = path.find_first_of(L"/\\", start);
            if (end == std::wstring_view::npos) end = path.size();
            std::wstring_view part = path.substr(start, end - start);
            if (part == L"..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != L".") {
                parts.emplace_back(part);
            }
            start = end + 1;
        }
    };
    // A reference with a leading slash ignores the folder. Otherwise both share one list, so ".."
    // can remove folder parts: "skin/a" with "../img/x.png" gives "skin/img/x.png".
    bool absolute = !reference.empty() && (reference.front() == L'/' || reference.front() == L'\\');
    if (!absolute) push(folder);
    push(reference);
    std::wstring result;
    for (const auto& part : parts) {
        if (!result.empty()) result += L'/';
        result += part;
    }
    return result;
}

// Shift and alt trade places while control keeps its bit: field 3 (shift and control) becomes 6.
// The extended flag is dropped.
unsigned HotkeyFieldToModifiers(unsigned field) {
    unsigned mods = 0;
    if (field & 0x01) mods |= 0x04;  // shift
    if (field & 0x02) mods |= 0x02;  // control
    if (field & 0x04) mods |= 0x01;  // alt
    return mods;
}

// The reverse mapping restores shift, control and alt, so 6 becomes 3 again. The win flag has no
// counterpart and is lost.
unsigned ModifiersToHotkeyField(unsigned mods) {
    unsigned field = 0;
    if (mods & 0x01) field |= 0x04;  // alt
    if (mods & 0x02) field |= 0x02;  // control
    if (mods & 0x04) field |= 0x01;  // shift
    return field;
}

}  // namespace toolkit::core
