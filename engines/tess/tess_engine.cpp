#include "tess_engine.h"

#include "abi/phase_trace.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <climits>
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

// A new engine for a language set; null when its models are missing or broken.
std::unique_ptr<tesseract::TessBaseAPI> NewEngine(const std::string& languages) {
    if (!ModelsInstalled(languages)) return nullptr;
    trace::Phase phase("model-load");
    phase.Detail(languages);
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The Chinese word lists take a third of the model's load time and made
    // no difference to what our pages read; they stay unloaded.
    std::vector<std::string> names, values;
    if (languages.rfind("chi_", 0) == 0)
        for (const char* list : {"load_system_dawg", "load_freq_dawg", "load_punc_dawg", "load_number_dawg",
                                 "load_unambig_dawg", "load_bigram_dawg"})
            names.push_back(list), values.push_back("0");
    if (api->Init(Folder().c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) return nullptr;
#ifdef _WIN32
    api->SetVariable("debug_file", "nul");
#else
    api->SetVariable("debug_file", "/dev/null");
#endif
    // Our pictures are dark ink on light ground; trying every line inverted
    // as well costs time and gains nothing.
    api->SetVariable("tessedit_do_invert", "0");
    return api;
}

// Loads a language set once; null when its models are missing or broken.
tesseract::TessBaseAPI* Engine(const std::string& languages) {
    auto& loaded = Loaded();
    auto found = loaded.find(languages);
    if (found != loaded.end()) return found->second.get();
    setMsgSeverity(L_SEVERITY_NONE);  // the image library stays quiet on stderr
    auto api = NewEngine(languages);
    if (!api) return nullptr;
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

// Traditional Chinese is read by Tesseract alone, its interface lines with
// English words in them too ("電子郵件 wang@example.com"): such a line keeps
// the ideographs of its first reading. (On the Latin pages of the other
// models that cost more than it gave: a letter or two of a word read as
// ideographs.)
const char* const kMixedLinesModel = "chi_tra";
constexpr size_t kShortestNameRun = 2;

// Several languages: the first reads every line; a line that comes out
// mostly Latin is read again with the others and the surest reading wins.
// (Tesseract's own language mixing gave different, worse, results in the
// Windows build, so the choice is made here, the same on every platform.)
// Reading with the other languages at the same time on a second thread was
// tried: it was no faster where the second core is busy, and it doubles the
// work for every line that is not Latin.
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
        if (!ReadWith(parts[i], picture, mode, other) || other.empty()) continue;
        if (mode == ReadMode::kMixedLine)  // a name is often two ideographs
            glyphs = KeepIdeographs(glyphs, other, kShortestNameRun);
        else if (glyphs.empty() || MeanConfidence(other) > MeanConfidence(glyphs))
            glyphs = mode == ReadMode::kLine && parts[0] == kMixedLinesModel ? KeepIdeographs(glyphs, other) : other;
    }
    return true;
}

namespace {

// Confidence of an ideograph of the first reading that is kept: a Latin line
// read with the ideographic model turns a letter into an unsure ideograph now
// and then.
constexpr uint8_t kSureIdeograph = 80;

// Han, kana and hangul: punctuation and full-width forms are left to the Latin reading.
bool IsIdeograph(uint32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

}  // namespace

// The Latin model reads ideographs as letters ("電子郵件 wang@example.com"
// came out as "STi wang@example.com"): the first reading's ideographs stay,
// and the Latin reading fills the rest of the line.
std::vector<Glyph> KeepIdeographs(const std::vector<Glyph>& first, const std::vector<Glyph>& latin,
                                  size_t shortestRun) {
    std::vector<Glyph> merged;
    struct Span {
        int left, right;
    };
    std::vector<Span> runs;  // where the kept ideographs stand
    // Only runs of sure ideographs count: on a Latin page the ideographic
    // model reads a letter or two of a word as ideographs ("人及" for "&").
    for (size_t i = 0; i < first.size();) {
        auto sure = [&](const Glyph& g) {
            return IsIdeograph(g.codes[0]) && g.confidence[0] >= kSureIdeograph && g.right > g.left;
        };
        size_t end = i;
        while (end < first.size() && sure(first[end])) ++end;
        if (end - i >= shortestRun) {
            merged.insert(merged.end(), first.begin() + long(i), first.begin() + long(end));
            runs.push_back(Span{first[i].left, first[end - 1].right});
        }
        i = end == i ? i + 1 : end;
    }
    // What the Latin model made of the ideographs goes: any of its glyphs
    // that stands mostly within a run ("李 4 娜" came out of "李娜").
    for (const Glyph& g : latin) {
        bool overlaps = false;
        for (size_t k = 0; k < runs.size() && !overlaps; ++k) {
            const int shared = std::min(g.right, runs[k].right) - std::max(g.left, runs[k].left);
            overlaps = shared * 2 > std::max(1, g.right - g.left);
        }
        if (!overlaps) merged.push_back(g);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Glyph& a, const Glyph& b) { return a.left < b.left; });
    for (size_t i = 0; i < merged.size(); ++i) {
        merged[i].lineStart = i == 0;
        // A word starts where the script changes.
        if (i > 0 && IsIdeograph(merged[i].codes[0]) != IsIdeograph(merged[i - 1].codes[0]))
            merged[i].wordStart = true;
    }
    return merged;
}

