// Wire behaviour of the service client against the HTTPS double.
#include <windows.h>

#include <gtest/gtest.h>

#include <json/writer.h>

#include <atomic>

#include "base64.h"
#include "ocr_service_client.h"
#include "request_types.h"
#include "service_documents.h"
#include "service_double.h"

namespace {

// Sends real HTTPS requests from OcrServiceClient to a scripted server double, then checks the
// Json document each call returns and the requests the double recorded. A test scripts the
// double's replies, builds a client, makes a call and compares results; paths without a rule get
// built-in answers. Script, recorded requests and token numbering belong to the double rather than
// to a client, so they carry over until Reset. Tokens belong to the client, so a new client starts
// with a token request.
const char* kGeneral = "/rest/2.0/ocr/v1/general_basic";

class ServiceClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so without a running double no
        // test goes on to fail in confusing ways.
        ASSERT_TRUE(service_double::Running());
        // Tests count requests from zero and expect token numbers to start at 1, so leftovers from
        // an earlier test would break them.
        service_double::Reset();
    }
    // The credentials contain a space, slash, plus, ampersand and equals sign, so that missing
    // escaping shows up in the recorded query.
    OcrServiceClient Client(std::string ca = service_double::CaFile()) {
        return OcrServiceClient("app-1", "key 1/+", "secret&=", {service_double::Host(), ca});
    }
    // The default picture has two lines because the double's built-in answer returns one words
    // entry per line, here "hello" and "world".
    static Json::Value General(OcrServiceClient& client, const std::string& picture = "hello\nworld") {
        return client.CallEndpoint(kGeneral, picture, BuildRequestOptions(GeneralTextCloud, {}));
    }
    // Reduces each request to method and path, so that order and number can be compared without
    // the token in the query.
    static std::vector<std::string> Paths(const Json::Value& requests) {
        std::vector<std::string> out;
        for (const Json::Value& r : requests) out.push_back(r["method"].asString() + " " + r["path"].asString());
        return out;
    }
};

// Index 0 is the token request and index 1 the recognition call; tests build longer sequences from
// these two.
const std::vector<std::string> kOneCall = {"GET /oauth/2.0/token", "POST /rest/2.0/ocr/v1/general_basic"};

}  // namespace

TEST_F(ServiceClientTest, FirstCallFetchesATokenThenPostsTheForm) {
    OcrServiceClient client = Client();
    Json::Value answer = General(client);
    EXPECT_EQ(answer["words_result"][0]["words"].asString(), "hello");
    EXPECT_EQ(answer["words_result"][1]["words"].asString(), "world");

    Json::Value requests = service_double::Requests();
    // Fatal on mismatch, because the checks below index into the first two requests.
    ASSERT_EQ(Paths(requests), kOneCall);
    // Parameters arrive sorted by name, each followed by an ampersand, the last one too. The space
    // in the key becomes %20, not a plus.
    EXPECT_EQ(requests[0]["query"].asString(),
              "client_id=key%201%2F%2B&client_secret=secret%26%3D&grant_type=client_credentials&");
    EXPECT_EQ(requests[0]["body"].asString(), "");
    // The double's token holds "/", "+" and "=", which must arrive escaped.
    EXPECT_EQ(requests[1]["query"].asString(), "access_token=24.double%2Ftoken%2B1%3D&aipSdk=C&aipSdkVersion=0.7.4&");
    EXPECT_EQ(requests[1]["content_type"].asString(), "application/x-www-form-urlencoded");
    // "hello\nworld" encodes to aGVsbG8Kd29ybGQ= (its "=" escaped).
    EXPECT_EQ(requests[1]["body"].asString(),
              "detect_direction=true&detect_language=true&image=aGVsbG8Kd29ybGQ%3D&language_type=CHN_ENG&"
              "probability=true&");
}

TEST_F(ServiceClientTest, IdCardSideAndCardOptionsInTheBody) {
    OcrServiceClient client = Client();
    client.CallEndpoint("/rest/2.0/ocr/v1/idcard", "x", BuildRequestOptions(IdCardBack, {}), CardSide(IdCardBack));
    Json::Value requests = service_double::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["path"].asString(), "/rest/2.0/ocr/v1/idcard");
    // The single byte "x" encodes to eA==, escaped as eA%3D%3D. The side, passed as a separate
    // argument, is sorted in among the options.
    EXPECT_EQ(requests[1]["body"].asString(), "detect_direction=true&detect_risk=false&id_card_side=back&image=eA%3D%3D&");
}

