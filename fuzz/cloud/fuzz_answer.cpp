// A service answer from bytes to shown text, as the runner and the main
// window take it: the JSON reader with the client's settings, the answer
// reading for a run type and picture type, and the text composition. The
// first byte picks the run type, the second the picture type and the
// quality setting; the rest is the answer body.
#include <json/reader.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "response_reader.h"
#include "result_text.h"
#include "service_documents.h"

namespace {

const OcrRequestType kTypes[] = {GeneralText, GeneralTextCloud, IdCardPair,     IdCardFront,
                                 IdCardBack,  BankCard,         DrivingLicense, VehicleLicense,
                                 VatInvoice,  BusinessLicense,  Passport,       AccountPermit};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// A text table that knows a few labels and the commodity row pattern, so
// that the invoice rows are composed.
std::wstring Lookup(const std::wstring& key) {
    if (key == L"Commodity") return L"%s|%s|%s|%s|%s|%s|%s|%s|%%";
    if (key == L"InvoiceCode" || key == L"InvoiceNum" || key == L"DefaultError") return key + L"*";
    return {};
}

// Bytes as Latin-1, like any single-byte code page would widen them.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const OcrRequestType runType = kTypes[data[0] % kTypeCount];
    const OcrRequestType pictureType = kTypes[(data[1] >> 1) % kTypeCount];
    const bool useHighQuality = data[1] & 1;
    const char* body = reinterpret_cast<const char*>(data + 2);

    Json::Value answer;
    std::string errors;
    ParseAnswerBody(std::string(body, size - 2), answer, errors);

    AnswerReading reading = ReadServiceAnswer(answer, pictureType, runType, useHighQuality, Lookup);
    // An answer gives a result or a message, never both.
    if (reading.result && reading.message) __builtin_trap();
    if (reading.result) {
        if (reading.result->requestType != pictureType) __builtin_trap();
        ComposeResultText(*reading.result, runType, Widen);
    }
    return 0;
}
