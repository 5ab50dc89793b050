// A recognition result as the result files see it: its lines with boxes and
// confidences, and the text to write (the composed text, or its paragraphs).
#pragma once
#include <string>

#include "ocr_result.h"
#include "result_document.h"

// The document of one picture. text is the composed text the window shows;
// with paragraphs, a general-text result's lines are joined into paragraphs
// instead (other run types keep their composed fields). A result line that
// holds several lines (the local recognizer's text without boxes) is split
// into lines without boxes.
kova::output::PictureDocument ResultDocument(const OcrResult& result, OcrRequestType runType,
                                             const std::wstring& composedText, bool paragraphs,
                                             const std::wstring& pictureName);
