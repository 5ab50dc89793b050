/*
 * Writes recognized lines with their boxes and confidence as a text block, reads such a block
 * back, and gives boxes to the lines of a text. A block is a header with version and line count,
 * then one record per line whose text is preceded by its length in bytes. The reader takes a block
 * completely or not at all.
 */
#include "line_block.h"

#include <algorithm>
#include <cstdint>

namespace kova::output {
namespace {

// Reads a decimal number (with an optional '-') followed by `end`.
bool ReadNumber(std::string_view block, size_t& at, char end, int64_t& value) {
    // On success `at` stands just behind `end`. On failure `at` and `value` may already have
    // changed, so the caller has to give up the block.
    bool negative = at < block.size() && block[at] == '-';
    if (negative) ++at;
    size_t digits = 0;
    value = 0;
    while (at < block.size() && block[at] >= '0' && block[at] <= '9') {
        // At most nine digits, leading zeros included, so the value fits the int casts in
        // ReadLineBlock.
        if (++digits > 9) return false;
        value = value * 10 + (block[at++] - '0');
    }
    if (digits == 0 || at >= block.size() || block[at] != end) return false;
    ++at;
    if (negative) value = -value;
    return true;
}

}  // namespace

std::string WriteLineBlock(const std::vector<BlockLine>& lines) {
    std::string out = "KOVA-LINES " + std::to_string(kLineBlockVersion) + " " + std::to_string(lines.size()) + "\n";
    for (const BlockLine& line : lines) {
        std::string text = line.text;
        // Each replacement is one byte for one, and the length is taken afterwards. A box 10, 20,
        // 300, 40 with confidence 95 and text "Hi" becomes "10 20 300 40 95 2:Hi".
        for (char& c : text)
            if (c == '\r' || c == '\n' || c == '\0') c = ' ';
        out += std::to_string(line.box.left) + " " + std::to_string(line.box.top) + " " +
               std::to_string(line.box.width) + " " + std::to_string(line.box.height) + " " +
               std::to_string(line.confidence) + " " + std::to_string(text.size()) + ":" + text + "\n";
    }
    return out;
}

bool ReadLineBlock(std::string_view block, std::vector<BlockLine>& lines) {
    // Filled again only at the very end, so a rejected block leaves the list empty.
    lines.clear();
    constexpr std::string_view kHeader = "KOVA-LINES ";
    if (block.substr(0, kHeader.size()) != kHeader) return false;
    size_t at = kHeader.size();
    int64_t version = 0, count = 0;
    if (!ReadNumber(block, at, ' ', version) || version != kLineBlockVersion) return false;
    if (!ReadNumber(block, at, '\n', count) || count < 0 || size_t(count) > kMaxBlockLines) return false;
    std::vector<BlockLine> read;
    for (int64_t i = 0; i < count; ++i) {
        int64_t left, top, width, height, confidence, length;
        if (!ReadNumber(block, at, ' ', left) || !ReadNumber(block, at, ' ', top) ||
            !ReadNumber(block, at, ' ', width) || !ReadNumber(block, at, ' ', height) ||
            !ReadNumber(block, at, ' ', confidence) || !ReadNumber(block, at, ':', length))
            return false;
        if (width < 0 || height < 0 || length < 0 || confidence < -1 || confidence > 100) return false;
        // `at` never exceeds the block's size here, so the subtraction cannot wrap. The text and
        // its line break must both fit before the byte behind the text is looked at.
        if (size_t(length) + 1 > block.size() - at || block[at + size_t(length)] != '\n') return false;
        BlockLine line;
        line.box = LineBox{int(left), int(top), int(width), int(height)};
        line.confidence = int(confidence);
        line.text.assign(block.substr(at, size_t(length)));
        at += size_t(length) + 1;
        read.push_back(std::move(line));
    }
    // A NUL after the block (as the clipboard carries it) is allowed, nothing else.
    if (at < block.size() && block[at] != '\0') return false;
    lines = std::move(read);
    return true;
}

std::vector<LineBox> MatchLineBoxes(const std::vector<std::wstring>& textLines,
                                    const std::vector<std::wstring>& blockTexts, const std::vector<LineBox>& blockBoxes) {
    std::vector<LineBox> boxes(textLines.size());
    const size_t known = std::min(blockTexts.size(), blockBoxes.size());
    // With equal counts the boxes go by position and the texts are not compared, so a line whose
    // wording differs still gets its box.
    if (known == textLines.size()) {
        for (size_t i = 0; i < known; ++i) boxes[i] = blockBoxes[i];
        return boxes;
    }
    auto trimmed = [](const std::wstring& s) {
        size_t b = s.find_first_not_of(L' '), e = s.find_last_not_of(L' ');
        return b == std::wstring::npos ? std::wstring() : s.substr(b, e - b + 1);
    };
    // The search resumes behind the last match, which keeps the order and gives repeated lines
    // successive boxes. For lines "a", "x", "a" and block texts "a", "a", the first and third line
    // get boxes 0 and 1; "x" keeps a default box and uses up none.
    size_t next = 0;
    for (size_t i = 0; i < textLines.size(); ++i) {
        const std::wstring line = trimmed(textLines[i]);
        if (line.empty()) continue;
        for (size_t k = next; k < known; ++k)
            if (trimmed(blockTexts[k]) == line) {
                boxes[i] = blockBoxes[k];
                next = k + 1;
                break;
            }
    }
    return boxes;
}

}  // namespace kova::output