namespace {

bool ReadWith(const std::string& languages, const GreyPicture& picture, ReadMode mode,
              std::vector<Glyph>& glyphs) {
    glyphs.clear();
    tesseract::TessBaseAPI* api = Engine(languages);
    if (!api) return false;
    if (picture.width <= 0 || picture.height <= 0) return true;
    trace::Phase phase("tess-read");
    // A line is read as a one-line block: the block mode fits the baseline
    // and x-height from the line itself and reads clearly better than the
    // single-line mode on our crops.
    api->SetPageSegMode(mode == ReadMode::kLine || mode == ReadMode::kMixedLine ? tesseract::PSM_SINGLE_BLOCK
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
    if (trace::Enabled())
        phase.Detail(languages + " " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                     " mode " + std::to_string(int(mode)) + " glyphs " + std::to_string(glyphs.size()));
    return true;
}

}  // namespace

namespace {

// Pieces of one text row that the analysis gave as separate lines (a bold
// word taken for a picture, a wide gap between ideographs) become one line,
// where the first piece stands in the reading order.
void MergeRowPieces(std::vector<LayoutBox>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].vertical || boxes[i].picture) continue;
        for (size_t j = i + 1; j < boxes.size();) {
            LayoutBox& a = boxes[i];
            const LayoutBox& b = boxes[j];
            const int height = std::min(a.bottom - a.top, b.bottom - b.top);
            const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            const int gap = std::max(a.left, b.left) - std::min(a.right, b.right);
            if (b.vertical || b.picture || height <= 0 || overlap * 10 < height * 7 || gap * 2 > height) {
                ++j;
                continue;
            }
            a.left = std::min(a.left, b.left), a.right = std::max(a.right, b.right);
            a.top = std::min(a.top, b.top), a.bottom = std::max(a.bottom, b.bottom);
            boxes.erase(boxes.begin() + long(j));
            j = i + 1;  // the grown line may now reach earlier pieces
        }
    }
}

}  // namespace

// Pieces that touch (strips of one photograph abut or overlap) are judged
// together; a bold word stands apart from its neighbours by the leading.
void MarkPictures(std::vector<LayoutBox>& pieces, int typicalLineHeight) {
    const size_t n = pieces.size();
    std::vector<size_t> group(n);
    for (size_t i = 0; i < n; ++i) group[i] = i;
    auto root = [&](size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    constexpr int kTouching = 2;  // pixels between two strips of one picture
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const LayoutBox& a = pieces[i];
            const LayoutBox& b = pieces[j];
            const bool side = std::min(a.right, b.right) > std::max(a.left, b.left);
            const bool touch = std::max(a.top, b.top) - std::min(a.bottom, b.bottom) <= kTouching;
            if (side && touch) group[root(i)] = root(j);
        }
    std::vector<int> top(n, INT_MAX), bottom(n, INT_MIN);
    for (size_t i = 0; i < n; ++i) {
        const size_t g = root(i);
        top[g] = std::min(top[g], pieces[i].top), bottom[g] = std::max(bottom[g], pieces[i].bottom);
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t g = root(i);
        pieces[i].picture = pieces[i].bottom - pieces[i].top > typicalLineHeight * 3 / 2 ||
                            bottom[g] - top[g] > typicalLineHeight * 3;
    }
}

