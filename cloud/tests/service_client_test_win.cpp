// Wire behaviour of the service client against the HTTPS double.
#include <gtest/gtest.h>

#include "base64.h"
#include "ocr_service_client.h"
#include "request_types.h"
#include "service_double.h"

namespace {

const char* kGeneral = "/rest/2.0/ocr/v1/general_basic";

class ServiceClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_double::Running());
        service_double::Reset();
    }
    OcrServiceClient Client(std::string ca = service_double::CaFile()) {
        return OcrServiceClient("app-1", "key 1/+", "secret&=", {service_double::Host(), ca});
    }
    static Json::Value General(OcrServiceClient& client, const std::string& picture = "hello\nworld") {
        return client.CallEndpoint(kGeneral, picture, BuildRequestOptions(GeneralTextCloud, {}));
    }
    static std::vector<std::string> Paths(const Json::Value& requests) {
        std::vector<std::string> out;
        for (const Json::Value& r : requests) out.push_back(r["method"].asString() + " " + r["path"].asString());
        return out;
    }
};

const std::vector<std::string> kOneCall = {"GET /oauth/2.0/token", "POST /rest/2.0/ocr/v1/general_basic"};

}  // namespace

TEST_F(ServiceClientTest, FirstCallFetchesATokenThenPostsTheForm) {
    OcrServiceClient client = Client();
    Json::Value answer = General(client);
    EXPECT_EQ(answer["words_result"][0]["words"].asString(), "hello");
    EXPECT_EQ(answer["words_result"][1]["words"].asString(), "world");

    Json::Value requests = service_double::Requests();
    ASSERT_EQ(Paths(requests), kOneCall);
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
    EXPECT_EQ(requests[3]["query"].asString(), "access_token=24.double%2Ftoken%2B2%3D&aipSdk=C&aipSdkVersion=0.7.4&");

    // Two in a row (111 this time): the second answer is passed on unchanged.
    service_double::Reset();
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","times":2,"json":{"error_code":111,"error_msg":"expired"}}])");
    OcrServiceClient second = Client();
    answer = General(second);
    EXPECT_EQ(answer["error_code"].asInt(), 111);
    EXPECT_EQ(answer["error_msg"].asString(), "expired");
    EXPECT_EQ(service_double::Requests().size(), 4u);
}

TEST_F(ServiceClientTest, TokenWithoutValueLeadsToOneRefetch) {
    // No access_token: the call goes out with an empty token, the service
    // answers 110 and the client fetches once more.
    service_double::Script(R"([{"path":"/oauth/2.0/token","times":2,"json":{"error":"invalid_client"}}])");
    OcrServiceClient client = Client();
    Json::Value answer = General(client);
    EXPECT_EQ(answer["error_code"].asInt(), 110);
    Json::Value requests = service_double::Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1]["query"].asString(), "access_token=&aipSdk=C&aipSdkVersion=0.7.4&");
}

TEST_F(ServiceClientTest, FailedTokenRequestTravelsAsTheTokenOfTheCall) {
    // Both token requests time out; each call then carries the transport
    // failure document as its token, the service rejects it, and after the
    // one retry its answer is what the caller gets.
    service_double::Script(R"([{"path":"/oauth/2.0/token","times":2,"delay":2,"json":{"access_token":"late","expires_in":1}}])");
    OcrServiceClient client = Client();
    client.SetTimeouts(60000, 700);
    Json::Value answer = General(client);
    EXPECT_EQ(answer["error_code"].asInt(), 110);
    Json::Value requests = service_double::Requests();
    ASSERT_EQ(Paths(requests), (std::vector<std::string>{kOneCall[0], kOneCall[1], kOneCall[0], kOneCall[1]}));
    // The document in jsoncpp's styled layout: the member on its own (tab-indented) line.
    EXPECT_EQ(requests[1]["query"].asString(),
              "access_token=%7B%0A%09%22curl_error_code%22%20%3A%2028%0A%7D%0A&aipSdk=C&aipSdkVersion=0.7.4&");
}

TEST_F(ServiceClientTest, TokenIsReusedUntilADayBeforeExpiry) {
    OcrServiceClient client = Client();  // built-in tokens last 30 days
    General(client);
    General(client);
    EXPECT_EQ(Paths(service_double::Requests()),
              (std::vector<std::string>{kOneCall[0], kOneCall[1], kOneCall[1]}));

    service_double::Reset();
    service_double::Script(R"([{"path":"/oauth/2.0/token","times":2,"json":{"access_token":"short","expires_in":3600}}])");
    OcrServiceClient shortLived = Client();
    General(shortLived);
    General(shortLived);
    // Less than a day left: the second call starts with a token request again.
    EXPECT_EQ(Paths(service_double::Requests()),
              (std::vector<std::string>{kOneCall[0], kOneCall[1], kOneCall[0], kOneCall[1]}));
}

TEST_F(ServiceClientTest, AnswersAreReadWhateverTheStatus) {
    service_double::Script(R"([
        {"path":"/rest/2.0/ocr/v1/general_basic","status":500,"json":{"error_code":282000,"error_msg":"internal error"}},
        {"path":"/rest/2.0/ocr/v1/general_basic","status":502,"body":"<html>Bad Gateway</html>"}])");
    OcrServiceClient client = Client();
    Json::Value answer = General(client);
    EXPECT_EQ(answer["error_code"].asInt(), 282000);
    answer = General(client);
    EXPECT_TRUE(answer.isNull());
}

TEST_F(ServiceClientTest, TransportFailuresBecomeAnErrorDocument) {
    service_double::Script(R"([{"path":"/rest/2.0/ocr/v1/general_basic","delay":3,"json":{"words_result":[]}}])");
    OcrServiceClient slow = Client();
    slow.SetTimeouts(60000, 700);
    Json::Value answer = General(slow);
    EXPECT_EQ(answer.getMemberNames(), std::vector<std::string>{"curl_error_code"});
    EXPECT_EQ(answer["curl_error_code"].asInt(), 28);

    OcrServiceClient nowhere("a", "b", "c", {"nonexistent.invalid", service_double::CaFile()});
    EXPECT_EQ(General(nowhere)["curl_error_code"].asInt(), 6);
}

TEST_F(ServiceClientTest, CertificateFromAnotherCaIsRefused) {
    OcrServiceClient client = Client(service_double::OtherCaFile());
    Json::Value answer = General(client);
    EXPECT_EQ(answer["curl_error_code"].asInt(), 60);
    // Neither the token request nor the call got past the handshake.
    EXPECT_EQ(service_double::Requests().size(), 0u);
}
