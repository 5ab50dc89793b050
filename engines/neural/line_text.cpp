#include "line_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kova::neural {

GreyImage CropBox(const GreyImage& picture, const Quad& box, bool* turned) {
    if (turned) *turned = false;
    const Point* p = box.p;
    int width = int(std::lround(std::max(std::hypot(p[1].x - p[0].x, p[1].y - p[0].y),
                                         std::hypot(p[2].x - p[3].x, p[2].y - p[3].y))));
    int height = int(std::lround(std::max(std::hypot(p[3].x - p[0].x, p[3].y - p[0].y),
                                          std::hypot(p[2].x - p[1].x, p[2].y - p[1].y))));
    if (picture.Empty() || width < 1 || height < 1) return GreyImage();
    // Picture position of crop pixel (u, v): bilinear in the four corners, so
    // a slanted (perspective) box is straightened as well.
    GreyImage crop(width, height);
    for (int v = 0; v < height; ++v) {
        float fv = (float(v) + 0.5f) / float(height);
        float lx = p[0].x + (p[3].x - p[0].x) * fv, ly = p[0].y + (p[3].y - p[0].y) * fv;
        float rx = p[1].x + (p[2].x - p[1].x) * fv, ry = p[1].y + (p[2].y - p[1].y) * fv;
        for (int u = 0; u < width; ++u) {
            float fu = (float(u) + 0.5f) / float(width);
            float x = lx + (rx - lx) * fu - 0.5f, y = ly + (ry - ly) * fu - 0.5f;
            crop.At(u, v) = uint8_t(std::lround(Sample(picture, x, y)));
        }
    }
    if (float(height) < 1.5f * float(width)) return crop;
    GreyImage upright(height, width);
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u) upright.At(v, width - 1 - u) = crop.At(u, v);
    if (turned) *turned = true;
    return upright;
}

bool KeyList::Load(const std::string& text) {
    keys_.clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find('\n', i);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(i, end - i);
        i = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // The first code point of the line is the key.
        auto byte = [&](size_t k) { return static_cast<unsigned char>(line[k]); };
        unsigned char lead = byte(0);
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || size_t(length) > line.size()) return keys_.clear(), false;
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            if ((byte(size_t(k)) & 0xC0) != 0x80) return keys_.clear(), false;
            code = (code << 6) | (byte(size_t(k)) & 0x3F);
        }
        keys_.push_back(code);
    }
    return !keys_.empty();
}

char32_t KeyList::CodeOf(int index) const {
    if (index >= 1 && size_t(index) <= keys_.size()) return keys_[size_t(index) - 1];
    if (index >= 1 && !keys_.empty() && size_t(index) == keys_.size() + 1) return U' ';
    return 0;
}

std::vector<DecodedCharacter> DecodeCtc(const float* probabilities, int steps, int classes, const KeyList& keys) {
    std::vector<DecodedCharacter> out;
    if (!probabilities || steps <= 0 || classes <= 0) return out;
    int previous = 0;
    for (int s = 0; s < steps; ++s) {
        const float* row = probabilities + size_t(s) * size_t(classes);
        int best = int(std::max_element(row, row + classes) - row);
        if (best != 0 && best == previous && !out.empty()) {
            out.back().lastStep = s;
            out.back().confidence = std::max(out.back().confidence, row[best]);
        } else if (best != 0) {
            char32_t code = keys.CodeOf(best);
            if (code) out.push_back(DecodedCharacter{code, s, s, row[best]});
        }
        previous = best;
    }
    return out;
}

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

