// The recognised lines and card fields of one picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "request_types.h"

struct LineProbability {
    double average = 0, variance = 0, min = 0;
};

struct LineLocation {
    int32_t height = 0, left = 0, top = 0, width = 0;
};

struct OcrResult {
    int32_t direction = 0;
    int64_t logId = 0;
    int32_t wordsResultNum = 0;
    int32_t language = 0;
    std::vector<std::wstring> lines;
    std::vector<LineProbability> probabilities;
    // One per entry of lines; for a local recognizer's result (one entry
    // holding all its lines) one per line of that text. 0 x 0: not known.
    std::vector<LineLocation> locations;
    std::string imageStatus, riskType, editTool;
    std::string bankCardNumber;
    std::wstring bankName;
    int32_t bankCardType = 0;
    OcrRequestType requestType = GeneralText;
};
