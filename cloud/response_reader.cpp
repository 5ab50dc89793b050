/*
 * Turns a service answer into either a filled result or a message for the user, without showing
 * anything itself. ReadServiceAnswer first looks for the client's own failure documents, then for
 * a service error code, and then picks a field reader by run type. The readers signal malformed
 * fields by throwing, and the handlers at the end turn that into a message, so new reading code
 * belongs inside the same try block.
 */
#include "response_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "service_documents.h"
#include "text_encoding.h"
#include "text_pattern.h"

namespace {

constexpr wchar_t kFullWidthColon = L'\xFF1A';

// The reader's kinds are checked where jsoncpp would silently accept a wrong
// one (size() of a string is 0, for example).
void ExpectArrayOrNull(const Json::Value& v, const char* name) {
    // Null passes because jsoncpp yields null for an absent member; a missing list then reads as
    // empty, not as an error.
    if (!v.isNull() && !v.isArray())
        Json::throwLogicError(std::string("Value of '") + name + "' is not an array");
}

void ExpectObjectOrNull(const Json::Value& v, const char* name) {
    if (!v.isNull() && !v.isObject())
        Json::throwLogicError(std::string("Value of '") + name + "' is not an object");
}

// For example, 18446744073709551615 is stored as -1.
int64_t ReadInt64(const Json::Value& v) {
    // Log ids above the signed range are kept by their bits rather than
    // failing the whole answer.
    if (v.isUInt64() && !v.isInt64()) return static_cast<int64_t>(v.asUInt64());
    return ReadServiceInteger(v);
}

// Byte order gives the lines a fixed sequence whatever order the service wrote its fields in. A
// null value yields no names.
std::vector<std::string> SortedMemberNames(const Json::Value& object) {
    std::vector<std::string> names = object.getMemberNames();
    std::sort(names.begin(), names.end());
    return names;
}

// Builds one line per field, name first: a member "Colour" holding {"words": "Blue"} becomes
// Colour, the full-width colon, Blue. A field without "words" keeps its name with nothing after
// the colon, as jsoncpp reads null as an empty string.
void ReadKeyValueLines(const Json::Value& answer, OcrResult& result) {
    const Json::Value& words = answer["words_result"];
    ExpectObjectOrNull(words, "words_result");
    for (const std::string& name : SortedMemberNames(words)) {
        std::wstring line = UTF8ToWide(name);
        line += kFullWidthColon;
        line += UTF8ToWide(words[name]["words"].asString());
        result.lines.push_back({std::move(line)});
    }
}

void ReadGeneralLines(const Json::Value& answer, OcrResult& result) {
    const Json::Value& words = answer["words_result"];
    ExpectArrayOrNull(words, "words_result");
    for (Json::ArrayIndex i = 0; i < words.size(); ++i) {
        const Json::Value& element = words[i];
        RecognisedLine line{UTF8ToWide(element["words"].asString())};
        const Json::Value& p = element["probability"];
        // Checked for being an object because the block is optional; without it the line keeps its
        // default probability. The same holds for the location below.
        if (p.isObject()) line.probability = {p["average"].asDouble(), p["variance"].asDouble(), p["min"].asDouble()};
        const Json::Value& l = element["location"];
        if (l.isObject())
            line.location = {ReadServiceInt32(l["height"]), ReadServiceInt32(l["left"]), ReadServiceInt32(l["top"]),
                             ReadServiceInt32(l["width"])};
        result.lines.push_back(std::move(line));
    }
    result.direction = ReadServiceInt32(answer["direction"]);
    result.language = ReadServiceInt32(answer["language"]);
}

// Works in two passes. The first turns plain string fields into labelled lines and gathers the
// goods arrays by column; the second joins the columns into one line per item, so items follow the
// plain fields.
void ReadVatInvoiceLines(const Json::Value& answer, OcrResult& result, const TextLookup& lookupText) {
    // Columns in the order of the row format: name, type, quantity, unit,
    // price, amount, tax rate, tax.
    static const std::array<const char*, 8> kColumns = {
        "CommodityName",   "CommodityType",   "CommodityNum",     "CommodityUnit",
        "CommodityPrice",  "CommodityAmount", "CommodityTaxRate", "CommodityTax"};
    std::array<std::vector<std::wstring>, 8> columns;

    const Json::Value& words = answer["words_result"];
    ExpectObjectOrNull(words, "words_result");
    for (const std::string& name : SortedMemberNames(words)) {
        const Json::Value& value = words[name];
        if (value.isString()) {
            std::string text = value.asString();
            if (text.empty() || name.empty()) continue;
            // The text table decides which fields appear as well as how they are labelled: a field
            // without an entry is left out.
            std::wstring label = lookupText(UTF8ToWide(name));
            if (label.empty()) continue;
            result.lines.push_back({label + kFullWidthColon + UTF8ToWide(text)});
        } else if (value.isArray()) {
            for (size_t c = 0; c < kColumns.size(); ++c) {
                // The position in kColumns becomes the argument position in the row pattern, so
                // reordering that array changes what the pattern prints. Arrays under other names
                // are ignored.
                if (name != kColumns[c]) continue;
                for (Json::ArrayIndex i = 0; i < value.size(); ++i)
                    columns[c].push_back(UTF8ToWide(value[i]["word"].asString()));
            }
        }
    }

    std::wstring pattern = lookupText(L"Commodity");
    const auto& names = columns[0];
    // The name column sets the number of rows, and the first empty name ends them. Shorter columns
    // are padded: with names A and B but a single price, row B is formatted with an empty price.
    for (size_t i = 0; i < names.size() && !names[i].empty(); ++i) {
        std::array<TextArg, 8> args;
        for (size_t c = 0; c < args.size(); ++c)
            args[c] = i < columns[c].size() ? columns[c][i] : std::wstring();
        std::wstring line = FormatText(pattern, args.data(), args.size());
        if (!line.empty()) result.lines.push_back({std::move(line)});
    }
}

ServiceMessage Message(std::wstring key, unsigned style) {
    ServiceMessage m;
    m.key = std::move(key);
    m.style = style;
    return m;
}

ServiceMessage FormattedMessage(std::wstring key, unsigned style, std::wstring argument) {
    ServiceMessage m = Message(std::move(key), style);
    m.formatted = true;
    m.argument = std::move(argument);
    return m;
}

ServiceMessage FormatErrorMessage(const std::string& description) {
    return FormattedMessage(L"JsonFormatErr", 64, UTF8ToWide(description));
}

// The client's own failure documents (service_documents.h); nothing when the
// answer is none of them.
std::optional<ServiceMessage> ClientFailureMessage(const Json::Value& answer, OcrRequestType pictureType,
                                                   bool useHighQuality) {
    // Must come before the lookups below, which make jsoncpp throw when the answer is an array or
    // a string.
    if (!answer.isObject()) return FormatErrorMessage("the answer is not a JSON object");
    // Transport failures are looked at first, since after one of them there is no service answer
    // to interpret. An absent member leaves the code at 0 and the checks move on.
    int64_t transportCode = ReadServiceInteger(answer["curl_error_code"]);
    if (transportCode == 28) return Message(L"CURL_TIMEOUT", 64);
    // 6 is libcurl's code for a host name that could not be resolved. A BankCard picture (8)
    // reports the missing network; a GeneralText picture (0) without high quality reports that
    // nothing was recognised.
    if (transportCode == 6) {
        bool cloudOnly = useHighQuality || pictureType > 4;
        return Message(cloudOnly ? L"CURL_NONETWORK" : L"OCRNotResult", 64);
    }
    // Has to stand ahead of the general test, which would otherwise report this code as a bare
    // number.
    if (transportCode == kAnswerTooLargeCode) return Message(L"ServiceAnswerTooLarge", 16);
    if (transportCode != 0) {
        // Any other transport failure (refused connection, a certificate
        // that does not verify, ...) is an error, not a picture without text.
        return FormattedMessage(L"CURL_FAILED", 16, std::to_wstring(transportCode));
    }
    // The more specific causes go first: a document that names a host, then missing credentials,
    // then the error text of the token request itself.
    if (answer.isMember("token_error")) {
        if (answer.isMember("service_host"))
            return FormattedMessage(L"NoHostCredentials", 16, UTF8ToWide(answer["service_host"].asString()));
        if (answer["credentials_missing"].asBool()) return Message(L"NoServiceCredentials", 16);
        return FormattedMessage(L"TokenRequestFailed", 16, UTF8ToWide(answer["token_error"].asString()));
    }
    if (answer.isMember("http_status"))
        return FormattedMessage(L"ServiceHttpError", 16, std::to_wstring(ReadServiceInteger(answer["http_status"])));
    if (answer.isMember("answer_error")) return FormatErrorMessage(answer["answer_error"].asString());
    return std::nullopt;
}

}  // namespace

