/*
 * Follows a service answer from raw bytes to what the user sees. ParseAnswerBody turns the bytes
 * into JSON, AnswerDocument and TokenAnswerFailure put a failure document in place of an unusable
 * answer, and ReadServiceAnswer turns an answer or a failure document into a result or a message.
 * In the failure cases the result is null and the message carries a key, a style and sometimes an
 * argument to fill into its text. The helpers reduce a case to a JSON string and the list of lines
 * expected from it.
 */
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/writer.h>

#include <cstdint>
#include <map>

#include "response_reader.h"
#include "service_documents.h"

namespace {

// For literals that must be valid JSON. ASSERT_TRUE cannot be used in a function that returns a
// value, so a syntax error is recorded as a failure and the caller still goes on with whatever the
// reader left in v.
Json::Value Parse(const std::string& text) {
    Json::Value v;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &errors)) << errors;
    return v;
}

// A small "Text" table as the lookups see it.
const std::map<std::wstring, std::wstring> kTexts = {
    {L"DefaultError", L"unknown service error"},
    {L"Commodity", L"%s|%s|%s|%s|%s|%s|%s|%s"},
    {L"InvoiceNum", L"发票号码"},
    {L"SellerName", L"销售方"},
};

// An unknown key gives an empty string, which the reading takes as "no text": an invoice member
// without a label in this table is left out of the lines.
std::wstring Lookup(const std::wstring& key) {
    auto it = kTexts.find(key);
    return it == kTexts.end() ? std::wstring() : it->second;
}

// type is what was asked of the service and is stored in the result; run chooses how the JSON is
// read. They differ for identity cards, where IdCardFront or IdCardBack is read under IdCardPair,
// and for general text, where GeneralTextCloud is read under GeneralText.
AnswerReading Read(const std::string& json, OcrRequestType type, OcrRequestType run, bool highQuality = true) {
    return ReadServiceAnswer(Parse(json), type, run, highQuality, Lookup);
}

std::vector<std::wstring> Texts(const std::vector<RecognisedLine>& lines) {
    std::vector<std::wstring> texts;
    for (const RecognisedLine& line : lines) texts.push_back(line.text);
    return texts;
}

// A null result becomes one marker line, so a comparison with the expected lines fails with a
// readable difference instead of reading through a null pointer.
std::vector<std::wstring> Lines(const AnswerReading& r) {
    return r.result ? Texts(r.result->lines) : std::vector<std::wstring>{L"<no result>"};
}

}  // namespace

TEST(ReadServiceAnswer, TransportFailuresShowAMessageAndGiveNoResult) {
    struct Case {
        int code;
        // Decides the message for code 6 with general text: CURL_NONETWORK when set, OCRNotResult
        // when not. A time-out, code 28, gives the same key either way.
        bool highQuality;
        OcrRequestType type;
        const wchar_t* key;
        unsigned style;
    } cases[] = {
        {28, true, GeneralTextCloud, L"CURL_TIMEOUT", 64},
        {28, false, GeneralText, L"CURL_TIMEOUT", 64},
        {6, true, GeneralTextCloud, L"CURL_NONETWORK", 64},
        {6, false, GeneralText, L"OCRNotResult", 64},
        {6, false, IdCardFront, L"CURL_NONETWORK", 64},  // type above 4 ignores the setting
        {6, false, AccountPermit, L"CURL_NONETWORK", 64},
        // Other failures are errors with their code, never "no text found".
        {7, true, GeneralTextCloud, L"CURL_FAILED", 16},   // connection refused
        {60, true, BankCard, L"CURL_FAILED", 16},          // certificate not trusted
        {35, false, GeneralText, L"CURL_FAILED", 16},      // TLS handshake failed
    };
    for (const Case& c : cases) {
        // Code 28 becomes {"curl_error_code":28}. An identity card front is read under the pair's
        // run type; the other cases use one type for both.
        AnswerReading r = Read("{\"curl_error_code\":" + std::to_string(c.code) + "}", c.type,
                               c.type == IdCardFront ? IdCardPair : c.type, c.highQuality);
        EXPECT_EQ(r.result, nullptr) << c.code;
        ASSERT_TRUE(r.message) << c.code;
        EXPECT_EQ(r.message->key, c.key);
        EXPECT_EQ(r.message->style, c.style);
        // Style 16 messages have a place for the code, so code 7 must come with the argument "7".
        // The time-out and no-network messages take no argument.
        EXPECT_EQ(r.message->formatted, c.style == 16) << c.code;
        if (r.message->formatted) {
            EXPECT_EQ(r.message->argument, std::to_wstring(c.code));
        }
    }
}

