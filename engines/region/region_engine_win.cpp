// A whole-region engine library: qncutle.dll (English, with the English
// checker entry points, KOVA_ENGLISH_CHECKER) and qncuthl.dll. It reads a
// region with Tesseract and hands every character to the recognizer's
// callbacks as a code of the chosen code page (lead byte in the low byte).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../abi/engine_abi.h"
#include "../abi/language_map.h"
#include "../tess/kovatess.h"

using namespace kova::engines;

namespace {

RecognitionParams g_params{0, -1, 0};
bool g_started = false;
constexpr int kMaxGlyphs = 16384;

// Typographic forms English text is better off without.
uint16_t PlainForm(uint16_t c) {
    switch (c) {
    case 0x2018: case 0x2019: case 0x2032: return '\'';
    case 0x201C: case 0x201D: case 0x2033: return '"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return '-';
    case 0x2022: return '*';
    case 0x00A0: return ' ';
    default: return c;
    }
}

uint16_t InnerCode(uint16_t unicode) {
    if (unicode < 0x80) return unicode;
    unsigned page = CodePageNumber(g_params.codePage);
    wchar_t wide = unicode;
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(page ? page : CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, 4,
                                nullptr, &usedDefault);
    if (n <= 0 || n > 2 || usedDefault) return '?';
    auto lead = static_cast<uint8_t>(bytes[0]);
    return n == 1 ? lead : static_cast<uint16_t>(lead | static_cast<uint8_t>(bytes[1]) << 8);
}

}  // namespace

KOVA_EXPORT int KOVA_ENGINE_CALL RecogStart(RecognitionParams* params) {
    if (!params) return 17;
    const char* models = LanguageModels(params->language);
    if (!models || !KtModelsInstalled(models)) return 2;
    g_params = *params;
    g_started = true;
    return 0;
}

KOVA_EXPORT void KOVA_ENGINE_CALL RecogEnd() { g_started = false; }

KOVA_EXPORT int KOVA_ENGINE_CALL RecogOneRegion(RegionJob* job) {
    if (!job || !job->output || !job->onCharacter || !job->onNewLine || !job->onSpaces ||
        !job->onProgress)
        return 17;
    if (job->right <= job->left || job->bottom <= job->top) return 0;
    int language = job->language < kLanguageCount ? job->language : g_params.language;
    const char* models = LanguageModels(language);
    if (!models) return 2;
    ReadMode mode = job->attribute == kRegionVertical ? ReadMode::kVerticalBlock : ReadMode::kBlock;
    std::vector<Glyph> glyphs(kMaxGlyphs);
    int n = KtReadRegion(models, job->rows, job->pageWidth, job->pageHeight, 0, job->left, job->top,
                         job->right, job->bottom, int(mode), glyphs.data(), kMaxGlyphs);
    if (n < 0) return 17;
    OutputContext* out = job->output;
    if (!job->onProgress(0, n, out)) return 15;
    for (int i = 0; i < n; ++i) {
        const Glyph& g = glyphs[i];
        if (g.lineStart || i == 0) {
            if (!job->onNewLine(g.top, g.bottom, g.left, 0, out)) return 15;
        } else if (g.wordStart && !(IsIdeographic(glyphs[i - 1].codes[0]) && IsIdeographic(g.codes[0]))) {
            if (!job->onSpaces(1, out)) return 15;
        }
        uint8_t candidates[16] = {};
        for (int k = 0; k < kCandidates; ++k) {
            uint16_t code = g.codes[k] ? InnerCode(PlainForm(g.codes[k])) : 0;
            std::memcpy(candidates + 2 * k, &code, 2);
            candidates[10 + k] = g.codes[k] ? g.confidence[k] : 255;
        }
        uint8_t block[39] = {};
        std::memcpy(block, &g.codes[0], 2);
        block[2] = g.confidence[0];
        uint16_t code = InnerCode(PlainForm(g.codes[0]));
        if (!job->onCharacter(code, g.left, g.top, g.right, g.bottom, candidates, block, 0, 0, out))
            return 15;
        if (i % 64 == 63 && !job->onProgress(1, i, out)) return 15;
    }
    return 0;
}

KOVA_EXPORT int KOVA_ENGINE_CALL RecogOneRegionEx(RegionJob* job, int, int) {
    return RecogOneRegion(job);
}

#ifdef KOVA_ENGLISH_CHECKER
// The English checker: active whenever the English models are installed.
KOVA_EXPORT int KOVA_ENGINE_CALL CheckEngRecogStart() {
    return KtModelsInstalled(LanguageModels(kEnglishLanguage)) ? 0 : 1;
}

KOVA_EXPORT void KOVA_ENGINE_CALL CheckEngRecogEnd() {}

// The second English pass. Tesseract's line recogniser already reads Latin
// words inside Chinese lines with the English model loaded beside the
// Chinese one, so the text file is left as the first pass wrote it.
KOVA_EXPORT int ReRecogEnglish(const char*, const char*, const char* textPath, uint8_t**, int, int,
                               int, int) {
    return textPath ? 0 : 1;
}
#endif
