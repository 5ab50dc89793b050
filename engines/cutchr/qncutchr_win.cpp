// QNCUTCHR.dll: recognises the line that a box list spans and appends the
// characters to the line-cutting engine's ResultRing.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../abi/engine_abi.h"
#include "../abi/language_map.h"
#include "../abi/ring_entry.h"
#include "line_filter.h"
#include "../page_analysis/line_shapes.h"
#include "../tess/kovatess.h"

using namespace kova::engines;

namespace {

int g_language = -1;
unsigned g_codePage = 0;  // Windows code page of the recognition
constexpr int kMaxGlyphs = 4096;

// Quotation marks the chosen code page has no code for are handed on as the
// plain quote: "rapide" reads better than the full-width asterisks the
// recognizer writes for characters it cannot express.
uint16_t Expressible(uint16_t c) {
    uint16_t plain = 0;
    switch (c) {
    case 0x00AB: case 0x00BB: case 0x201E: plain = '"'; break;
    case 0x2039: case 0x203A: case 0x201A: plain = '\''; break;
    default: return c;
    }
    if (!g_codePage) return c;
    wchar_t wide = c;
    char bytes[4];
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(g_codePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, nullptr, &usedDefault);
    return n > 0 && !usedDefault ? c : plain;
}

bool NeedsSpace(const std::vector<Glyph>& glyphs, size_t i) {
    if (i == 0 || !glyphs[i].wordStart) return false;
    return !(IsIdeographic(glyphs[i - 1].codes[0]) && IsIdeographic(glyphs[i].codes[0]));
}

uint8_t* NextEntry(CutContext& c) {
    uint8_t* entry = RingEntry(c, c.ringWrite);
    std::memset(entry, 0, kRingEntrySize);
    c.ringWrite = (c.ringWrite + 1) % kRingEntries;
    return entry;
}

void PutBox(uint8_t* entry, int l, int t, int r, int b) {
    RingPut<int32_t>(entry, kRingBox, l);
    RingPut<int32_t>(entry, kRingBox + 4, t);
    RingPut<int32_t>(entry, kRingBox + 8, r);
    RingPut<int32_t>(entry, kRingBox + 12, b);
}

void PutCharacter(uint8_t* entry, const Glyph& g, int spaces) {
    RingPut<int32_t>(entry, kRingType, kRingOneChecked);
    entry[kRingFlag] = 1;
    PutBox(entry, g.left, g.top, g.right, g.bottom);
    RingPut<uint16_t>(entry, kRingSpaces, static_cast<uint16_t>(spaces));
    int n = 0;
    for (; n < kCandidates && g.codes[n]; ++n) {
        RingPut<uint16_t>(entry, kRingCodes + 2 * n, Expressible(g.codes[n]));
        entry[kRingConfidence + 2 * n] = g.confidence[n];
    }
    RingPut<int16_t>(entry, kRingCodes + 2 * n, -1);
    // Character block: code, confidence, box size.
    RingPut<uint16_t>(entry, kRingBlock, Expressible(g.codes[0]));
    entry[kRingBlock + 2] = g.confidence[0];
    RingPut<uint16_t>(entry, kRingBlock + 3, static_cast<uint16_t>(g.right - g.left));
    RingPut<uint16_t>(entry, kRingBlock + 5, static_cast<uint16_t>(g.bottom - g.top));
}

// How a line is read: with which models, in which mode.
struct LineReading {
    const char* models;
    ReadMode mode;
};

// On a page of Latin text a line of Latin is read with the Latin model
// alone ("eng" of "chi_sim+eng"): read with the ideographic model first, it
// would be read again with the Latin one and that reading kept, at three
// times the cost. A Latin line with ideographs in it ("Zhang Wei 张伟") is
// read with both, its ideographs kept; lines of ideographs, and lines that
// cannot be judged, are read with all the models as everywhere else.
LineReading HowToRead(const CutContext& c, const CharBox& span, const char* models) {
    if (c.attribute == kRegionVertical) return {models, ReadMode::kVerticalBlock};
    const char* latin = std::strrchr(models, '+');
    if (!latin || !(c.hints & kHintLatinPage)) return {models, ReadMode::kLine};
    const kova::page_analysis::BitRows page{c.rows, c.pageWidth, c.pageHeight};
    switch (kova::page_analysis::JudgeLine(page, span.left, span.top, span.right - 1, span.bottom - 1)) {
    case kova::page_analysis::LineScript::kLatin:
        return {latin + 1, ReadMode::kLine};
    case kova::page_analysis::LineScript::kLatinWithIdeographs:
        return {models, ReadMode::kMixedLine};
    default:
        return {models, ReadMode::kLine};
    }
}

// Too many characters for the ring: runs of codes sharing one box, spaces
// carried as codes.
void PutRuns(CutContext& c, const std::vector<Glyph>& glyphs, int entries) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (NeedsSpace(glyphs, i)) codes.push_back(0x20);
        codes.push_back(Expressible(glyphs[i].codes[0]));
    }
    size_t per = std::max<size_t>((codes.size() + entries - 1) / entries, 1);
    per = std::min<size_t>(per, kRingMaxCodes);
    int l = glyphs.front().left, t = c.top, r = glyphs.back().right, b = c.bottom;
    for (size_t start = 0; start < codes.size() && entries > 0; start += per, --entries) {
        uint8_t* entry = NextEntry(c);
        RingPut<int32_t>(entry, kRingType, kRingRun);
        PutBox(entry, l, t, r, b);
        size_t n = std::min(per, codes.size() - start);
        RingPut<int32_t>(entry, kRingCount, static_cast<int32_t>(n));
        for (size_t k = 0; k < n; ++k) RingPut<uint16_t>(entry, kRingCodes + 2 * int(k), codes[start + k]);
    }
}

}  // namespace

