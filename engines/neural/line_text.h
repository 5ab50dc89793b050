// From a text box to its text: the upright crop of the box, the CTC decoding
// of the recognizer's output with the key list, and the spacing convention
// for Chinese text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "neural_image.h"
#include "text_boxes.h"

namespace kova::neural {

// The box cut out of the picture and turned upright: its top edge becomes
// the crop's top. A box at least 1.5 times taller than wide (a vertical
// line) is turned a quarter counter-clockwise so the text runs left to right.
GreyImage CropBox(const GreyImage& picture, const Quad& box, bool* turned = nullptr);

// The recognizer's classes: 0 is the CTC blank, 1..N the keys, N+1 a space.
class KeyList {
public:
    // One key per line (UTF-8); false when the text holds none or invalid UTF-8.
    bool Load(const std::string& text);
    size_t Size() const { return keys_.size(); }
    // Class index → code point; 0 for the blank and indices out of range.
    char32_t CodeOf(int index) const;

private:
    std::vector<char32_t> keys_;
};

struct DecodedCharacter {
    char32_t code = 0;
    int firstStep = 0, lastStep = 0;  // time steps of the character
    float confidence = 0;              // its best step's probability
};

// Greedy CTC decoding of `steps` × `classes` probabilities: the best class of
// every step, repeats merged, blanks dropped.
std::vector<DecodedCharacter> DecodeCtc(const float* probabilities, int steps, int classes, const KeyList& keys);

bool IsCjk(char32_t c);  // ideographs, kana, hangul, CJK punctuation and full-width forms

// A recognised character placed on the line, in picture pixels along the line.
struct PlacedCharacter {
    char32_t code = 0;
    float left = 0, right = 0;
    float confidence = 0;
    bool seenGap = false;  // a space the picture shows as a blank (AddSeenGaps)
};

// Positions along the line for the decoded characters: step s of `steps`
// covers [s, s+1) × `pixelsPerStep`.
std::vector<PlacedCharacter> PlaceCharacters(const std::vector<DecodedCharacter>& decoded, float pixelsPerStep);

// The spacing convention: no space between two CJK characters, nor between a
// CJK character and a digit or Latin letter, unless the picture shows a gap
// there: their centres further apart than a CJK character's `advance` plus
// the width of a space (taken as a fifth of the advance, as in CJK fonts,
// less for the narrower Latin neighbour), or a seen gap among the spaces.
// Spaces between other characters are kept, runs of spaces become one, and
// the line starts and ends without one.
std::vector<PlacedCharacter> ApplySpacing(const std::vector<PlacedCharacter>& line, float advance);

// Runs of blank columns inside a line crop, [left, right) in its columns,
// and the height of its ink in rows: the gaps between its characters as the
// picture shows them (the recognizer's own spaces are often missing between
// menu items, a file name and its state, or a word and a figure).
struct BlankRun {
    int left = 0, right = 0;
};
std::vector<BlankRun> BlankRuns(const GreyImage& crop, int& inkHeight);

// Puts a space, marked as seen, between two neighbouring characters of the
// line, one of them CJK, that have none where a blank run lies between their centres and is
// wider than the line's letter spacing: at least 0.45 `em` between two CJK
// characters (the blank inside 儿 or 川 stays narrower), 0.25 `em` elsewhere,
// half an em more beside punctuation set in a full-width cell ("："), 0.15
// `em` more beside a narrow Latin glyph with its wide side blanks ("1日").
// `runs` are in crop columns, `cropToLine` takes them to the line's pixels.
void AddSeenGaps(std::vector<PlacedCharacter>& line, const std::vector<BlankRun>& runs, float cropToLine, float em);

// The usual distance between the centres of neighbouring CJK characters of
// the line (their median), or `fallback` when the line has fewer than two.
float CjkAdvance(const std::vector<PlacedCharacter>& line, float fallback);

std::string ToUtf8(const std::vector<PlacedCharacter>& line);

// The mean confidence of the line's characters; 0 for an empty line.
float MeanConfidence(const std::vector<PlacedCharacter>& line);

// Letters, digits, ideographs, kana and hangul: what makes a line text.
bool IsWordCharacter(char32_t c);

// Whether a line the recognizer read goes out: every line that holds a
// letter, digit or ideograph does, and any line read with `minConfidence` or
// more on average. A line of marks alone read with less is dropped only when
// its box is a speck: small on any page, or small beside the page's lines.
// `width` and `height` are its box's, `usualThickness` the usual thickness
// (shorter side) of the boxes of its page, all in the same pixels.
bool KeepReadLine(const std::vector<PlacedCharacter>& line, float width, float height, float usualThickness,
                  float minConfidence);

}  // namespace kova::neural
