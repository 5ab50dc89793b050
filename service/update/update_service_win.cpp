#include "update_service.h"

#include <shellapi.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <ctime>
#include <exception>
#include <vector>

#include "app/diagnostics.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "service/wininet_request.h"
#include "update_rules.h"

namespace update {
namespace {

// The balloon's own tray identifier: the main window's icon is number 1 and
// must not be replaced or removed by it.
constexpr UINT kBalloonId = 2;

std::wstring FromAnsi(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string ToAnsi(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool FileExists(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// One WinINet attempt: open the URL and read at most 4096 bytes.
std::string ReadUrl(const std::wstring& url, DWORD access) {
    wininet::Handle session{InternetOpenW(L"", access, nullptr, nullptr, 0)};
    if (!session.h) return {};
    DWORD timeout = 2000;
    InternetSetOptionW(session.h, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionW(session.h, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    wininet::Handle file{InternetOpenUrlW(session.h, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0)};
    if (!file.h) return {};
    std::string text(4096, '\0');
    DWORD got = 0;
    while (got < text.size()) {
        DWORD n = 0;
        if (!InternetReadFile(file.h, text.data() + got, DWORD(text.size() - got), &n) || n == 0) break;
        got += n;
    }
    text.resize(got);
    return text;
}

// The last attempt: a plain GET on port 80 (or the host's own port).
std::string ReadWithSocket(const std::wstring& url) {
    std::wstring host, path;
    if (!SplitHttpUrl(url, host, path)) return {};
    std::string name = ToAnsi(host), port = "80";
    if (size_t colon = name.rfind(':'); colon != std::string::npos) {
        port = name.substr(colon + 1);
        name.resize(colon);
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return {};
    std::string answer;
    addrinfo hints = {}, *found = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(name.c_str(), port.c_str(), &hints, &found) == 0) {
        SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
        DWORD timeout = 2000;
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        if (s != INVALID_SOCKET && connect(s, found->ai_addr, int(found->ai_addrlen)) == 0) {
            std::string request = "GET " + ToAnsi(path) + " HTTP/1.1\r\nHOST:" + ToAnsi(host) +
                                  "\r\nConnection: Close\r\n\r\n";
            if (send(s, request.data(), int(request.size()), 0) == int(request.size())) {
                char buffer[4096];
                int n = recv(s, buffer, 4095, 0);
                if (n > 0) answer = BracedBody(std::string_view(buffer, size_t(n)));
            }
        }
        if (s != INVALID_SOCKET) closesocket(s);
        freeaddrinfo(found);
    }
    WSACleanup();
    return answer;
}

int TodayOfMonth() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wDay;
}

}  // namespace

CUpdate::~CUpdate() {
    if (workerThread_) CloseHandle(workerThread_);
}

bool CUpdate::IsChecking() const { return workerThread_ && WaitForSingleObject(workerThread_, 0) == WAIT_TIMEOUT; }

void CUpdate::WaitForCheck(DWORD ms) const {
    if (workerThread_) WaitForSingleObject(workerThread_, ms);
}

bool CUpdate::InstallerPending() const {
    if (GetPrivateProfileIntW(L"Main", L"HasNewInstaller", 0, config_.configIni.c_str()) == 0) return false;
    const std::wstring installer = InstallerPath();
    return FileExists(installer) && config_.installerTrusted && config_.installerTrusted(installer);
}

bool CUpdate::OfferInstaller() {
    const std::wstring installer = InstallerPath();
    if (!FileExists(installer) || !config_.installerTrusted || !config_.installerTrusted(installer)) return false;
    if (ShowMessage(L"HasUpdate", ownerWindow_, MB_YESNO | MB_ICONINFORMATION) != IDYES) return false;
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", installer.c_str(), nullptr, nullptr,
                                                   SW_SHOWNORMAL)) > 32;
}

void CUpdate::DailyCheck() {
    if (config_.host.empty()) return;
    const int today = config_.today ? config_.today() : TodayOfMonth();
    DWORD last = 0, size = sizeof last;
    RegGetValueW(config_.userRoot, config_.userKey.c_str(), L"UpdateDay", RRF_RT_REG_DWORD, nullptr, &last, &size);
    if (int(last) == today) return;
    DWORD day = DWORD(today);
    RegSetKeyValueW(config_.userRoot, config_.userKey.c_str(), L"UpdateDay", REG_DWORD, &day, sizeof day);
    StartWorker(true);
}

void CUpdate::ManualCheck(HWND owner, HICON icon) {
    ownerWindow_ = owner;
    balloonIcon_ = icon;
    if (workerThread_) {
        if (IsChecking()) {
            ShowMessage(L"Updating", ownerWindow_, MB_ICONINFORMATION);
            return;
        }
        CloseHandle(workerThread_);
        workerThread_ = nullptr;
    }
    if (InstallerPending()) {
        OfferInstaller();
        return;
    }
    if (config_.host.empty()) {
        ShowMessage(L"NoVersion", ownerWindow_, MB_ICONINFORMATION);
        return;
    }
    StartWorker(false);
}

void CUpdate::StartWorker(bool automatic) {
    if (IsChecking()) return;
    if (workerThread_) CloseHandle(workerThread_);
    automatic_ = automatic;
    workerThread_ = CreateThread(nullptr, 0, Worker, this, 0, nullptr);
}

DWORD WINAPI CUpdate::Worker(void* self) {
    auto* me = static_cast<CUpdate*>(self);
    try {
        if (me->automatic_) me->AutomaticCheck();
        else me->ManualCheckOnWorker();
    } catch (const std::exception&) {
        WriteLog(L"Type=%d File=%hs Line=%d", 5, "update_service_win.cpp", __LINE__);
    }
    return 0;
}

bool CUpdate::FetchVersion(std::string& version) {
    return ReadVersionFile(FetchText(Url(L"/windows/newversion.htm")), version);
}

void CUpdate::FetchCdData() { DownloadToFile(Url(L"/windows/cd.cab"), config_.userDataFolder + L"\\cd.dat"); }

bool CUpdate::DownloadInstaller() {
    DeleteFileW(InstallerPath().c_str());
    return DownloadToFile(Url(L"/windows/KovaOCRSetup.exe"), InstallerPath());
}

void CUpdate::AutomaticCheck() {
    DWORD size = 0;
    if (RegGetValueW(config_.userRoot, config_.userKey.c_str(), L"SendInstallMessage", RRF_RT_ANY, nullptr, nullptr,
                     &size) == ERROR_SUCCESS) {
        if (config_.sendReport) config_.sendReport(1);
        RegDeleteKeyValueW(config_.userRoot, config_.userKey.c_str(), L"SendInstallMessage");
    }
    if (config_.sendReport) config_.sendReport(3);
    FetchCdData();
    std::string version;
    if (!FetchVersion(version)) return;
    if (GetPrivateProfileIntW(L"General", L"CanUpdate", 1, config_.configIni.c_str()) == 0) return;
    if (InstallerPending()) return;
    if (!IsNewerVersion(FromAnsi(version), config_.installedVersion)) return;
    if (DownloadInstaller()) {
        WritePrivateProfileStringW(L"Main", L"HasNewInstaller", L"1", config_.configIni.c_str());
        if (config_.sendReport) config_.sendReport(4);
    }
}

void CUpdate::ManualCheckOnWorker() {
    std::string version;
    bool found = FetchVersion(version);
    FetchCdData();
    if (!found) {
        ShowMessage(L"NoVersion", ownerWindow_, MB_ICONINFORMATION);
        return;
    }
    if (!IsNewerVersion(FromAnsi(version), config_.installedVersion)) {
        ShowMessage(L"NotUpdate", ownerWindow_, MB_ICONINFORMATION);
        return;
    }
    AddBalloon();
    if (!DownloadInstaller()) {
        RemoveBalloon();
        ShowMessage(L"UpdateFail", ownerWindow_, MB_ICONINFORMATION);
        return;
    }
    WritePrivateProfileStringW(L"Main", L"HasNewInstaller", L"1", config_.configIni.c_str());
    if (config_.sendReport) config_.sendReport(4);
    OfferInstaller();
    RemoveBalloon();
}

std::string CUpdate::FetchText(const std::wstring& url) {
    std::string text = ReadUrl(url, INTERNET_OPEN_TYPE_PRECONFIG);
    if (text.empty()) text = ReadUrl(url, INTERNET_OPEN_TYPE_DIRECT);
    if (text.empty()) text = ReadWithSocket(url);
    return text;
}

bool CUpdate::DownloadToFile(const std::wstring& url, const std::wstring& destination) {
    wininet::UrlParts parts;
    if (!wininet::CrackUrl(url, parts)) return false;

    wininet::Handle session{InternetOpenW(L"ReZezaRaru", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!session.h) return false;
    wininet::Handle connection{
        InternetConnectW(session.h, parts.host, parts.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)};
    if (!connection.h) return false;
    wininet::Handle request{HttpOpenRequestW(connection.h, L"GET", parts.path, nullptr, nullptr, nullptr,
                                             INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD, 0)};
    if (!request.h || !HttpSendRequestW(request.h, nullptr, 0, nullptr, 0)) return false;
    DWORD status = 0, length = 0, size = sizeof status;
    if (!HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status != 200)
        return false;
    size = sizeof length;
    if (!HttpQueryInfoW(request.h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr))
        return false;

    const std::wstring temporary = destination + L".upd";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<char> buffer(8192);
    DWORD written = 0;
    bool ok = true;
    while (ok && written < length) {
        DWORD n = 0, out = 0;
        ok = InternetReadFile(request.h, buffer.data(), DWORD(std::min<size_t>(buffer.size(), length - written)), &n) &&
             n > 0 && WriteFile(file, buffer.data(), n, &out, nullptr) && out == n;
        written += ok ? n : 0;
    }
    CloseHandle(file);
    // A partial download stays as ".upd"; only a whole one replaces the file.
    return ok && written == length && MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void CUpdate::AddBalloon() {
    if (!IsWindow(ownerWindow_)) return;
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = ownerWindow_;
    nid.uID = kBalloonId;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_INFO | NIF_TIP;
    nid.uCallbackMessage = WM_USER + 5;
    nid.hIcon = balloonIcon_;
    const std::wstring title = LookupText(L"DownloadingUpdate"), product = LookupText(L"ProductName");
    lstrcpynW(nid.szTip, title.c_str(), 128);
    lstrcpynW(nid.szInfoTitle, title.c_str(), 64);
    lstrcpynW(nid.szInfo, product.c_str(), 256);
    nid.uTimeout = 1000;
    Shell_NotifyIconW(NIM_ADD, &nid);
}

void CUpdate::RemoveBalloon() {
    if (!balloonIcon_) return;
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = ownerWindow_;
    nid.uID = kBalloonId;
    Shell_NotifyIconW(NIM_DELETE, &nid);
    balloonIcon_ = nullptr;
}

}  // namespace update
