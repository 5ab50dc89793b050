// A plain HTTP server on a loopback port inside a test program, standing in
// for the update and report hosts: every request gets the next scripted
// reply (404 when none is left) and is recorded.
#pragma once
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class HttpDouble {
public:
    struct Request {
        std::string method, path, headers, body;
    };
    struct Reply {
        int status = 200;
        std::string body;
        bool contentLength = true;  // false: no Content-Length, the body ends with the connection
        int trickleMs = 0;          // > 0: the body goes out one byte at a time, this far apart
    };

    HttpDouble();  // listens on 127.0.0.1 at a free port
    ~HttpDouble();
    HttpDouble(const HttpDouble&) = delete;
    HttpDouble& operator=(const HttpDouble&) = delete;

    bool listening() const { return listener_ != INVALID_SOCKET; }
    std::wstring host() const;  // "127.0.0.1:<port>"
    void Script(std::vector<Reply> replies);
    std::vector<Request> Requests();

private:
    void Serve();
    void Answer(SOCKET client);

    SOCKET listener_ = INVALID_SOCKET;
    std::atomic<bool> stopping_{false};  // ends a trickling answer
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Reply> replies_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace testing_support
