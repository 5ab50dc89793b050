// Searchable PDF: each picture a page, with its recognised lines as
// invisible text (render mode 3) laid over the boxes they were read from, so
// that a viewer can select, search and copy them.
//
// The text uses one Type0 font with the Identity-H encoding whose CIDs are
// numbered in the order the characters first appear; its ToUnicode map gives
// every CID its Unicode character, so text of any script (Chinese included)
// is extracted exactly. Nothing is ever drawn with it, so it carries no glyph
// program and no font file ships with the program.
#pragma once
#include <string>
#include <vector>

#include "result_document.h"

namespace kova::output {

struct JpegInfo {
    int width = 0, height = 0, components = 0;
    double dpi = 0;  // from the JFIF header; 0 when not given
};

// Size and colour components of a baseline or progressive JPEG; false when
// the bytes are not a JPEG whose frame header could be found.
bool ReadJpegInfo(const std::string& jpeg, JpegInfo& info);

// One page per document, in order. A page is as large as its picture at the
// picture's resolution (72 dpi when the JPEG names none); a document without
// a readable picture gets a page just large enough for its boxes. Lines
// without a box, or the composed text when no line has a box, are stacked
// from the page's top left corner down, squeezed to fit within the page.
std::string DocumentsAsPdf(const std::vector<PictureDocument>& documents);

}  // namespace kova::output
