// Joins the recognised lines of one paragraph into one line of text, from
// where the lines lie on the picture.
#pragma once
#include <string>
#include <vector>

#include "result_document.h"

namespace kova::output {

// The lines as paragraphs, each ended with "\r\n" and without a line break
// inside. A line continues the paragraph above it when both have boxes and
// it follows closely below at about the same height, the line above reaches
// the paragraph's right edge, it is not indented further, and neither is a
// list item (a bullet or a number such as "1." or "（二）") or a line of a
// box-drawn table. Where the script changes from the line above to the next
// (Latin to Chinese or back) the line above must also reach the right edge
// closely and not end a sentence. Chinese and Japanese text is joined without a space, Latin
// text with one, and a word hyphenated at the line end without the hyphen.
// Lines without a box, blank lines and table lines stay lines of their own.
std::wstring JoinParagraphs(const std::vector<DocumentLine>& lines);

// True for a character written without spaces between words (CJK ideographs,
// kana, Hangul, CJK punctuation and full-width forms).
bool IsCjk(char32_t c);

}  // namespace kova::output