TEST(ReadServiceAnswer, ServiceErrorCodeShowsKeyedMessageWithFallback) {
    AnswerReading r = Read(R"({"error_code":17,"error_msg":"Open api daily request limit reached"})",
                           GeneralTextCloud, GeneralText);
    EXPECT_EQ(r.result, nullptr);
    ASSERT_TRUE(r.message);
    // The key is a fixed prefix followed by the decimal code, and a negative code keeps its sign:
    // -3 below gives AIPError-3.
    EXPECT_EQ(r.message->key, L"AIPError17");
    EXPECT_EQ(r.message->style, 16u);
    // This is the DefaultError text from the lookup table, not the answer's error_msg. It is what
    // the user reads when the key has no text of its own.
    EXPECT_EQ(r.message->fallbackText, L"unknown service error");

    // The code alone makes the answer an error; error_msg may be absent.
    r = Read(R"({"error_code":-3})", BankCard, BankCard);
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->key, L"AIPError-3");
}

TEST(ReadServiceAnswer, ClientFailureDocumentsShowTheirCause) {
    struct Case {
        Json::Value answer;
        const wchar_t* key;
        unsigned style;
        const wchar_t* argument;  // nullptr: not formatted
    } cases[] = {
        {Json::Value(), L"JsonFormatErr", 64, L"the answer is not a JSON object"},
        {Parse(R"(["x"])"), L"JsonFormatErr", 64, L"the answer is not a JSON object"},
        {UnreadableAnswerDocument("* Line 1, Column 1\n  Syntax error"), L"JsonFormatErr", 64,
         L"* Line 1, Column 1\n  Syntax error"},
        {HttpFailureDocument(502), L"ServiceHttpError", 16, L"502"},
        {TokenFailureDocument("unknown client id", false), L"TokenRequestFailed", 16, L"unknown client id"},
        {TokenFailureDocument("unknown client id", true), L"NoServiceCredentials", 16, nullptr},
        {HostCredentialsMissingDocument("ocr.example:8443"), L"NoHostCredentials", 16, L"ocr.example:8443"},
        {TransportFailureDocument(kAnswerTooLargeCode), L"ServiceAnswerTooLarge", 16, nullptr},
        {PictureTooLargeDocument(), L"AIPError216202", 16, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStyledString());
        // Called directly because Read takes JSON text, while these are finished documents, one of
        // them a null value.
        AnswerReading r = ReadServiceAnswer(c.answer, GeneralTextCloud, GeneralText, true, Lookup);
        EXPECT_EQ(r.result, nullptr);
        ASSERT_TRUE(r.message);
        EXPECT_EQ(r.message->key, c.key);
        EXPECT_EQ(r.message->style, c.style);
        EXPECT_EQ(r.message->formatted, c.argument != nullptr);
        if (c.argument) {
            EXPECT_EQ(r.message->argument, c.argument);
        }
    }
}

