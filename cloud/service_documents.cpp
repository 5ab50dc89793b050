#include "service_documents.h"

#include <json/reader.h>

#include <cmath>
#include <limits>
#include <memory>

Json::Value TransportFailureDocument(int code) {
    Json::Value doc(Json::objectValue);
    doc["curl_error_code"] = code;
    return doc;
}

bool ServiceUnreachable(const Json::Value& answer) {
    // A missing member reads as null, which is not integral, so an ordinary service answer gives
    // false here.
    if (!answer.isObject() || !answer["curl_error_code"].isIntegral()) return false;
    switch (answer["curl_error_code"].asLargestInt()) {
    case 5:   // the proxy's name not resolved
    case 6:   // the host's name not resolved
    case 7:   // no connection
    case 28:  // no answer within the time limit
    case 35:  // the secure connection could not be set up
    case 52:  // the connection closed without an answer
    case 55:  // sending failed
    case 56:  // receiving failed
        return true;
    default:
        return false;
    }
}

Json::Value HttpFailureDocument(long status) {
    Json::Value doc(Json::objectValue);
    doc["http_status"] = static_cast<Json::Int64>(status);
    return doc;
}

Json::Value UnreadableAnswerDocument(const std::string& description) {
    Json::Value doc(Json::objectValue);
    doc["answer_error"] = description.empty() ? std::string("not a JSON object") : description;
    return doc;
}

Json::Value TokenFailureDocument(const std::string& description, bool credentialsMissing) {
    Json::Value doc(Json::objectValue);
    doc["token_error"] = description;
    if (credentialsMissing) doc["credentials_missing"] = true;
    return doc;
}

Json::Value HostCredentialsMissingDocument(const std::string& host) {
    Json::Value doc = TokenFailureDocument("no account for this host", true);
    doc["service_host"] = host;
    return doc;
}

bool ParseAnswerBody(const std::string& body, Json::Value& doc, std::string& errors) {
    static const Json::CharReaderBuilder factory;
    std::unique_ptr<Json::CharReader> reader(factory.newCharReader());
    try {
        return reader->parse(body.data(), body.data() + body.size(), &doc, &errors);
    } catch (const Json::Exception& e) {
        // Resets doc so that no partly built value is left after the exception.
        doc = Json::Value();
        errors = e.what();
        return false;
    }
}

Json::Value PictureTooLargeDocument() {
    Json::Value doc(Json::objectValue);
    doc["error_code"] = kPictureSizeErrorCode;
    doc["error_msg"] = "image size error";
    return doc;
}

namespace {

bool HasServiceError(const Json::Value& body) {
    if (!body.isObject() || !body.isMember("error_code")) return false;
    const Json::Value& code = body["error_code"];
    // An error code that is not a number counts as an error without being converted, since
    // ReadServiceInteger throws on text. A numeric 0 means no error.
    return !code.isNumeric() || ReadServiceInteger(code) != 0;
}

}  // namespace

Json::Value AnswerDocument(long status, bool parsed, Json::Value body, const std::string& errors) {
    bool success = status >= 200 && status < 300;
    // A 500 with {"error_code": 17} is returned as it came. A 502 with an HTML page becomes
    // {"http_status": 502}, because the status is tested before the parse error; a 200 with an
    // array ends as "not a JSON object".
    if (parsed && body.isObject() && (success || HasServiceError(body))) return body;
    if (!success) return HttpFailureDocument(status);
    return UnreadableAnswerDocument(parsed ? std::string("not a JSON object") : errors);
}

Json::Value TokenAnswerFailure(long status, const Json::Value& body, bool credentialsMissing) {
    std::string description;
    if (body.isObject()) {
        // The first non-empty string wins, so the longer description goes before the short error
        // name; with neither, a 401 gives "HTTP 401".
        for (const char* member : {"error_description", "error"}) {
            const Json::Value& v = body[member];
            if (v.isString() && !v.asString().empty()) {
                description = v.asString();
                break;
            }
        }
    }
    if (description.empty()) description = "HTTP " + std::to_string(status);
    return TokenFailureDocument(description, credentialsMissing);
}

int64_t ReadServiceInteger(const Json::Value& value) {
    if (value.isNull()) return 0;
    if (value.isInt64()) return value.asInt64();
    // Smaller values were returned above, so this one exceeds the signed range.
    if (value.isUInt64()) return std::numeric_limits<int64_t>::max();
    if (value.isDouble()) {
        double d = value.asDouble();
        // NaN fails both comparisons below and would reach a cast that is undefined for it.
        if (std::isnan(d)) return 0;
        // The bound lies a little under 2^63, about 9.223e18, which keeps the cast below in range.
        // Fractions are truncated: 2.7 gives 2.
        if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    return value.asInt64();  // bool as 0 or 1; text and containers throw
}

int32_t ReadServiceInt32(const Json::Value& value) {
    int64_t v = ReadServiceInteger(value);
    // Clamps instead of wrapping: 3000000000 becomes 2147483647.
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