TEST_F(ServiceClientTest, InvalidTokenIsRetriedExactlyOnce) {
    // One 110: a fresh token and a second call, whose answer is returned.
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","json":{"error_code":110,"error_msg":"Access token invalid"}}])");
    OcrServiceClient client = Client();
    Json::Value answer = General(client);
    EXPECT_EQ(answer["words_result"][0]["words"].asString(), "hello");
    Json::Value requests = service_double::Requests();
    ASSERT_EQ(Paths(requests), (std::vector<std::string>{kOneCall[0], kOneCall[1], kOneCall[0], kOneCall[1]}));
    // Token number 2 shows that the refused token was dropped and not sent again.
    EXPECT_EQ(requests[3]["query"].asString(), "access_token=24.double%2Ftoken%2B2%3D&aipSdk=C&aipSdkVersion=0.7.4&");

    // Two in a row (111 this time): the second answer is passed on unchanged.
    service_double::Reset();
    // The rule covers both attempts. A third attempt would get the built-in success answer and
    // raise the count below from 4 to 6.
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","times":2,"json":{"error_code":111,"error_msg":"expired"}}])");
    OcrServiceClient second = Client();
    answer = General(second);
    EXPECT_EQ(answer["error_code"].asInt(), 111);
    EXPECT_EQ(answer["error_msg"].asString(), "expired");
    EXPECT_EQ(service_double::Requests().size(), 4u);
}

TEST_F(ServiceClientTest, RefusedTokenIsReportedWithItsCause) {
    // No recognition call goes out with a token that was never issued.
    service_double::Script(R"([{"path":"/oauth/2.0/token","times":2,"status":401,
        "json":{"error":"invalid_client","error_description":"unknown client id"}}])");
    OcrServiceClient client = Client();
    EXPECT_EQ(General(client), TokenFailureDocument("unknown client id", false));
    EXPECT_EQ(Paths(service_double::Requests()), std::vector<std::string>{kOneCall[0]});

    // Without credentials the cause is that.
    OcrServiceClient anonymous("", "", "", {service_double::Host(), service_double::CaFile()});
    EXPECT_EQ(General(anonymous), TokenFailureDocument("unknown client id", true));
}

TEST_F(ServiceClientTest, TokenRequestTimeOutIsReportedAsATimeOut) {
    service_double::Script(R"([{"path":"/oauth/2.0/token","delay":2,"json":{"access_token":"late","expires_in":1}}])");
    OcrServiceClient client = Client();
    // The 700 millisecond limit is the one that must strike, as the token is held back for 2
    // seconds.
    client.SetTimeouts(60000, 700);
    // 28 is libcurl's CURLE_OPERATION_TIMEDOUT.
    EXPECT_EQ(General(client), TransportFailureDocument(28));
    EXPECT_EQ(Paths(service_double::Requests()), std::vector<std::string>{kOneCall[0]});
}

TEST_F(ServiceClientTest, NumbersBeyondTheirRangeAreAnswersNotCrashes) {
    // A service code beyond 32 bits is passed on as it is.
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","json":{"error_code":4294967296}}])");
    OcrServiceClient client = Client();
    Json::Value answer = General(client);
    // The value is 2 to the power of 32, for which asInt would throw, hence the widest integer
    // accessor.
    EXPECT_EQ(answer["error_code"].asLargestInt(), 4294967296);

    // Token lifetimes beyond every range still give a working token.
    for (const char* lifetime : {"18446744073709551615", "1e300", "-5", "\"soon\""}) {
        SCOPED_TRACE(lifetime);
        service_double::Reset();
        service_double::Script(std::string(R"([{"path":"/oauth/2.0/token","json":{"access_token":"t1","expires_in":)") +
                               lifetime + "}}]");
        OcrServiceClient fresh = Client();
        EXPECT_EQ(General(fresh)["words_result"][0]["words"].asString(), "hello");
    }
}

TEST_F(ServiceClientTest, TokenIsReusedUntilADayBeforeExpiry) {
    OcrServiceClient client = Client();  // built-in tokens last 30 days
    General(client);
    General(client);
    EXPECT_EQ(Paths(service_double::Requests()),
              (std::vector<std::string>{kOneCall[0], kOneCall[1], kOneCall[1]}));

    service_double::Reset();
    // 3600 seconds is under a day, so the token serves the call it was fetched for but is not kept
    // for the next. Both calls therefore need the rule.
    service_double::Script(R"([{"path":"/oauth/2.0/token","times":2,"json":{"access_token":"short","expires_in":3600}}])");
    OcrServiceClient shortLived = Client();
    General(shortLived);
    General(shortLived);
    // Less than a day left: the second call starts with a token request again.
    EXPECT_EQ(Paths(service_double::Requests()),
              (std::vector<std::string>{kOneCall[0], kOneCall[1], kOneCall[0], kOneCall[1]}));
}