// An empty key means the status is no obstacle; "normal", for instance, matches none of the cases
// and the card is read on.
std::wstring IdCardStatusKey(const std::string& imageStatus) {
    if (imageStatus == "reversed_side") return L"ExceptIdcardRS";
    if (imageStatus == "non_idcard") return L"ExceptIdcardNoIdcard";
    if (imageStatus == "blurred") return L"ExceptIdcardBlurred";
    if (imageStatus == "over_exposure") return L"ExceptIdcardOE";
    if (imageStatus == "unknown") return L"ExceptIdcardUnknow";
    return {};
}

// Sets either a message or a result, not both. The field reader follows the run type, while the
// picture type is stored in the result and decides the wording of a network failure.
AnswerReading ReadServiceAnswer(const Json::Value& answer, OcrRequestType pictureType,
                                OcrRequestType runType, bool useHighQuality,
                                const TextLookup& lookupText) {
    AnswerReading out;
    try {
        if ((out.message = ClientFailureMessage(answer, pictureType, useHighQuality))) return out;
        int64_t serviceCode = ReadServiceInteger(answer["error_code"]);
        if (serviceCode != 0) {
            // The code becomes part of the text key, so 17 looks for AIPError17; the general error
            // text goes along as the fallback.
            ServiceMessage m = Message(L"AIPError" + std::to_wstring(serviceCode), 16);
            m.fallbackText = lookupText(L"DefaultError");
            out.message = std::move(m);
            return out;
        }

        auto result = std::make_unique<OcrResult>();
        result->logId = ReadInt64(answer["log_id"]);
        result->requestType = pictureType;
        // Switching on the picture type would miss identity cards, whose pictures are 6 or 7 and
        // not 5. GeneralText and AccountPermit runs reach the default branch.
        switch (runType) {
        case IdCardPair: {
            result->imageStatus = answer["image_status"].asString();
            result->riskType = answer["risk_type"].asString();
            result->editTool = answer["edit_tool"].asString();
            std::wstring key = IdCardStatusKey(result->imageStatus);
            // Thrown before any line is read, so that an unusable picture gives the status message
            // in place of a partial result.
            if (!key.empty()) throw CStautsException(key);
            ReadKeyValueLines(answer, *result);
            break;
        }
        case BankCard: {
            // Bank card data sits under "result", not "words_result", and fills fields of its own
            // instead of lines.
            const Json::Value& card = answer["result"];
            ExpectObjectOrNull(card, "result");
            result->bankCardNumber = card["bank_card_number"].asString();
            result->bankName = UTF8ToWide(card["bank_name"].asString());
            result->bankCardType = ReadServiceInt32(card["bank_card_type"]);
            break;
        }
        case DrivingLicense:
        case VehicleLicense:
        case BusinessLicense:
        case Passport: ReadKeyValueLines(answer, *result); break;
        case VatInvoice: ReadVatInvoiceLines(answer, *result, lookupText); break;
        default: ReadGeneralLines(answer, *result); break;
        }
        result->wordsResultNum = ReadServiceInt32(answer["words_result_num"]);
        // Handed over as the last step, so an exception while reading cannot leave a half-filled
        // result behind.
        out.result = std::move(result);
    } catch (const CStautsException& e) {
        // Handled apart from the other exceptions so that the card status keeps its own text key
        // and is not reported as a format error.
        out.result.reset();
        out.message = Message(e.key(), 64);
    } catch (const std::exception& e) {
        // jsoncpp's errors, and anything else reading the answer raised: the
        // picture has no result and the user is told why.
        out.result.reset();
        out.message = FormatErrorMessage(e.what());
    } catch (...) {
        // Catches what does not derive from std::exception; there is no description to pass on, so
        // a fixed one is used.
        out.result.reset();
        out.message = FormatErrorMessage("unexpected failure");
    }
    return out;
}
