// Turns a service answer (or the client's transport-failure document) into an
// OcrResult, or into the message the user has to see instead.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <json/value.h>

#include "ocr_result.h"

// A message box to show: key of the "Message" table, icon style (64 information,
// 16 error), fallback text for a missing key, and the one format argument.
struct ServiceMessage {
    std::wstring key;
    unsigned style = 0;
    std::wstring fallbackText;
    bool formatted = false;
    std::wstring argument;
};

// Thrown while reading an identity card answer whose status ends the request;
// carries the message key.
class CStautsException {
public:
    explicit CStautsException(std::wstring key) : key_(std::move(key)) {}
    const std::wstring& key() const { return key_; }

private:
    std::wstring key_;
};

struct AnswerReading {
    std::unique_ptr<OcrResult> result;     // null after any error
    std::optional<ServiceMessage> message;  // what the user is told, if anything
};

// Looks up a "Text" entry of the UI text table (empty when missing).
using TextLookup = std::function<std::wstring(const std::wstring& key)>;

// pictureType: the type the picture was requested with; runType: the run's
// type, which selects how the members are read.
AnswerReading ReadServiceAnswer(const Json::Value& answer, OcrRequestType pictureType,
                                OcrRequestType runType, bool useHighQuality,
                                const TextLookup& lookupText);

// Message key for an identity card "image_status" that ends the request, or empty.
std::wstring IdCardStatusKey(const std::string& imageStatus);
