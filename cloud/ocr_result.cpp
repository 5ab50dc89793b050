/*
 * Cuts a text at each CR LF and gives line i the box with the same index, while boxes last.
 */
#include "ocr_result.h"

std::vector<RecognisedLine> LinesOfText(const std::wstring& text, const std::vector<LineLocation>& boxes) {
    std::vector<RecognisedLine> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find(L"\r\n", start);
        RecognisedLine line;
        line.text = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (lines.size() < boxes.size()) line.location = boxes[lines.size()];
        lines.push_back(std::move(line));
        // Tested after the push, so an empty text still gives one empty line.
        if (end == std::wstring::npos) return lines;
        start = end + 2;
    }
}