KOVA_EXPORT int KOVA_ENGINE_CALL LoadCutLibrary(RecognitionParams* params) {
    if (!params) return 17;
    const char* models = LanguageModels(params->language);
    if (!models || !KtModelsInstalled(models)) return 2;
    g_language = params->language;
    g_codePage = CodePageNumber(params->codePage);
    return 0;
}

KOVA_EXPORT void KOVA_ENGINE_CALL FreeCutLibrary(RecognitionParams*) {
    g_language = -1;
    g_codePage = 0;
}

KOVA_EXPORT int KOVA_ENGINE_CALL IsRecognizable(CutContext* c, const CharBox* box) {
    if (!c || !box || box->right <= box->left || box->bottom <= box->top) return 0;
    for (int y = std::max(box->top, 0); y < std::min(box->bottom, c->pageHeight); ++y)
        for (int x = std::max(box->left, 0); x < std::min(box->right, c->pageWidth); ++x)
            if (c->rows[y][x >> 3] & (0x80 >> (x & 7))) return 1;
    return 0;
}

KOVA_EXPORT int KOVA_ENGINE_CALL RecogOneLine(CutContext* c) {
    if (!c || !c->rows || c->boxCount <= 0 || !c->boxes) return 0;
    const char* models = LanguageModels(c->language >= 0 ? c->language : g_language);
    if (!models) return 2;
    CharBox span = c->boxes[0];
    for (int i = 1; i < c->boxCount; ++i) {
        span.left = std::min(span.left, c->boxes[i].left);
        span.top = std::min(span.top, c->boxes[i].top);
        span.right = std::max(span.right, c->boxes[i].right);
        span.bottom = std::max(span.bottom, c->boxes[i].bottom);
    }
    const LineReading reading = HowToRead(*c, span, models);
    std::vector<Glyph> glyphs(kMaxGlyphs);
    int n = KtReadRegion(reading.models, c->rows, c->pageWidth, c->pageHeight, 0, span.left, span.top, span.right,
                         span.bottom, int(reading.mode), glyphs.data(), kMaxGlyphs);
    if (n < 0) return 17;
    glyphs.resize(n);
    if (IsSpeckleLine(glyphs)) glyphs.clear();
    int free = RingFree(*c);
    if (free < 3) return 4;
    // A new-line entry, the characters, and a closing entry of type 7 that
    // the engine may hold back without losing a character.
    uint8_t* line = NextEntry(*c);
    RingPut<int32_t>(line, kRingType, kRingNewLine);
    PutBox(line, span.left, span.top, span.right, span.bottom);
    RingPut<int16_t>(line, kRingConfidence, static_cast<int16_t>(span.top));
    RingPut<int16_t>(line, kRingConfidence + 2, static_cast<int16_t>(span.bottom));
    RingPut<int16_t>(line, kRingConfidence + 4, static_cast<int16_t>(span.left));
    RingPut<int16_t>(line, kRingConfidence + 6, static_cast<int16_t>(span.right));
    int budget = free - 2;
    if (static_cast<int>(glyphs.size()) <= budget) {
        for (size_t i = 0; i < glyphs.size(); ++i) PutCharacter(NextEntry(*c), glyphs[i], NeedsSpace(glyphs, i) ? 1 : 0);
    } else {
        PutRuns(*c, glyphs, budget);
    }
    RingPut<int32_t>(NextEntry(*c), kRingType, kRingNothing);
    return 0;
}
