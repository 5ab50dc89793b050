/*
 * Connects the platform-neutral answer reader to the Windows message boxes and the text table.
 * ParseResponse shows the message a reading produced, if there is one, and passes the result on;
 * ResultText turns such a result into display text.
 */
#include "response_parser.h"

#include <windows.h>

#include "app/app_settings.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "ocr_runner.h"
#include "response_reader.h"
#include "result_text.h"

static std::wstring LookupTextEntry(const std::wstring& key) { return LookupText(key.c_str()); }

std::unique_ptr<OcrResult> ParseResponse(const Json::Value& answer, OcrRequestType pictureType,
                                         const OcrRunner& runner) {
    // Both types are needed: in an identity card run the picture is 6 or 7 while the run is 5.
    AnswerReading reading = ReadServiceAnswer(answer, pictureType, runner.requestType,
                                              Settings().useHighQuality != 0, LookupTextEntry);
    if (reading.message) {
        const ServiceMessage& m = *reading.message;
        if (m.formatted)
            ShowMessageFormatted(m.key.c_str(), m.argument.c_str(), runner.resultWindow, m.style);
        else
            ShowMessage(m.key.c_str(), runner.resultWindow, m.style,
                        m.fallbackText.empty() ? nullptr : m.fallbackText.c_str());
    }
    // The move is required, since a member of a local is not moved implicitly and a unique_ptr
    // cannot be copied.
    return std::move(reading.result);
}

std::wstring ResultText(const OcrResult& result, OcrRequestType runType) {
    std::wstring text = ComposeResultText(result, runType, WidenAnsi);
    return text.empty() ? LookupText(L"OCRNone") : text;
}
