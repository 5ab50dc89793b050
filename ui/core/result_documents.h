// A recognition result as the result files see it: its lines with boxes and
// confidences, and the text to write (the composed text, or its paragraphs).
#pragma once
#include <string>

#include "ocr_result.h"
#include "result_document.h"

// The document of one picture. text is the composed text the window shows;
// with paragraphs, a general-text result's lines are joined into paragraphs
// instead (other run types keep their composed fields). Each recognised line
// keeps its box and confidence, line breaks inside its text included.
kova::output::PictureDocument ResultDocument(const OcrResult& result, OcrRequestType runType,
                                             const std::wstring& composedText, bool paragraphs,
                                             const std::wstring& pictureName);

// The document of a result file after the user edited its text: the edited
// text, with lines that stay where the recognised ones were found (a
// searchable PDF lays them over the picture there, JSON gives their boxes).
// When the text had one line per recognised line and the edit keeps their
// number, each line keeps its place (and its confidence while unchanged);
// otherwise each recognised line still found in the edited text, in order,
// keeps its box and confidence, and the rest of the edited text becomes lines
// without a box. The text as recognised gives the recognised document.
kova::output::PictureDocument EditedDocument(const kova::output::PictureDocument& recognised,
                                             const std::wstring& editedText);
