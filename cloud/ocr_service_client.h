// HTTPS access to the cloud OCR service: access token, recognition calls and
// their form encoding. One client serves one picture on the worker thread.
#pragma once
#include <cstdint>
#include <string>

#include <json/reader.h>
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
    // card side is given for the identity card endpoint only.
    Json::Value CallEndpoint(const std::string& path, const std::string& picture,
                             const RequestOptions& options, const char* cardSide = nullptr);
    // One recognition call; an invalid or expired token (110, 111) is retried
    // once with a fresh one. Transport failures come back as {"curl_error_code": n}.
    Json::Value Request(const std::string& address, const RequestOptions& query,
                        const RequestOptions& form, const RequestOptions& headers, bool retried = false);
    std::string GetAccessToken();

    struct Transfer {
        int code = 0;      // libcurl result
        std::string body;  // received bytes
    };
    Transfer HttpPost(const std::string& url, const std::string& body, const RequestOptions& headers);

    std::string Address(const std::string& path) const { return "https://" + connection.host + path; }

    void SetTimeouts(int connectMs, int totalMs) {
        connectTimeoutMs = connectMs;
        timeoutMs = totalMs;
    }
    void SetVerbose(bool on) { verboseTransfer = on; }

private:
    Transfer Perform(const std::string& url, const std::string* postBody, const RequestOptions& headers);
    static Json::Value TransportFailure(int code);

    std::string serviceAppId;
    int32_t tokenExpiry = 0;
    std::string apiKey;
    std::string secretKey;
    bool verboseTransfer = false;
    int32_t connectTimeoutMs = 60000;
    int32_t timeoutMs = 60000;
    Json::CharReaderBuilder readerFactory;
    std::string accessToken;
    ServiceConnection connection;
};