TEST(ReadServiceAnswer, NumbersBeyondTheirRangeNeverThrow) {
    // Codes keep their value (or the nearest 64-bit bound) and stay errors.
    struct Case {
        // 4294967296 is 2^32 and would become 0, which is no error, if it were cut to 32 bits.
        // 18446744073709551615 is 2^64 - 1 and is held at 2^63 - 1, the largest signed 64-bit
        // value; -1e300 is held at the smallest, -2^63.
        const char* json;
        const wchar_t* key;
    } cases[] = {
        {R"({"error_code":4294967296})", L"AIPError4294967296"},
        {R"({"error_code":18446744073709551615})", L"AIPError9223372036854775807"},
        {R"({"error_code":-1e300})", L"AIPError-9223372036854775808"},
        {R"({"curl_error_code":4294967324})", L"CURL_FAILED"},  // 2^32 + 28 is not a time-out
    };
    for (const Case& c : cases) {
        AnswerReading r = Read(c.json, GeneralTextCloud, GeneralText);
        EXPECT_EQ(r.result, nullptr) << c.json;
        ASSERT_TRUE(r.message) << c.json;
        EXPECT_EQ(r.message->key, c.key);
    }

    // Counts, directions and positions beyond 32 bits are held at the bound;
    // the text is kept.
    AnswerReading r = Read(R"({"words_result_num":4294967296,"direction":-1e20,"language":1.5,
        "words_result":[{"words":"x","location":{"height":99999999999,"left":-99999999999,"top":0,"width":1}}]})",
                           GeneralTextCloud, GeneralText);
    ASSERT_NE(r.result, nullptr);
    // Fatal, because the checks below index lines[0].
    ASSERT_EQ(Texts(r.result->lines), std::vector<std::wstring>{L"x"});
    EXPECT_EQ(r.result->wordsResultNum, INT32_MAX);
    EXPECT_EQ(r.result->direction, INT32_MIN);
    // 1.5 loses its fraction. A fractional number is accepted here, unlike a string in a number's
    // place, which is a format error.
    EXPECT_EQ(r.result->language, 1);
    EXPECT_EQ(r.result->lines[0].location.height, INT32_MAX);
    EXPECT_EQ(r.result->lines[0].location.left, INT32_MIN);

    r = Read(R"({"result":{"bank_card_number":"1","bank_card_type":1e40}})", BankCard, BankCard);
    ASSERT_NE(r.result, nullptr);
    EXPECT_EQ(r.result->bankCardType, INT32_MAX);
}

// With status 200 an object passes unchanged. With the other statuses tried here the body passes
// only if it has an error_code other than 0; otherwise the status itself becomes the failure, as
// for the 404 whose body holds good words.
TEST(AnswerDocument, OnlyJsonObjectsWithSuccessOrAServiceErrorPassAsAnswers) {
    const Json::Value words = Parse(R"({"words_result":[{"words":"a"}]})");
    const Json::Value serviceError = Parse(R"({"error_code":282000,"error_msg":"internal error"})");
    struct Case {
        const char* name;
        long status;
        // False when the body could not be parsed; body is then a null value.
        bool parsed;
        Json::Value body;
        Json::Value expected;
    } cases[] = {
        {"200 with words", 200, true, words, words},
        {"500 with a service error", 500, true, serviceError, serviceError},
        {"502 proxy page", 502, false, Json::Value(), HttpFailureDocument(502)},
        {"404 with an object but no error", 404, true, words, HttpFailureDocument(404)},
        {"503 with error_code 0", 503, true, Parse(R"({"error_code":0})"), HttpFailureDocument(503)},
        {"200 not JSON", 200, false, Json::Value(), UnreadableAnswerDocument("bad token")},
        {"200 an array", 200, true, Parse("[1]"), UnreadableAnswerDocument("not a JSON object")},
        {"200 a number", 200, true, Json::Value(5), UnreadableAnswerDocument("not a JSON object")},
    };
    // The parser's text "bad token" is handed in for each case but is used only for the unparsed
    // body with status 200. An array or a number did parse, so it gets "not a JSON object"
    // instead.
    for (const Case& c : cases)
        EXPECT_EQ(AnswerDocument(c.status, c.parsed, c.body, "bad token"), c.expected) << c.name;
}

TEST(AnswerDocument, TokenFailuresCarryTheServiceDescription) {
    // The long error_description is preferred to the short name in error.
    EXPECT_EQ(TokenAnswerFailure(401, Parse(R"({"error":"invalid_client","error_description":"unknown client id"})"), false),
              TokenFailureDocument("unknown client id", false));
    // Without a description the short name is used. The last argument is passed on into the
    // document, where true makes ReadServiceAnswer choose NoServiceCredentials instead of
    // TokenRequestFailed.
    EXPECT_EQ(TokenAnswerFailure(400, Parse(R"({"error":"invalid_client"})"), true),
              TokenFailureDocument("invalid_client", true));
    // A null body has neither member, so the status supplies the text.
    EXPECT_EQ(TokenAnswerFailure(502, Json::Value(), false), TokenFailureDocument("HTTP 502", false));
}

