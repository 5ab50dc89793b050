/*
 * Posts pictures to a recognition service through libcurl and hands back one JSON document per
 * call, whether the call worked or not. CallEndpoint builds the form, Request adds the access
 * token and reads the answer, and Perform runs the transfer for both recognition and token calls.
 * The token and its expiry live in the client and are shared between calls, so a second picture
 * can reuse what the first one fetched. Timeouts, the verbose switch and the cancel flag are read
 * when a transfer is set up and must be set before the call.
 */
#include "ocr_service_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>

#include "base64.h"
#include "form_encoding.h"
#include "service_documents.h"

namespace {

// Runs from the constructor, so global setup is finished before the client creates an easy handle;
// call_once keeps two clients built on different threads from initialising libcurl together.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where received bytes go; the transfer is cut off once the answer would
// outgrow the cap.
struct AnswerSink {
    std::string* body;
    bool overflow = false;
};

size_t AppendReceived(char* data, size_t size, size_t count, void* sink) {
    auto* s = static_cast<AnswerSink*>(sink);
    size_t n = size * count;
    // Tested before appending, so the body never grows past the cap; an answer of exactly
    // kMaxAnswerBytes still passes.
    if (s->body->size() + n > kMaxAnswerBytes) {
        s->overflow = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    s->body->append(data, n);
    return n;
}

int AbortWhenCancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* flag = static_cast<const std::atomic<bool>*>(cancel);
    // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, the code Perform also
    // sets when cancellation came before the start.
    return flag && flag->load() ? 1 : 0;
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

Json::Value OcrServiceClient::CallEndpoint(const std::string& path, const std::string& picture,
                                           const RequestOptions& options, const char* cardSide) {
    // Checked on the raw bytes before encoding, since Base64 turns 3 bytes into 4 characters and
    // would be wasted work on a refused picture.
    if (!PictureFitsUpload(picture.size())) return PictureTooLargeDocument();
    RequestOptions form;
    form["image"] = EncodeBase64(picture);
    if (cardSide) form["id_card_side"] = cardSide;
    for (const auto& [key, value] : options) form.emplace(key, value);  // keeps fields already set
    return Request(Address(path), {}, form, {});
}

Json::Value OcrServiceClient::Request(const std::string& address, const RequestOptions& query,
                                      const RequestOptions& form, const RequestOptions& headers,
                                      bool retried) {
    std::string token;
    Json::Value failure;
    if (!GetAccessToken(token, failure)) return failure;

    // A copy, so that the retry below starts from the caller's query again. Assigning by key
    // replaces a parameter of the same name that the caller passed.
    RequestOptions fullQuery = query;
    fullQuery["aipSdk"] = "C";
    fullQuery["aipSdkVersion"] = "0.7.4";
    fullQuery["access_token"] = token;

    Transfer t = HttpPost(AppendQuery(address, fullQuery), FormEncode(form), headers);
    if (t.code != 0) return TransportFailureDocument(t.code);

    // Service errors come as JSON with their own code, whatever the status;
    // a proxy's error page or any other body is a failure of its own.
    Json::Value body;
    std::string errors;
    bool parsed = ParseAnswerBody(t.body, body, errors);
    Json::Value doc = AnswerDocument(t.status, parsed, std::move(body), errors);

    // The type check comes first because jsoncpp raises an error when a member is looked up in an
    // array or a string.
    int64_t errorCode = doc.isObject() ? ReadServiceInteger(doc.get("error_code", Json::Value())) : 0;
    // Clearing the cache forces GetAccessToken to fetch anew; without that the retry would send
    // the rejected token again. With retried set, a second 110 or 111 is returned as the answer,
    // so the recursion is at most one level deep.
    if ((errorCode == 110 || errorCode == 111) && !retried) {
        accessToken.clear();
        return Request(address, query, form, headers, true);
    }
    return doc;
}

bool OcrServiceClient::GetAccessToken(std::string& token, Json::Value& failure) {
    int32_t now = Now();
    // A cached token is dropped 86400 seconds, one day, before it expires. With an expiry of
    // 1,702,592,000 it is reused while the clock is below 1,702,505,600.
    if (!accessToken.empty() && now < tokenExpiry - 86400) {
        token = accessToken;
        return true;
    }

    RequestOptions params{{"grant_type", "client_credentials"}, {"client_id", apiKey},
                          {"client_secret", secretKey}};
    // The null body makes this a GET with the parameters in the query, unlike the recognition
    // calls.
    Transfer t = Perform(AppendQuery(Address(kTokenPath), params), nullptr, {});
    if (t.code != 0) {
        // A time-out or an unreachable host is reported as it is, not as a
        // token the service would then reject.
        failure = TransportFailureDocument(t.code);
        return false;
    }
    Json::Value doc;
    std::string errors;
    // The parse result is not needed: a body that yields no object, or an object without a
    // non-empty token string, ends in the failure branch below.
    ParseAnswerBody(t.body, doc, errors);
    Json::Value value = doc.isObject() ? doc["access_token"] : Json::Value();
    if (!value.isString() || value.asString().empty()) {
        failure = TokenAnswerFailure(t.status, doc, apiKey.empty() || secretKey.empty());
        return false;
    }
    // A missing or non-numeric lifetime counts as 0. The token then serves the present call, but
    // the next call finds it past the one-day margin and fetches another.
    int64_t expiresIn = doc.isMember("expires_in") && doc["expires_in"].isNumeric()
                            ? ReadServiceInteger(doc["expires_in"])
                            : 0;
    // Kept within the 32-bit clock: a negative or giant lifetime is no
    // reason to fail the call.
    expiresIn = std::clamp<int64_t>(expiresIn, 0, INT32_MAX - int64_t(now));
    accessToken = value.asString();
    tokenExpiry = static_cast<int32_t>(now + expiresIn);
    token = accessToken;
    return true;
}

OcrServiceClient::Transfer OcrServiceClient::HttpPost(const std::string& url, const std::string& body,
                                                      const RequestOptions& headers) {
    return Perform(url, &body, headers);
}

OcrServiceClient::Transfer OcrServiceClient::Perform(const std::string& url, const std::string* postBody,
                                                     const RequestOptions& headers) {
    Transfer t;
    // Saves opening a connection for a call cancelled earlier, for instance between the token
    // request and the recognition request.
    if (Cancelled()) {
        t.code = CURLE_ABORTED_BY_CALLBACK;
        return t;
    }
    CURL* h = curl_easy_init();
    if (!h) {
        t.code = CURLE_FAILED_INIT;
        return t;
    }
    curl_slist* headerList = nullptr;
    // curl_slist_append copies the text, so the temporary string may go; the list itself must last
    // until the transfer has ended.
    for (const auto& [name, value] : headers)
        headerList = curl_slist_append(headerList, (name + ":" + value).c_str());

    // The sink points into t, so t has to stay in place while the transfer runs.
    AnswerSink sink{&t.body};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList);
    // The pointer, not the length, selects the method: an empty body is still posted.
    if (postBody) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so the caller's body must outlive
        // curl_easy_perform; the explicit size spares it a search for the terminating zero.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendReceived);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // Refuses an answer whose announced length is over the cap; AppendReceived catches one that
    // announces no length.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
    // Keeps libcurl from using signals for time-outs, which would affect the whole process when
    // transfers run on a worker thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    // Two separate checks: the certificate chain must verify, and the certificate must be issued
    // for the host in the URL.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!connection.caBundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, connection.caBundle.c_str());
    curl_easy_setopt(h, CURLOPT_VERBOSE, verboseTransfer ? 1L : 0L);
    if (cancelFlag) {
        // Called at least once a second, also while resolving and connecting.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AbortWhenCancelled);
        // The cast is needed because the option takes a plain void pointer; the callback restores
        // const and just reads the flag.
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancelFlag));
    }

    t.code = curl_easy_perform(h);
    // An overflow caught by the sink reaches this point as a plain write error, so it is renamed
    // to give the reader its own message. The partial body is dropped.
    if (sink.overflow || t.code == CURLE_FILESIZE_EXCEEDED) {
        t.code = kAnswerTooLargeCode;
        t.body.clear();
    }
    // Has to precede the cleanup, which destroys the handle; the status stays 0 when no HTTP
    // answer arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.status);
    curl_easy_cleanup(h);
    curl_slist_free_all(headerList);
    return t;
}
