#include "tess_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace kova::engines {
namespace {

std::string& Folder() {
    static std::string folder = [] {
        const char* env = std::getenv("KOVA_TESSDATA");
        return std::string(env && *env ? env : "/usr/share/tesseract-ocr/5/tessdata");
    }();
    return folder;
}

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>>& Loaded() {
    static std::map<std::string, std::unique_ptr<tesseract::TessBaseAPI>> loaded;
    return loaded;
}

// Loads a language set once; null when its models are missing or broken.
tesseract::TessBaseAPI* Engine(const std::string& languages) {
    auto& loaded = Loaded();
    auto found = loaded.find(languages);
    if (found != loaded.end()) return found->second.get();
    if (!ModelsInstalled(languages)) return nullptr;
    setMsgSeverity(L_SEVERITY_NONE);  // the image library stays quiet on stderr
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(Folder().c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
#ifdef _WIN32
    api->SetVariable("debug_file", "nul");
#else
    api->SetVariable("debug_file", "/dev/null");
#endif
    // Our pictures are dark ink on light ground; trying every line inverted
    // as well costs time and gains nothing.
    api->SetVariable("tessedit_do_invert", "0");
    auto* raw = api.get();
    loaded.emplace(languages, std::move(api));
    return raw;
}

// Decodes UTF-8 into code points.
std::vector<uint32_t> CodePoints(const char* text) {
    std::vector<uint32_t> points;
    auto* p = reinterpret_cast<const unsigned char*>(text);
    while (p && *p) {
        uint32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= 0x3F >> extra;
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) c = (c << 6) | (*p & 0x3F);
        points.push_back(c);
    }
    return points;
}

uint8_t ConfidenceByte(float confidence) {
    if (confidence < 0) return 0;
    return confidence > 100 ? 100 : static_cast<uint8_t>(confidence);
}

}  // namespace

void SetModelFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(Lock());
    Folder() = folder;
}

const std::string& ModelFolder() { return Folder(); }

bool ModelsInstalled(const std::string& languages) {
    size_t start = 0;
    while (start <= languages.size()) {
        size_t end = languages.find('+', start);
        if (end == std::string::npos) end = languages.size();
        std::string path = Folder() + "/" + languages.substr(start, end - start) + ".traineddata";
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) return false;
        std::fclose(file);
        start = end + 1;
    }
    return !languages.empty();
}

namespace {

bool ReadWith(const std::string& language, const GreyPicture& picture, ReadMode mode,
              std::vector<Glyph>& glyphs);

std::vector<std::string> Split(const std::string& languages) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= languages.size()) {
        size_t end = languages.find('+', start);
        if (end == std::string::npos) end = languages.size();
        if (end > start) parts.push_back(languages.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool MostlyLatin(const std::vector<Glyph>& glyphs) {
    size_t latin = 0;
    for (const Glyph& g : glyphs) latin += g.codes[0] < 0x250;
    return latin * 5 >= glyphs.size() * 3;
}

double MeanConfidence(const std::vector<Glyph>& glyphs) {
    if (glyphs.empty()) return 0;
    double sum = 0;
    for (const Glyph& g : glyphs) sum += g.confidence[0];
    return sum / double(glyphs.size());
}

}  // namespace

// Several languages: the first reads every line; a line that comes out
// mostly Latin is read again with the others and the surest reading wins.
// (Tesseract's own language mixing gave different, worse, results in the
// Windows build, so the choice is made here, the same on every platform.)
bool ReadText(const std::string& languages, const GreyPicture& picture, ReadMode mode,
              std::vector<Glyph>& glyphs) {
    std::lock_guard<std::mutex> guard(Lock());
    glyphs.clear();
    std::vector<std::string> parts = Split(languages);
    if (parts.empty() || !ModelsInstalled(languages)) return false;
    if (!ReadWith(parts[0], picture, mode, glyphs)) return false;
    if (parts.size() == 1 || !(glyphs.empty() || MostlyLatin(glyphs))) return true;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::vector<Glyph> other;
        if (ReadWith(parts[i], picture, mode, other) && !other.empty() &&
            (glyphs.empty() || MeanConfidence(other) > MeanConfidence(glyphs)))
            glyphs.swap(other);
    }
    return true;
}

namespace {

bool ReadWith(const std::string& languages, const GreyPicture& picture, ReadMode mode,
              std::vector<Glyph>& glyphs) {
    glyphs.clear();
    tesseract::TessBaseAPI* api = Engine(languages);
    if (!api) return false;
    if (picture.width <= 0 || picture.height <= 0) return true;
    // A line is read as a one-line block: the block mode fits the baseline
    // and x-height from the line itself and reads clearly better than the
    // single-line mode on our crops.
    api->SetPageSegMode(mode == ReadMode::kLine ? tesseract::PSM_SINGLE_BLOCK
                                                : static_cast<tesseract::PageSegMode>(mode));
    api->SetImage(picture.pixels, picture.width, picture.height, 1, picture.stride);
    api->SetSourceResolution(picture.dpi > 0 ? picture.dpi : 300);
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return true;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        const auto symbol = tesseract::RIL_SYMBOL;
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(symbol));
            if (!text) continue;
            std::vector<uint32_t> points = CodePoints(text.get());
            int left = 0, top = 0, right = 0, bottom = 0;
            it->BoundingBox(symbol, &left, &top, &right, &bottom);
            bool wordStart = it->IsAtBeginningOf(tesseract::RIL_WORD);
            bool lineStart = it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
            float confidence = it->Confidence(symbol);
            for (size_t i = 0; i < points.size(); ++i) {
                if (points[i] > 0xFFFF || points[i] < 0x20) continue;
                Glyph glyph;
                glyph.codes[0] = static_cast<uint16_t>(points[i]);
                glyph.confidence[0] = ConfidenceByte(confidence);
                glyph.left = left, glyph.top = top, glyph.right = right, glyph.bottom = bottom;
                glyph.wordStart = wordStart && i == 0;
                glyph.lineStart = lineStart && i == 0;
                if (points.size() == 1) {
                    // Further candidates, when the recogniser offers them.
                    tesseract::ChoiceIterator choice(*it);
                    int n = 1;
                    do {
                        std::vector<uint32_t> alt = CodePoints(choice.GetUTF8Text());
                        if (alt.size() != 1 || alt[0] > 0xFFFF || alt[0] < 0x20) continue;
                        bool known = false;
                        for (int k = 0; k < n; ++k) known |= glyph.codes[k] == alt[0];
                        if (known) continue;
                        glyph.codes[n] = static_cast<uint16_t>(alt[0]);
                        glyph.confidence[n] = ConfidenceByte(choice.Confidence());
                        ++n;
                    } while (n < kCandidates && choice.Next());
                }
                glyphs.push_back(glyph);
            }
        } while (it->Next(symbol));
    }
    api->Clear();
    return true;
}

}  // namespace

void ReleaseModels() {
    std::lock_guard<std::mutex> guard(Lock());
    Loaded().clear();
}

}  // namespace kova::engines