TEST(ReadServiceAnswer, GeneralLinesKeepEmptyWordsAndOptionalDetails) {
    AnswerReading r = Read(R"({"log_id":12345678901234,"words_result_num":2,"direction":1,"language":3,
        "words_result":[
          {"words":"A","probability":{"average":0.9,"variance":0.01,"min":0.8},
           "location":{"height":10,"left":1,"top":2,"width":30}},
          {"words":""}]})",
                           GeneralTextCloud, GeneralText);
    ASSERT_NE(r.result, nullptr);
    const OcrResult& res = *r.result;
    // The second line has no words but must stay, since the composed text shows it as a blank
    // line.
    ASSERT_EQ(Texts(res.lines), (std::vector<std::wstring>{L"A", L""}));
    // 12345678901234 does not fit into 32 bits, so the log id has to be held in a 64-bit value.
    EXPECT_EQ(res.logId, 12345678901234);
    EXPECT_EQ(res.wordsResultNum, 2);
    EXPECT_EQ(res.direction, 1);
    EXPECT_EQ(res.language, 3);
    EXPECT_EQ(res.requestType, GeneralTextCloud);
    // probability is optional and is read through on the next lines, so a missing one must end the
    // test here.
    ASSERT_TRUE(res.lines[0].probability);
    EXPECT_DOUBLE_EQ(res.lines[0].probability->average, 0.9);
    EXPECT_DOUBLE_EQ(res.lines[0].probability->variance, 0.01);
    EXPECT_DOUBLE_EQ(res.lines[0].probability->min, 0.8);
    EXPECT_EQ(res.lines[0].location.height, 10);
    EXPECT_EQ(res.lines[0].location.left, 1);
    EXPECT_EQ(res.lines[0].location.top, 2);
    EXPECT_EQ(res.lines[0].location.width, 30);
    EXPECT_FALSE(res.lines[1].probability);
    // A line without a location keeps zeros, so a width of 0 means that it has no box.
    EXPECT_EQ(res.lines[1].location.width, 0);
}

// Details belong to the line they came with: a line without them does not
// take the next line's.
TEST(ReadServiceAnswer, LineWithoutDetailsLeavesTheNextLinesDetailsToIt) {
    AnswerReading r = Read(R"({"words_result":[
          {"words":"no details"},
          {"words":"placed","probability":{"average":0.7},"location":{"height":12,"left":5,"top":40,"width":60}}]})",
                           GeneralTextCloud, GeneralText);
    ASSERT_NE(r.result, nullptr);
    ASSERT_EQ(r.result->lines.size(), 2u);
    EXPECT_FALSE(r.result->lines[0].probability);
    EXPECT_EQ(r.result->lines[0].location.width, 0);
    ASSERT_TRUE(r.result->lines[1].probability);
    EXPECT_DOUBLE_EQ(r.result->lines[1].probability->average, 0.7);
    EXPECT_EQ(r.result->lines[1].location.top, 40);
}

TEST(ReadServiceAnswer, KeyValueLinesInUtf8ByteOrder) {
    // 住 (E4 BD 8F) sorts before 姓 (E5 A7 93) by bytes, whatever the answer's order.
    const char* answer = R"({"words_result":{"姓名":{"words":"张三"},"住址":{"words":"北京"},"Z":{"words":""}}})";
    // Z is the byte 5A, below E4, and so comes first. Its value is empty, yet the line is kept
    // with its separator; \xFF1A is the full-width colon that joins name and value.
    const std::vector<std::wstring> expected{L"Z\xFF1A", L"住址\xFF1A北京", L"姓名\xFF1A张三"};
    for (OcrRequestType type : {DrivingLicense, VehicleLicense, BusinessLicense, Passport})
        EXPECT_EQ(Lines(Read(answer, type, type)), expected) << type;
}

