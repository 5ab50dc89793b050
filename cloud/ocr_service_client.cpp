#include "ocr_service_client.h"

#include <curl/curl.h>

#include <ctime>
#include <memory>
#include <mutex>

#include "base64.h"
#include "form_encoding.h"

namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t AppendReceived(char* data, size_t size, size_t count, void* answer) {
    static_cast<std::string*>(answer)->append(data, size * count);
    return size * count;
}

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

}  // namespace

OcrServiceClient::OcrServiceClient(std::string appId, std::string apiKey_, std::string secretKey_,
                                   ServiceConnection connection_)
    : serviceAppId(std::move(appId)),
      apiKey(std::move(apiKey_)),
      secretKey(std::move(secretKey_)),
      connection(std::move(connection_)) {
    InitCurlOnce();
}

Json::Value OcrServiceClient::TransportFailure(int code) {
    Json::Value doc(Json::objectValue);
    doc["curl_error_code"] = code;
    return doc;
}

Json::Value OcrServiceClient::CallEndpoint(const std::string& path, const std::string& picture,
                                           const RequestOptions& options, const char* cardSide) {
    RequestOptions form;
    form["image"] = EncodeBase64(picture);
    if (cardSide) form["id_card_side"] = cardSide;
    for (const auto& [key, value] : options) form.emplace(key, value);  // keeps fields already set
    return Request(Address(path), {}, form, {});
}

Json::Value OcrServiceClient::Request(const std::string& address, const RequestOptions& query,
                                      const RequestOptions& form, const RequestOptions& headers,
                                      bool retried) {
    RequestOptions fullQuery = query;
    fullQuery["aipSdk"] = "C";
    fullQuery["aipSdkVersion"] = "0.7.4";
    fullQuery["access_token"] = GetAccessToken();

    Transfer t = HttpPost(AppendQuery(address, fullQuery), FormEncode(form), headers);
    if (t.code != 0) return TransportFailure(t.code);

    // The HTTP status is not looked at: error answers carry their own codes.
    // A body that is not JSON leaves whatever the reader made of it.
    Json::Value doc;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(readerFactory.newCharReader());
    reader->parse(t.body.data(), t.body.data() + t.body.size(), &doc, &errors);

    int errorCode = 0;
    if (doc.isObject()) {
        const Json::Value& e = doc["error_code"];
        if (e.isIntegral()) errorCode = e.asInt();
    }
    if ((errorCode == 110 || errorCode == 111) && !retried) {
        accessToken.clear();
        return Request(address, query, form, headers, true);
    }
    return doc;
}

std::string OcrServiceClient::GetAccessToken() {
    int32_t now = Now();
    if (!accessToken.empty() && now < tokenExpiry - 86400) return accessToken;

    RequestOptions params{{"grant_type", "client_credentials"}, {"client_id", apiKey},
                          {"client_secret", secretKey}};
    Transfer t = Perform(AppendQuery(Address(kTokenPath), params), nullptr, {});
    if (t.code != 0) {
        // Travels as the token of the call that follows, which the service
        // rejects; that call then reports the failure.
        return TransportFailure(t.code).toStyledString();
    }
    Json::Value doc;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(readerFactory.newCharReader());
    reader->parse(t.body.data(), t.body.data() + t.body.size(), &doc, &errors);
    std::string token;
    int64_t expiresIn = 0;
    if (doc.isObject()) {
        if (doc["access_token"].isString()) token = doc["access_token"].asString();
        if (doc["expires_in"].isIntegral()) expiresIn = doc["expires_in"].asInt64();
    }
    accessToken = token;
    tokenExpiry = static_cast<int32_t>(now + expiresIn);
    return accessToken;
}

OcrServiceClient::Transfer OcrServiceClient::HttpPost(const std::string& url, const std::string& body,
                                                      const RequestOptions& headers) {
    return Perform(url, &body, headers);
}

OcrServiceClient::Transfer OcrServiceClient::Perform(const std::string& url, const std::string* postBody,
                                                     const RequestOptions& headers) {
    Transfer t;
    CURL* h = curl_easy_init();
    if (!h) {
        t.code = CURLE_FAILED_INIT;
        return t;
    }
    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : headers)
        headerList = curl_slist_append(headerList, (name + ":" + value).c_str());

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList);
    if (postBody) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendReceived);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t.body);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!connection.caBundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, connection.caBundle.c_str());
    curl_easy_setopt(h, CURLOPT_VERBOSE, verboseTransfer ? 1L : 0L);

    t.code = curl_easy_perform(h);
    curl_easy_cleanup(h);
    curl_slist_free_all(headerList);
    return t;
}
