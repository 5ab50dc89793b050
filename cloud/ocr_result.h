// The recognised lines and card fields of one picture.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "request_types.h"

struct LineProbability {
    double average = 0, variance = 0, min = 0;
};

struct LineLocation {
    int32_t height = 0, left = 0, top = 0, width = 0;
};

// One line as a reader gave it, with where it lies on the picture.
struct RecognisedLine {
    std::wstring text;
    LineLocation location;  // 0 x 0: not known
    std::optional<LineProbability> probability;
};

struct OcrResult {
    int32_t direction = 0;
    int64_t logId = 0;
    int32_t wordsResultNum = 0;
    int32_t language = 0;
    std::vector<RecognisedLine> lines;
    std::string imageStatus, riskType, editTool;
    std::string bankCardNumber;
    std::wstring bankName;
    int32_t bankCardType = 0;
    OcrRequestType requestType = GeneralText;
};

// The lines of a local recognizer's text, which are separated by CR LF: the
// text is the lines joined by CR LF, so a text that ends with a line break
// ends with an empty line. boxes[i] is the place of line i (fewer boxes:
// the rest are not known).
std::vector<RecognisedLine> LinesOfText(const std::wstring& text, const std::vector<LineLocation>& boxes);