bool AnalyseLayout(const GreyPicture& picture, std::vector<LayoutBox>& boxes) {
    boxes.clear();
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0) return false;
    trace::Phase phase("tess-layout");
    // An analysis-only engine: no model behind it, created once.
    static tesseract::TessBaseAPI* analyser = [] {
        setMsgSeverity(L_SEVERITY_NONE);
        auto* api = new tesseract::TessBaseAPI;
        api->InitForAnalysePage();
#ifdef _WIN32
        api->SetVariable("debug_file", "nul");
#else
        api->SetVariable("debug_file", "/dev/null");
#endif
        return api;
    }();
    static std::mutex analysing;
    std::lock_guard<std::mutex> guard(analysing);
    analyser->SetPageSegMode(tesseract::PSM_AUTO_ONLY);
    analyser->SetImage(picture.pixels, picture.width, picture.height, 1, picture.stride);
    // Pictures reach us through a screen-resolution bitmap (96 dpi) whatever
    // they were scanned at: below 100 dpi the analysis estimates the
    // resolution from the size of the text instead.
    analyser->SetSourceResolution(picture.dpi >= 100 ? picture.dpi : 70);
    std::unique_ptr<tesseract::PageIterator> it(analyser->AnalyseLayout());
    // Small "pictures" are mostly bold or unusual text (see MarkPictures).
    std::vector<LayoutBox> small;
    std::vector<int> heights;
    if (it) {
        tesseract::PolyBlockType type = tesseract::PT_UNKNOWN;
        it->Begin();
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                type = it->BlockType();
                if (type == tesseract::PT_VERTICAL_TEXT) {
                    // A column of text is tall; a short "vertical block" is a
                    // character or two of a horizontal line.
                    LayoutBox box;
                    if (it->BoundingBox(tesseract::RIL_BLOCK, &box.left, &box.top, &box.right, &box.bottom)) {
                        box.vertical = box.bottom - box.top >= 3 * (box.right - box.left);
                        boxes.push_back(box);
                    }
                }
            }
            if (type == tesseract::PT_VERTICAL_TEXT || type == tesseract::PT_HORZ_LINE ||
                type == tesseract::PT_VERT_LINE || type == tesseract::PT_NOISE)
                continue;
            LayoutBox box;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &box.left, &box.top, &box.right, &box.bottom)) continue;
            if (tesseract::PTIsTextType(type)) {
                boxes.push_back(box);
                heights.push_back(box.bottom - box.top);
            } else {
                small.push_back(box);
            }
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        const int typical = heights[heights.size() / 2];
        MarkPictures(small, typical);
    }
    // They come as the analysis found them (buttons of a row right to left
    // now and then): row by row, each row left to right, and before a text
    // line of their row that stands on their right.
    std::stable_sort(small.begin(), small.end(), [](const LayoutBox& a, const LayoutBox& b) { return a.top < b.top; });
    for (size_t row = 0; row < small.size();) {
        size_t end = row + 1;
        while (end < small.size() && small[end].top < small[row].bottom) ++end;
        std::sort(small.begin() + long(row), small.begin() + long(end),
                  [](const LayoutBox& a, const LayoutBox& b) { return a.left < b.left; });
        row = end;
    }
    for (const LayoutBox& box : small) {
        if (box.picture) continue;
        auto rightOfIt = std::find_if(boxes.begin(), boxes.end(), [&](const LayoutBox& line) {
            const int overlap = std::min(line.bottom, box.bottom) - std::max(line.top, box.top);
            return !line.vertical && overlap * 2 >= std::min(line.bottom - line.top, box.bottom - box.top) &&
                   line.left >= box.right;
        });
        boxes.insert(rightOfIt, box);
    }
    MergeRowPieces(boxes);
    for (const LayoutBox& box : small)
        if (box.picture) boxes.push_back(box);
    analyser->Clear();
    if (trace::Enabled()) phase.Detail(std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                                       " boxes " + std::to_string(boxes.size()));
    return true;
}

void ReleaseModels() {
    std::lock_guard<std::mutex> guard(Lock());
    Loaded().clear();
}

}  // namespace kova::engines
