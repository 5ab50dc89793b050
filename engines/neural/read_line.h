// A line as the neural reader gives it: its box and its characters, each
// with its box and how sure the line recognizer was of it.
#pragma once

#include <vector>

#include "reading_order.h"

namespace kova::neural {

struct ReadCharacter {
    char32_t code = 0;  // U' ' for a space
    Bounds box;         // picture pixels
    float confidence = 0;
    bool seenGap = false;  // a space the picture shows as a blank
};

struct ReadLine {
    Bounds box;
    std::vector<ReadCharacter> characters;
};

}  // namespace kova::neural
