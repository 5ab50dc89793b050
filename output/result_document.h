// What a recognised picture gives the output files: its lines, each with the
// box it was found in and how sure the recognizer was, and the picture itself
// for the formats that show it.
#pragma once
#include <string>
#include <vector>

namespace kova::output {

struct LineBox {
    int left = 0, top = 0, width = 0, height = 0;
    bool Known() const { return width > 0 && height > 0; }
};

struct DocumentLine {
    std::wstring text;
    LineBox box;              // unknown (0 x 0) when the recognizer gave none
    double confidence = -1;   // 0..1; below 0 when the recognizer gave none
};

// The picture as a baseline JPEG, with its size in pixels.
struct PagePicture {
    std::string jpeg;
    int width = 0, height = 0;
};

struct PictureDocument {
    std::wstring name;                // the picture's file name
    std::wstring text;                // the composed text, as the window shows it
    std::vector<DocumentLine> lines;  // the recognised lines, in reading order
    PagePicture picture;              // empty when the format needs none
};

}  // namespace kova::output