namespace {
bool IsAlnum(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
}  // namespace

std::vector<PlacedCharacter> PlaceCharacters(const std::vector<DecodedCharacter>& decoded, float pixelsPerStep) {
    std::vector<PlacedCharacter> out;
    out.reserve(decoded.size());
    for (const DecodedCharacter& d : decoded)
        out.push_back(PlacedCharacter{d.code, float(d.firstStep) * pixelsPerStep,
                                      float(d.lastStep + 1) * pixelsPerStep, d.confidence});
    return out;
}

std::vector<PlacedCharacter> ApplySpacing(const std::vector<PlacedCharacter>& line, float advance) {
    std::vector<PlacedCharacter> out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i].code != U' ') {
            out.push_back(line[i]);
            continue;
        }
        size_t next = i;
        while (next < line.size() && line[next].code == U' ') ++next;
        if (out.empty() || next == line.size()) {  // no space at either end of the line
            i = next - 1;
            continue;
        }
        const PlacedCharacter& before = out.back();
        const PlacedCharacter& after = line[next];
        bool cjkBefore = IsCjk(before.code), cjkAfter = IsCjk(after.code);
        bool joined = (cjkBefore || cjkAfter) && (cjkBefore || IsAlnum(before.code)) && (cjkAfter || IsAlnum(after.code));
        // Centre to centre without a gap: one advance between two CJK
        // characters, about three quarters next to a Latin one.
        float usual = cjkBefore && cjkAfter ? advance : 0.75f * advance;
        float distance = (after.left + after.right) / 2 - (before.left + before.right) / 2;
        bool seen = false;
        for (size_t k = i; k < next; ++k) seen = seen || line[k].seenGap;
        if (!joined || seen || distance >= usual + 0.15f * advance) out.push_back(line[i]);
        i = next - 1;
    }
    return out;
}

std::vector<BlankRun> BlankRuns(const GreyImage& crop, int& inkHeight) {
    inkHeight = 0;
    std::vector<BlankRun> runs;
    if (crop.Empty()) return runs;
    // The ground: the median of the top and bottom rows.
    std::vector<uint8_t> border;
    for (int x = 0; x < crop.width; ++x) border.push_back(crop.At(x, 0)), border.push_back(crop.At(x, crop.height - 1));
    std::nth_element(border.begin(), border.begin() + long(border.size() / 2), border.end());
    const int ground = border[border.size() / 2];
    int strongest = 0;
    for (uint8_t v : crop.pixels) strongest = std::max(strongest, std::abs(int(v) - ground));
    // Ink: at least a third as far from the ground as the strongest stroke.
    const int threshold = std::max(40, strongest / 3);
    if (strongest < threshold) return runs;
    std::vector<bool> inkedColumn(size_t(crop.width), false);
    int top = crop.height, bottom = -1;
    for (int y = 0; y < crop.height; ++y)
        for (int x = 0; x < crop.width; ++x)
            if (std::abs(int(crop.At(x, y)) - ground) >= threshold) {
                inkedColumn[size_t(x)] = true;
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    inkHeight = bottom >= top ? bottom - top + 1 : 0;
    int x = 0;
    while (x < crop.width && !inkedColumn[size_t(x)]) ++x;  // no run before the first ink
    while (x < crop.width) {
        if (inkedColumn[size_t(x)]) {
            ++x;
            continue;
        }
        const int left = x;
        while (x < crop.width && !inkedColumn[size_t(x)]) ++x;
        if (x < crop.width) runs.push_back(BlankRun{left, x});  // none after the last ink
    }
    return runs;
}

namespace {

// Punctuation set in a full-width cell with its ink to one side ("：", "，",
// "“"): the blank beside it is part of the character.
bool IsWideCellPunctuation(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
           (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0x2018 && c <= 0x201F) || c == 0x2014 || c == 0x2026;
}

// Narrow Latin glyphs keep a wide blank at their sides ("1" before "日").
bool IsNarrowGlyph(char32_t c) { return c < 0x80 && std::strchr("1Iijlrtf.,:;!|'", int(c)) != nullptr; }

}  // namespace

void AddSeenGaps(std::vector<PlacedCharacter>& line, const std::vector<BlankRun>& runs, float cropToLine, float em) {
    if (line.size() < 2 || runs.empty() || em <= 0) return;
    std::vector<PlacedCharacter> out;
    out.push_back(line[0]);
    for (size_t i = 1; i < line.size(); ++i) {
        const PlacedCharacter &before = line[i - 1], &after = line[i];
        // The recognizer spaces Latin words well itself; the gaps it leaves
        // out are those beside CJK characters.
        if (before.code != U' ' && after.code != U' ' && (IsCjk(before.code) || IsCjk(after.code))) {
            const float from = (before.left + before.right) / 2, to = (after.left + after.right) / 2;
            float needed = (IsCjk(before.code) && IsCjk(after.code) ? 0.45f : 0.25f) * em;
            if (IsWideCellPunctuation(before.code) || IsWideCellPunctuation(after.code)) needed += 0.5f * em;
            if (IsNarrowGlyph(before.code) || IsNarrowGlyph(after.code)) needed += 0.15f * em;
            for (const BlankRun& run : runs) {
                const float left = float(run.left) * cropToLine, right = float(run.right) * cropToLine;
                const float middle = (left + right) / 2;
                if (middle > from && middle < to && right - left >= needed) {
                    out.push_back(PlacedCharacter{U' ', left, right, 1.f, true});
                    break;
                }
            }
        }
        out.push_back(after);
    }
    line = std::move(out);
}

float CjkAdvance(const std::vector<PlacedCharacter>& line, float fallback) {
    std::vector<float> distances;
    for (size_t i = 1; i < line.size(); ++i)
        if (IsCjk(line[i - 1].code) && IsCjk(line[i].code))
            distances.push_back((line[i].left + line[i].right - line[i - 1].left - line[i - 1].right) / 2);
    if (distances.empty()) return fallback;
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    return distances[distances.size() / 2];
}

std::string ToUtf8(const std::vector<PlacedCharacter>& line) {
    std::string s;
    for (const PlacedCharacter& ch : line) {
        char32_t c = ch.code;
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6)), s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12)), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18)), s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
        }
    }
    return s;
}

