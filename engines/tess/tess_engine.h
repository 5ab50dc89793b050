// Tesseract behind a small interface: models are loaded once per language set
// and kept for the life of the process; every call takes an 8-bit grey picture
// (0 black, 255 white) and gives characters with their boxes and candidates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kova::engines {

struct GreyPicture {
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    int dpi = 300;
};

inline constexpr int kCandidates = 5;

struct Glyph {
    uint16_t codes[kCandidates] = {};       // UTF-16 code units, best first, 0 = unused
    uint8_t confidence[kCandidates] = {255, 255, 255, 255, 255};
    int left = 0, top = 0, right = 0, bottom = 0;  // picture pixels, right/bottom exclusive
    bool wordStart = false;
    bool lineStart = false;
};

// kMixedLine: a line of a Latin page with ideographs in it ("Zhang Wei
// 张伟"): read as a line; its ideographs stay even where the Latin reading
// of it is the surer one.
enum class ReadMode { kLine = 7, kVerticalBlock = 5, kBlock = 6, kPage = 3, kMixedLine = 17 };

// Folder that holds the *.traineddata files.
void SetModelFolder(const std::string& folder);
const std::string& ModelFolder();
bool ModelsInstalled(const std::string& languages);

// Recognises the picture; false when the models cannot be loaded.
bool ReadText(const std::string& languages, const GreyPicture& picture, ReadMode mode,
              std::vector<Glyph>& glyphs);

// A line read first with an ideographic model and then, looking Latin, with
// a Latin one: the runs of three or more sure ideographs (han, kana, hangul)
// of the first reading with the Latin reading's glyphs beside them, left to
// right.
std::vector<Glyph> KeepIdeographs(const std::vector<Glyph>& first, const std::vector<Glyph>& latin,
                                  size_t shortestRun = 3);

// Text of the picture by Tesseract's page layout analysis, in reading order:
// every text line of a horizontal block, and vertical text blocks whole;
// then the pictures (marked as such). Rules and noise are left out. Needs no
// models.
struct LayoutBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // right/bottom exclusive
    bool vertical = false;
    bool picture = false;
};
bool AnalyseLayout(const GreyPicture& picture, std::vector<LayoutBox>& boxes);

// Of the pieces the analysis took for pictures, marks those that are no
// text: a piece taller than one and a half text lines, or one of touching
// strips (a photograph) that together stand taller than three. The others
// are mostly bold or unusual text and are read as lines.
void MarkPictures(std::vector<LayoutBox>& pieces, int typicalLineHeight);

// Frees every loaded model.
void ReleaseModels();

// True for the scripts that are written without spaces between characters.
inline bool IsIdeographic(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3000 && c <= 0x303F);
}

}  // namespace kova::engines