TEST(ReadServiceAnswer, IdCardStatuses) {
    struct Case {
        // Compared exactly, including capitals: "Reversed_side" is read like a normal card while
        // "reversed_side" gives a message. An empty status also counts as readable.
        const char* status;
        const wchar_t* key;  // nullptr: lines are read
    } cases[] = {
        {"normal", nullptr},          {"", nullptr},
        {"Reversed_side", nullptr},   {"reversed_side", L"ExceptIdcardRS"},
        {"non_idcard", L"ExceptIdcardNoIdcard"}, {"blurred", L"ExceptIdcardBlurred"},
        {"over_exposure", L"ExceptIdcardOE"},     {"unknown", L"ExceptIdcardUnknow"},
    };
    for (const Case& c : cases) {
        // Each case carries the same readable line, so the status alone decides whether that line
        // becomes a result or is dropped for a message.
        std::string json = std::string(R"({"image_status":")") + c.status +
                           R"(","risk_type":"normal","words_result":{"姓名":{"words":"李四"}}})";
        AnswerReading r = Read(json, IdCardFront, IdCardPair);
        if (c.key) {
            EXPECT_EQ(r.result, nullptr) << c.status;
            ASSERT_TRUE(r.message) << c.status;
            EXPECT_EQ(r.message->key, c.key);
            EXPECT_EQ(r.message->style, 64u);
        } else {
            ASSERT_NE(r.result, nullptr) << c.status;
            EXPECT_EQ(Texts(r.result->lines), std::vector<std::wstring>{L"姓名\xFF1A李四"});
            EXPECT_EQ(r.result->imageStatus, c.status);
            EXPECT_EQ(r.result->riskType, "normal");
            EXPECT_EQ(r.result->requestType, IdCardFront);
        }
    }
}

TEST(ReadServiceAnswer, TheRunTypeChoosesTheReading) {
    // An identity card back side is requested as type 7 but read as a card answer.
    AnswerReading r = Read(R"({"image_status":"normal","words_result":{"签发机关":{"words":"某局"}}})",
                           IdCardBack, IdCardPair);
    ASSERT_NE(r.result, nullptr);
    EXPECT_EQ(Texts(r.result->lines), std::vector<std::wstring>{L"签发机关\xFF1A某局"});
    // The run type only steers the reading; the result records the side that was requested.
    EXPECT_EQ(r.result->requestType, IdCardBack);
}

TEST(ReadServiceAnswer, BankCardFieldsAndNoLines) {
    AnswerReading r = Read(R"({"log_id":7,"result":{"bank_card_number":"6222 0000 1111","bank_name":"工商银行",
        "bank_card_type":1},"words_result":[{"words":"ignored"}]})",
                           BankCard, BankCard);
    ASSERT_NE(r.result, nullptr);
    // The number stays text, with the spaces the service put between its groups.
    EXPECT_EQ(r.result->bankCardNumber, "6222 0000 1111");
    EXPECT_EQ(r.result->bankName, L"工商银行");
    EXPECT_EQ(r.result->bankCardType, 1);
    // For a bank card only the "result" member supplies data; the words_result in this answer must
    // not turn into lines.
    EXPECT_TRUE(r.result->lines.empty());
}

TEST(ReadServiceAnswer, VatInvoiceLabelsAndCommodityRows) {
    // The eight places of the Commodity text take name, type, quantity, unit, price, amount, tax
    // rate and tax, in that order. CommodityOther has no place and is left out. Labelled members
    // come sorted by name, so InvoiceNum stands before SellerName although the answer lists it
    // second.
    AnswerReading r = Read(R"({"words_result":{
        "SellerName":"甲公司", "InvoiceNum":"001", "InvoiceDate":"2026年1月1日", "Remarks":"",
        "CommodityName":[{"row":"1","word":"笔"},{"row":"2","word":"纸"}],
        "CommodityType":[{"row":"1","word":"A"}],
        "CommodityUnit":[{"row":"1","word":"支"},{"row":"2","word":"包"}],
        "CommodityNum":[{"row":"1","word":"3"},{"row":"2","word":"5"}],
        "CommodityPrice":[{"row":"1","word":"1.0"}],
        "CommodityAmount":[{"row":"1","word":"3.0"}],
        "CommodityTaxRate":[{"row":"1","word":"13%"}],
        "CommodityTax":[{"row":"1","word":"0.39"}],
        "CommodityOther":[{"row":"1","word":"x"}],
        "TotalAmount":12.5}})",
                           VatInvoice, VatInvoice);
    // InvoiceDate has no label, Remarks is empty, numbers are skipped; rows come last
    // with quantity before unit, and the second row lacks the columns with one row.
    EXPECT_EQ(Lines(r), (std::vector<std::wstring>{L"发票号码\xFF1A" L"001", L"销售方\xFF1A甲公司",
                                                     L"笔|A|3|支|1.0|3.0|13%|0.39", L"纸||5|包||||"}));
}