float MeanConfidence(const std::vector<PlacedCharacter>& line) {
    float sum = 0;
    for (const PlacedCharacter& c : line) sum += c.confidence;
    return line.empty() ? 0.f : sum / float(line.size());
}

bool IsWordCharacter(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static const Range kWords[] = {
        {U'0', U'9'}, {U'A', U'Z'}, {U'a', U'z'},
        {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x024F},  // Latin letters with marks
        {0x0391, 0x03C9}, {0x0400, 0x04FF},                    // Greek, Cyrillic
        {0x2160, 0x2188}, {0x2460, 0x249B},                    // Roman numerals, circled and bracketed numbers
        {0x3005, 0x3007},                                      // 々 〆 〇
        {0x3041, 0x3096}, {0x30A1, 0x30FA},                    // kana
        {0x3131, 0x318E}, {0xAC00, 0xD7A3},                    // hangul
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x2FFFF},  // ideographs
        {0xFF10, 0xFF19}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},  // full-width digits and letters
    };
    for (const Range& r : kWords)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

namespace {

// A speck: a box whose longer side is below this many pixels on any page,
// or below this share of the thickness of the page's lines.
constexpr float kSpeckPixels = 8.f;
constexpr float kSpeckShareOfLine = 0.3f;

}  // namespace

bool KeepReadLine(const std::vector<PlacedCharacter>& line, float width, float height, float usualThickness,
                  float minConfidence) {
    bool anyCharacter = false, anyWordCharacter = false;
    for (const PlacedCharacter& c : line) {
        anyCharacter = anyCharacter || c.code != U' ';
        anyWordCharacter = anyWordCharacter || IsWordCharacter(c.code);
    }
    if (!anyCharacter) return false;
    // Text is never dropped for being read with doubt; its confidences go
    // out with it.
    if (anyWordCharacter || MeanConfidence(line) >= minConfidence) return true;
    // Doubtful marks alone: dust, a fleck of picture texture or the edge of a
    // picture when their box is a speck; a bracket or a dash at text size.
    return std::max(width, height) >= std::max(kSpeckPixels, kSpeckShareOfLine * usualThickness);
}

}  // namespace kova::neural
