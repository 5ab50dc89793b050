/*
 * Runs the tests' HTTPS double under Wine and talks to it through libcurl. Running() starts the
 * process and waits until a port file tells its port; the host name, certificate paths and control
 * requests then draw on the port and state folder kept in the one Shared() object. Running()
 * therefore has to succeed before the control requests are used. A googletest environment sends
 * the shutdown request once the tests are over.
 */
#include "service_double.h"

#include <windows.h>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>

namespace service_double {
namespace {

// Wine maps drive Z: to the Unix root by default, so /tmp/a becomes Z:\tmp\a.
std::string WindowsPath(std::string unixPath) {
    for (char& c : unixPath)
        if (c == '/') c = '\\';
    return "Z:" + unixPath;
}

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// libcurl aborts the transfer when its write callback returns anything but the full byte count.
size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct Process {
    int port = 0;
    std::string state = KOVA_DOUBLE_STATE;

    // Wine starts the (Linux) Python interpreter as a native process; it
    // ends on the shutdown request or after two idle minutes.
    bool Start() {
        // Process id and tick count keep a port file left by another run from being taken for this
        // one's.
        std::string portFile = state + "/port-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(GetTickCount());
        std::string command = "Z:\\usr\\bin\\python3 " KOVA_DOUBLE_SCRIPT " --state " + state +
                              " --port-file " + portFile + " --idle-exit 120";
        CreateDirectoryW(Widen(WindowsPath(state)).c_str(), nullptr);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        // CreateProcessW may write into its command line, so it gets a mutable buffer.
        std::wstring cmd = Widen(command);
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        if (pi.hThread) CloseHandle(pi.hThread);
        if (pi.hProcess) CloseHandle(pi.hProcess);
        std::wstring winPortFile = Widen(WindowsPath(portFile));
        // Polls for about 30 seconds at most (300 times 100 ms). A missing file is tried again,
        // and an empty one makes atoi return 0, which keeps the loop going.
        for (int i = 0; i < 300 && port == 0; ++i) {
            Sleep(100);
            HANDLE f = CreateFileW(winPortFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
            if (f == INVALID_HANDLE_VALUE) continue;
            char buf[16] = {};
            DWORD n = 0;
            ReadFile(f, buf, sizeof buf - 1, &n, nullptr);
            CloseHandle(f);
            port = atoi(buf);
        }
        return port != 0;
    }

    std::string Control(const char* method, const std::string& path, const std::string& body = {}) {
        std::string answer;
        CURL* h = curl_easy_init();
        std::string url = "https://" + Host() + path;
        std::string ca = CaFile();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
        if (std::string(method) == "POST") {
            // libcurl keeps only the pointer here, so body has to live until the transfer is done.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        }
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Append);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 20000L);
        CURLcode rc = curl_easy_perform(h);
        curl_easy_cleanup(h);
        // Non-fatal: the test goes on, and the caller gets whatever arrived, perhaps nothing.
        EXPECT_EQ(rc, CURLE_OK) << "control request " << path;
        return answer;
    }
};

Process& Shared() {
    static Process process;
    return process;
}

class ShutdownAtEnd : public ::testing::Environment {
public:
    void TearDown() override {
        // With port 0 no port was ever learned, so there is nowhere to send the request.
        if (Shared().port) Shared().Control("POST", "/_double/shutdown");
    }
};

// Googletest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new ShutdownAtEnd);

}  // namespace

bool Running() {
    // The static initializer runs once per program, so a failed start is not tried again.
    static bool started = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return Shared().Start();
    }();
    return started;
}

std::string Host() { return "localhost:" + std::to_string(Shared().port); }
std::string CaFile() { return WindowsPath(Shared().state + "/certs/ca.pem"); }
std::string OtherCaFile() { return WindowsPath(Shared().state + "/certs/other-ca.pem"); }

void Reset() { Shared().Control("POST", "/_double/reset"); }
void Script(const std::string& rules) { Shared().Control("POST", "/_double/script", rules); }

Json::Value Requests() {
    std::string text = Shared().Control("GET", "/_double/requests");
    Json::Value v;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &v, &errors);
    return v;
}

}  // namespace service_double
