// HTTPS access to the cloud OCR service: access token, recognition calls and
// their form encoding. One client serves one picture on the worker thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include <json/value.h>

#include "request_types.h"

struct ServiceConnection {
    std::string host;      // host[:port]
    std::string caBundle;  // empty: the system's trust store
};

class OcrServiceClient {
public:
    OcrServiceClient(std::string appId, std::string apiKey, std::string secretKey,
                     ServiceConnection connection);

    // Sends picture bytes with the options to one recognition endpoint; the
    // card side is given for the identity card endpoint only. A picture over
    // the service's size limit is answered here with the service's own error.
    Json::Value CallEndpoint(const std::string& path, const std::string& picture,
                             const RequestOptions& options, const char* cardSide = nullptr);
    // One recognition call; an invalid or expired token (110, 111) is retried
    // once with a fresh one. Whatever goes wrong comes back as one of the
    // failure documents of service_documents.h: the transfer, the token, a
    // status outside 2xx, a body that is not JSON.
    Json::Value Request(const std::string& address, const RequestOptions& query,
                        const RequestOptions& form, const RequestOptions& headers, bool retried = false);
    // True with the (cached or fresh) token; false with the failure document.
    bool GetAccessToken(std::string& token, Json::Value& failure);

    struct Transfer {
        int code = 0;      // libcurl result
        long status = 0;   // HTTP status of the answer
        std::string body;  // received bytes, at most kMaxAnswerBytes
    };
    Transfer HttpPost(const std::string& url, const std::string& body, const RequestOptions& headers);

    std::string Address(const std::string& path) const { return "https://" + connection.host + path; }

    void SetTimeouts(int connectMs, int totalMs) {
        connectTimeoutMs = connectMs;
        timeoutMs = totalMs;
    }
    void SetVerbose(bool on) { verboseTransfer = on; }
    // While *cancel is true no transfer starts and a running one is aborted
    // (libcurl's code 42).
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancelFlag = cancel; }

private:
    Transfer Perform(const std::string& url, const std::string* postBody, const RequestOptions& headers);
    bool Cancelled() const { return cancelFlag && cancelFlag->load(); }

    std::string serviceAppId;
    int32_t tokenExpiry = 0;
    std::string apiKey;
    std::string secretKey;
    bool verboseTransfer = false;
    int32_t connectTimeoutMs = 60000;
    int32_t timeoutMs = 60000;
    std::string accessToken;
    ServiceConnection connection;
    const std::atomic<bool>* cancelFlag = nullptr;
};