TEST_F(ServiceClientTest, StatusAndBodyDecideBetweenAnswerAndFailure) {
    // The rules share one path and are used up in order, one per call, so the three calls below
    // must keep this order.
    service_double::Script(R"([
        {"path":"/rest/2.0/ocr/v1/general_basic","status":500,"json":{"error_code":282000,"error_msg":"internal error"}},
        {"path":"/rest/2.0/ocr/v1/general_basic","status":502,"body":"<html>Bad Gateway</html>"},
        {"path":"/rest/2.0/ocr/v1/general_basic","status":200,"body":"<html>captive portal</html>"}])");
    OcrServiceClient client = Client();
    EXPECT_EQ(General(client)["error_code"].asInt(), 282000);  // the service's own error, status aside
    EXPECT_EQ(General(client), HttpFailureDocument(502));
    Json::Value answer = General(client);
    // Status 200 with a body that is not JSON gives a document with this one member, with no HTTP
    // or curl code beside it.
    EXPECT_EQ(answer.getMemberNames(), std::vector<std::string>{"answer_error"});
    EXPECT_FALSE(answer["answer_error"].asString().empty());
}

TEST_F(ServiceClientTest, AnswerWithoutEndIsCutOffAtTheCap) {
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","endless":true}])");
    OcrServiceClient client = Client();
    EXPECT_EQ(General(client), TransportFailureDocument(kAnswerTooLargeCode));
}

TEST_F(ServiceClientTest, PictureOverTheServiceLimitNeverLeaves) {
    OcrServiceClient client = Client();
    // The limit counts raw picture bytes, before base64 makes them longer, and is checked before
    // the token request.
    EXPECT_EQ(General(client, std::string(kMaxUploadPictureBytes + 1, 'a')), PictureTooLargeDocument());
    EXPECT_EQ(service_double::Requests().size(), 0u);

    // At the limit the picture goes out, and the service takes it.
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","json":{"words_result":[]}}])");
    Json::Value answer = General(client, std::string(kMaxUploadPictureBytes, 'a'));
    EXPECT_TRUE(answer["words_result"].isArray()) << answer.toStyledString();
    // One token request and one call: the refused picture above had not fetched a token.
    EXPECT_EQ(service_double::Requests().size(), 2u);
}

TEST_F(ServiceClientTest, CancelAbortsATransferUnderWay) {
    struct Case {
        const char* name;
        const char* rule;
    } cases[] = {
        {"waiting for the answer", R"([{"path":"/rest/2.0/ocr/v1/general_basic","delay":30,"json":{}}])"},
        {"inside a slow body", R"([{"path":"/rest/2.0/ocr/v1/general_basic","trickle":0.5,
            "json":{"words_result":[{"words":"a slow answer of some length"}]}}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_double::Reset();
        service_double::Script(c.rule);
        // Declared before the client, so it is destroyed after it; client and thread both hold its
        // address.
        std::atomic<bool> cancel{false};
        OcrServiceClient client = Client();
        client.SetCancelFlag(&cancel);
        HANDLE canceller = CreateThread(
            nullptr, 0,
            [](void* flag) -> DWORD {
                // Leaves time for the token request to finish and the recognition call to be under
                // way.
                Sleep(1500);
                *static_cast<std::atomic<bool>*>(flag) = true;
                return 0;
            },
            &cancel, 0, nullptr);
        DWORD start = GetTickCount();
        Json::Value answer = General(client);
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100
        // gives 512.
        DWORD elapsed = GetTickCount() - start;
        // The thread writes to a local of this loop pass, so it must end before the scope does.
        WaitForSingleObject(canceller, INFINITE);
        CloseHandle(canceller);
        // 42 is libcurl's CURLE_ABORTED_BY_CALLBACK.
        EXPECT_EQ(answer, TransportFailureDocument(42));
        // Well above the 1.5 seconds before the cancel and well below the 30 second delay, so
        // waiting for the full answer fails.
        EXPECT_LT(elapsed, 12000u) << "the transfer ran on after the cancel";
        // A cancelled client starts nothing more.
        EXPECT_EQ(General(client), TransportFailureDocument(42));
    }
}

TEST_F(ServiceClientTest, TransportFailuresBecomeAnErrorDocument) {
    // Only the recognition call is delayed, so here the token arrives and the time-out strikes the
    // second request.
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","delay":3,"json":{"words_result":[]}}])");
    OcrServiceClient slow = Client();
    slow.SetTimeouts(60000, 700);
    Json::Value answer = General(slow);
    EXPECT_EQ(answer, TransportFailureDocument(28));

    OcrServiceClient nowhere("a", "b", "c", {"nonexistent.invalid", service_double::CaFile()});
    // The .invalid domain is reserved and never resolves; 6 is CURLE_COULDNT_RESOLVE_HOST.
    EXPECT_EQ(General(nowhere)["curl_error_code"].asInt(), 6);
}

TEST_F(ServiceClientTest, CertificateFromAnotherCaIsRefused) {
    OcrServiceClient client = Client(service_double::OtherCaFile());
    Json::Value answer = General(client);
    // 60 is CURLE_PEER_FAILED_VERIFICATION: the double's certificate does not chain to the CA file
    // given to this client.
    EXPECT_EQ(answer["curl_error_code"].asInt(), 60);
    // Neither the token request nor the call got past the handshake.
    EXPECT_EQ(service_double::Requests().size(), 0u);
}
