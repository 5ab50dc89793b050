/*
 * Runs a small scripted web server on a thread of its own, one connection at a time. The
 * constructor binds the socket and starts the thread; Serve accepts a client, and Answer reads one
 * request, records it and sends the next reply. Scripted replies and recorded requests are shared
 * with the test's thread under one mutex. The destructor raises the stop flag, closes the listener
 * to end the accept loop and joins the thread before Winsock is released.
 */
#include "http_double.h"

#include <ws2tcpip.h>

#include <cstdlib>

namespace testing_support {
namespace {

// send may take only part of the data, so this repeats from the first unsent byte. False means the
// connection failed.
bool SendAll(SOCKET s, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        int n = send(s, data.data() + sent, int(data.size() - sent), 0);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

size_t ContentLength(const std::string& headers) {
    std::string lower;
    for (char c : headers) lower += char(tolower(static_cast<unsigned char>(c)));
    // The search runs on a lower-case copy because header names ignore case. The leading line
    // break keeps a longer name that merely ends in content-length from matching; 17 is the length
    // of the searched text.
    size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : size_t(strtoul(lower.c_str() + at + 17, nullptr, 10));
}

}  // namespace

HttpDouble::HttpDouble() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    // The port in the address is still 0, which lets the system choose a free one; getsockname
    // reads it back.
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (listener_ != INVALID_SOCKET) closesocket(listener_);
        listener_ = INVALID_SOCKET;
        return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the listener at once.
    thread_ = std::thread([this] { Serve(); });
}

HttpDouble::~HttpDouble() {
    stopping_ = true;
    if (listener_ != INVALID_SOCKET) closesocket(listener_);  // ends the accept loop
    if (thread_.joinable()) thread_.join();
    WSACleanup();
}

std::wstring HttpDouble::host() const { return L"127.0.0.1:" + std::to_wstring(port_); }

void HttpDouble::Script(std::vector<Reply> replies) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_ = std::move(replies);
}

std::vector<HttpDouble::Request> HttpDouble::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can read it while the server goes on recording.
    return requests_;
}

void HttpDouble::Serve() {
    for (;;) {
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        DWORD timeout = 10000;
        // A silent client ends its recv after ten seconds instead of holding up the only server
        // thread.
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        Answer(client);
        shutdown(client, SD_BOTH);
        closesocket(client);
    }
}

void HttpDouble::Answer(SOCKET client) {
    std::string data;
    char buffer[4096];
    size_t headerEnd;
    // The blank line may be split between two reads, so the search covers everything received so
    // far.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        data.append(buffer, size_t(n));
    }
    Request request;
    request.headers = data.substr(0, headerEnd + 2);
    const size_t length = ContentLength(request.headers);
    // The last read may already have brought part of the body, or all of it; the loop below
    // fetches the rest.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
        int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.body.append(buffer, size_t(n));
    }
    size_t space = request.headers.find(' ');
    size_t space2 = request.headers.find(' ', space + 1);
    request.method = request.headers.substr(0, space);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
    request.path = request.headers.substr(space + 1, space2 - space - 1);

    Reply reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the reply goes out, so a client that has its answer will find its
        // request in Requests.
        requests_.push_back(request);
        if (replies_.empty()) {
            reply.status = 404;
            reply.body = "not found";
        } else {
            reply = replies_.front();
            replies_.erase(replies_.begin());
        }
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + (reply.status == 200 ? " OK" : " Error") + "\r\n";
    if (reply.contentLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (reply.trickleMs <= 0) {
        SendAll(client, head + reply.body);
        return;
    }
    if (!SendAll(client, head)) return;
    for (char c : reply.body) {
        // Checked before each byte, so the destructor need not wait for a long trickling body to
        // finish.
        if (stopping_ || !SendAll(client, std::string(1, c))) return;
        Sleep(DWORD(reply.trickleMs));
    }
}

}  // namespace testing_support