TEST(ReadServiceAnswer, VatInvoiceRowsEndAtTheFirstEmptyName) {
    // The empty second name ends the table, so "c" is not read although it follows. Row "a" has no
    // other columns and keeps its seven separators.
    AnswerReading r = Read(R"({"words_result":{"CommodityName":[{"word":"a"},{"word":""},{"word":"c"}]}})",
                           VatInvoice, VatInvoice);
    EXPECT_EQ(Lines(r), std::vector<std::wstring>{L"a|||||||"});
}

TEST(ReadServiceAnswer, MalformedMembersAreFormatErrors) {
    struct Case {
        const char* json;
        // The run type decides which shape is wrong: an object of named words suits DrivingLicense
        // but is an error for GeneralText, which needs a list, and the list [1,2] is an error for
        // DrivingLicense.
        OcrRequestType run;
    } cases[] = {
        {R"({"words_result":[{"words":{"nested":1}}]})", GeneralText},
        {R"({"words_result":{"a":{"words":"x"}}})", GeneralText},
        {R"({"words_result":"text"})", GeneralText},
        {R"({"words_result":[{"words":"x","location":{"left":"far"}}]})", GeneralText},
        {R"({"words_result":{"姓名":"not an object"}})", DrivingLicense},
        {R"({"words_result":[1,2]})", DrivingLicense},
        {R"({"result":"card"})", BankCard},
        {R"({"result":{"bank_card_type":"debit"}})", BankCard},
        {R"({"words_result":{"CommodityName":["plain"]}})", VatInvoice},
        {R"({"error_code":"seventeen"})", GeneralText},
        {R"({"curl_error_code":[28]})", GeneralText},
        {R"(["an array answer"])", GeneralText},
        {R"({"image_status":{"v":1}})", IdCardPair},
    };
    for (const Case& c : cases) {
        AnswerReading r = Read(c.json, c.run == IdCardPair ? IdCardFront : c.run, c.run);
        EXPECT_EQ(r.result, nullptr) << c.json;
        ASSERT_TRUE(r.message) << c.json;
        EXPECT_EQ(r.message->key, L"JsonFormatErr") << c.json;
        EXPECT_EQ(r.message->style, 64u);
        EXPECT_TRUE(r.message->formatted);
        // The argument says what was wrong. Only its presence is checked, so its wording can
        // change without breaking this test.
        EXPECT_FALSE(r.message->argument.empty()) << c.json;
    }
}

TEST(ReadServiceAnswer, LogIdBeyondTheSignedRangeKeepsTheAnswer) {
    AnswerReading r = Read(R"({"log_id":18446744073709551615,"words_result":[{"words":"x"}]})",
                           GeneralTextCloud, GeneralText);
    ASSERT_NE(r.result, nullptr);
    // 2^64 - 1 has the bits of -1 as a signed 64-bit number. The log id wraps where an error code
    // would be held at the bound, and neither case costs the user the recognised text.
    EXPECT_EQ(r.result->logId, -1);
    EXPECT_EQ(Texts(r.result->lines), std::vector<std::wstring>{L"x"});
}

// The jsoncpp reader throws when brackets nest deeper than its stack limit, instead of returning
// false. ParseAnswerBody has to turn that into an ordinary failure with an error text, because
// 5000 brackets in an answer must not end the caller.
TEST(ParseAnswerBody, BodiesThatAreNoJsonAreRefusedWithoutThrowing) {
    struct Case {
        const char* what;
        std::string body;
        bool parsed;
    } cases[] = {
        {"an answer", R"({"words_result":[{"words":"x"}]})", true},
        {"nested deeper than the reader goes", std::string(5000, '[') + std::string(5000, ']'), false},
        {"nested in an object", "{\"a\":" + std::string(2000, '[') + "}", false},
        {"a proxy's page", "<html>login</html>", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        Json::Value doc(Json::objectValue);
        std::string errors;
        bool parsed = false;
        EXPECT_NO_THROW(parsed = ParseAnswerBody(c.body, doc, errors)) << c.what;
        EXPECT_EQ(parsed, c.parsed) << c.what;
        if (!c.parsed) {
            // This text becomes the cause shown with JsonFormatErr; if it were empty, the user
            // would see a format error without a reason.
            EXPECT_FALSE(errors.empty()) << c.what;
        }
    }
}
