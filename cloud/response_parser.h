// Reading service answers on the worker thread (messages shown to the user)
// and composing result text on the UI thread.
#pragma once
#include <memory>
#include <string>

#include <json/value.h>

#include "ansi_text.h"
#include "ocr_result.h"

class OcrRunner;

// The answer of one picture as a result, or nothing after an error whose
// message has been shown with the runner's result window as owner.
std::unique_ptr<OcrResult> ParseResponse(const Json::Value& answer, OcrRequestType pictureType,
                                         const OcrRunner& runner);

// Text of a result for the run's type; the "OCRNone" text when it is empty.
std::wstring ResultText(const OcrResult& result, OcrRequestType runType);

