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

// A bilevel page as CCITT fax data, kept as it was coded (a scanned PDF's
// Group 3 or 4 page goes into the searchable PDF unchanged).
struct FaxPicture {
    std::string data;
    int k = -1;                // < 0 Group 4, 0 Group 3 1-D, > 0 Group 3 2-D
    bool byteAligned = false;  // rows start on a byte
    bool blackIs1 = false;     // as a PDF's CCITTFaxDecode parameters say
    bool inverted = false;     // shown with Decode [1 0]
};

// The picture as a baseline JPEG, or as fax data, with its size in pixels.
struct PagePicture {
    std::string jpeg;
    FaxPicture fax;  // used when jpeg is empty
    int width = 0, height = 0;
};

// Where the picture is a page of a scanned document: its number and the
// page's size in points, with the picture's size in pixels as it is shown
// on the page (upright).
struct DocumentPage {
    int number = 0;  // from 1; 0 for a picture that is no document's page
    double width = 0, height = 0;
    int pictureWidth = 0, pictureHeight = 0;
    bool Known() const { return number > 0 && width > 0 && height > 0 && pictureWidth > 0 && pictureHeight > 0; }
};

struct PictureDocument {
    std::wstring name;                // the picture's file name
    std::wstring text;                // the composed text, as the window shows it
    std::vector<DocumentLine> lines;  // the recognised lines, in reading order
    PagePicture picture;              // empty when the format needs none
    DocumentPage page;
};

}  // namespace kova::output
