// The block of recognised lines with their boxes that the local recognizer
// publishes beside its text. A versioned text layout, one record a line:
//
//   KOVA-LINES 1 <count>\n
//   <left> <top> <width> <height> <confidence> <length>:<text>\n   (count times)
//
// Numbers are decimal; the box is in pixels of the picture the recognizer
// was given; confidence is 0..100, or -1 when the engine gave none; text is
// <length> bytes in the code page of the text block, without line breaks.
// A reader of a later version's block (first line "KOVA-LINES 2 ...") gets
// false and goes on with the text block alone.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "result_document.h"

namespace kova::output {

struct BlockLine {
    std::string text;  // in the text block's code page
    LineBox box;
    int confidence = -1;
};

inline constexpr int kLineBlockVersion = 1;
// More lines than any page holds; a block claiming more is refused.
inline constexpr size_t kMaxBlockLines = 100000;

std::string WriteLineBlock(const std::vector<BlockLine>& lines);
// False (lines empty) for a block that is not a whole, well-formed block of
// this version: wrong header, a record cut short, negative sizes, a count
// that does not match.
bool ReadLineBlock(std::string_view block, std::vector<BlockLine>& lines);

// The box of each line of the text, taken from the block's lines (text in
// the same encoding): by position when both have as many lines (an English
// re-check may have changed characters, not lines), otherwise by equal text
// in order (a table layout redraws some lines; those get no box). Lines are
// compared without the spaces at their ends.
std::vector<LineBox> MatchLineBoxes(const std::vector<std::wstring>& textLines,
                                    const std::vector<std::wstring>& blockTexts, const std::vector<LineBox>& blockBoxes);

}  // namespace kova::output
