/*
 * Runs the update check from the version file to the started installer. DailyCheck and ManualCheck
 * start one worker thread, which fetches the published version, compares it, downloads the
 * installer and has it judged; the manual path also prompts and offers it at once. The downloaded
 * file and its HasNewInstaller flag in config.ini carry the result over to later runs, and
 * lastTrust_ carries the trust verdict from InstallerOfferable to DownloadInstaller. The worker
 * reads config_ without a lock, so Configure has to come before a check starts. Network work runs
 * in bounded calls, whose late results must not reach the caller.
 */
#include "update_service.h"

#include <shellapi.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "ansi_text.h"
#include "app/diagnostics.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "bounded_call.h"
#include "service/wininet_request.h"
#include "update_rules.h"

namespace update {
namespace {

// The balloon's own tray identifier: the main window's icon is number 1 and
// must not be replaced or removed by it.
constexpr UINT kBalloonId = 2;

// A directory of that name, or a path whose attributes cannot be read, counts as no file.
bool FileExists(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A file opened for reading with read sharing only, so that while it is open
// no other handle can write, rename or delete it.
class HeldFile {
public:
    // The open also fails while another handle has the file open for writing or deleting, so
    // open() being false can mean "in use" as well as "missing".
    explicit HeldFile(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() {
        if (open()) CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// One WinINet attempt: open the URL and read at most 4096 bytes.
std::string ReadUrl(const std::wstring& url, DWORD access, DWORD stepMs) {
    wininet::Handle session{InternetOpenW(L"", access, nullptr, nullptr, 0)};
    if (!session.h) return {};
    wininet::SetTimeouts(session.h, stepMs);
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES;
    wininet::Handle file{InternetOpenUrlW(session.h, url.c_str(), nullptr, 0, flags, 0)};
    if (!file.h) return {};
    std::string text(4096, '\0');
    DWORD got = 0;
    // One read may bring fewer bytes than asked for, so reading goes on until the buffer is full
    // or a read fails or brings nothing. Whatever arrived by then is returned.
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
    std::string name = NarrowAnsi(host), port = "80";
    // "name:8080" becomes name "name" and port "8080"; the Host header below still sends both,
    // taken from host.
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
        // Winsock takes these two timeouts as a DWORD in milliseconds. They bound the send and the
        // receive; the attempt as a whole is bounded by FetchText.
        DWORD timeout = 2000;
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        if (s != INVALID_SOCKET && connect(s, found->ai_addr, int(found->ai_addrlen)) == 0) {
            std::string request = "GET " + NarrowAnsi(path) + " HTTP/1.1\r\nHOST:" + NarrowAnsi(host) +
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

// Closing the handle does not end the thread, and Worker goes on using this object. If a check may
// still run, WaitForCheck has to see it finish before the object goes.
CUpdate::~CUpdate() {
    if (workerThread_) CloseHandle(workerThread_);
}

// The handle is kept after the thread has ended, so a non-null handle alone does not mean a
// running check; a zero wait that times out does.
bool CUpdate::IsChecking() const { return workerThread_ && WaitForSingleObject(workerThread_, 0) == WAIT_TIMEOUT; }

// Returns after ms even if the check still runs; IsChecking tells which it was.
void CUpdate::WaitForCheck(DWORD ms) const {
    if (workerThread_) WaitForSingleObject(workerThread_, ms);
}

bool CUpdate::InstallerOfferable() {
    const std::wstring installer = InstallerPath();
    WaitingFacts facts;
    facts.fileExists = FileExists(installer);
    if (!facts.fileExists) return false;
    facts.flagged = GetPrivateProfileIntW(L"Main", L"HasNewInstaller", 0, config_.configIni.c_str()) != 0;
    // Without a trust callback the installer counts as refused. Undecided is not Trusted either,
    // but it stays readable in lastTrust_ for DownloadInstaller.
    lastTrust_ = config_.installerTrusted ? config_.installerTrusted(installer) : Trust::Refused;
    facts.trusted = lastTrust_ == Trust::Trusted;
    // Without this callback the version stays empty, does not parse, and the installer is judged
    // Discard.
    if (config_.installerVersion) facts.installerVersion = config_.installerVersion(installer);
    facts.installedVersion = config_.installedVersion;
    facts.programVersion = config_.programVersion;
    return JudgeWaitingInstaller(facts) == WaitingInstaller::Offer;
}

// More than a query: a file that may not be offered is gone afterwards, including one whose trust
// was Undecided or whose flag was not set.
bool CUpdate::InstallerPending() {
    if (!FileExists(InstallerPath())) return false;
    if (InstallerOfferable()) return true;
    // Installed already, older than what runs, or not ours: never offer it again.
    DiscardInstaller();
    return false;
}

// If the file cannot be deleted, the cleared flag still keeps it from being offered, and the next
// InstallerPending tries to delete it again.
void CUpdate::DiscardInstaller() {
    DeleteFileW(InstallerPath().c_str());
    WritePrivateProfileStringW(L"Main", L"HasNewInstaller", L"0", config_.configIni.c_str());
}

bool CUpdate::OfferInstaller() {
    if (!FileExists(InstallerPath())) return false;
    bool offerable;
    {
        // Nobody can write, rename or delete the file while this is open:
        // the installer that starts is the one that was checked.
        HeldFile held(InstallerPath());
        if (!held.open()) {
            WriteLog(L"The waiting installer is in use by another program; not offered now");
            return false;
        }
        // Judged again even if InstallerPending has just said yes, because the file could have
        // changed before it was held.
        offerable = InstallerOfferable();
        if (offerable) {
            // On no, the file and its flag stay, so the installer can be offered again later.
            if (ShowMessage(L"HasUpdate", ownerWindow_, MB_YESNO | MB_ICONINFORMATION) != IDYES) return false;
            return config_.startInstaller && config_.startInstaller(InstallerPath());
        }
    }
    // Reached only after the block has closed the held file. While it is open with read sharing
    // only, even this program could not delete it.
    DiscardInstaller();
    return false;
}

void CUpdate::DailyCheck() {
    if (config_.host.empty()) return;
    const int today = config_.today ? config_.today() : TodayOfMonth();
    // Stays 0 when no day is recorded yet. Days of the month start at 1, so the first check then
    // runs.
    DWORD last = 0, size = sizeof last;
    RegGetValueW(config_.userRoot, config_.userKey.c_str(), L"UpdateDay", RRF_RT_REG_DWORD, nullptr, &last, &size);
    if (int(last) == today) return;
    DWORD day = DWORD(today);
    // Recorded before the check starts, so a check that fails is not repeated at the next start on
    // the same day.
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
        // The earlier check has ended; its handle is all that is left of it.
        CloseHandle(workerThread_);
        workerThread_ = nullptr;
    }
    // No worker runs at this point, so the file and lastTrust_ can be used from the caller's
    // thread. A waiting installer is offered before the host is looked at, so this works without a
    // network or a configured host.
    if (InstallerPending()) {
        // The installer replaces the program's files: make way for it.
        if (OfferInstaller() && IsWindow(ownerWindow_)) PostMessageW(ownerWindow_, WM_SYSCOMMAND, SC_CLOSE, 0);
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
    // Set before the thread exists, because Worker reads it to choose its path.
    automatic_ = automatic;
    workerThread_ = CreateThread(nullptr, 0, Worker, this, 0, nullptr);
}

// CreateThread takes a plain function, so the object comes in through self. Standard exceptions
// are caught here because one that left the thread function would end the whole program.
DWORD WINAPI CUpdate::Worker(void* self) {
    auto* me = static_cast<CUpdate*>(self);
    try {
        if (me->automatic_) me->AutomaticCheck();
        else me->ManualCheckOnWorker();
    } catch (const std::exception&) {
        WriteLog(L"Type=%d File=%hs Line=%d", 5, "update_service_win.cpp", __LINE__);
    }
    WriteLog(L"Update check done (%ls)", me->automatic_ ? L"daily" : L"asked for");
    return 0;
}

std::wstring CUpdate::Url(const wchar_t* path) const {
    return (config_.https ? L"https://" : L"http://") + config_.host + path;
}

// A failed fetch gives empty text, which lacks the "version=" prefix, so no answer and a wrong
// answer both end as false.
bool CUpdate::FetchVersion(std::string& version) {
    return ReadVersionFile(FetchText(Url(L"/windows/newversion.htm"), config_.versionDeadlineMs), version);
}

// Must be newer than both: published 2.1 is not offered when 2.1 is installed, even if the running
// program is still 2.0.
bool CUpdate::PublishedIsNewer(const std::wstring& published) const {
    return IsNewerVersion(published, config_.installedVersion) && IsNewerVersion(published, config_.programVersion);
}

CUpdate::Download CUpdate::DownloadInstaller(const std::wstring& published) {
    // The old file goes first, so a failed download cannot leave an earlier installer behind to be
    // taken for the new one.
    DeleteFileW(InstallerPath().c_str());
    if (!DownloadToFile(Url(L"/windows/KovaOCRSetup.exe"), InstallerPath(), config_.installerLimits))
        return Download::Failed;
    // Must come before InstallerPending, which discards a file whose flag is not set.
    WritePrivateProfileStringW(L"Main", L"HasNewInstaller", L"1", config_.configIni.c_str());
    if (!InstallerPending()) {  // deletes it and clears the flag
        if (lastTrust_ == Trust::Undecided) {
            // Not a refusal: tried again at the next check.
            WriteLog(L"Downloaded installer %ls could not be checked now (revocation lists unavailable)",
                     published.c_str());
            return Download::Failed;
        }
        WritePrivateProfileStringW(L"Main", L"RefusedVersion", published.c_str(), config_.configIni.c_str());
        WriteLog(L"Downloaded installer %ls refused (signature, publisher or version)", published.c_str());
        return Download::Refused;
    }
    // A null value removes the key, so an earlier refusal no longer holds back the daily check.
    WritePrivateProfileStringW(L"Main", L"RefusedVersion", nullptr, config_.configIni.c_str());
    return Download::Ready;
}

void CUpdate::AutomaticCheck() {
    DWORD size = 0;
    // With no buffer given, this only asks whether the value exists. It is deleted below, so that
    // the install is reported once.
    if (RegGetValueW(config_.userRoot, config_.userKey.c_str(), L"SendInstallMessage", RRF_RT_ANY, nullptr, nullptr,
                     &size) == ERROR_SUCCESS) {
        if (config_.sendReport) config_.sendReport(1);
        RegDeleteKeyValueW(config_.userRoot, config_.userKey.c_str(), L"SendInstallMessage");
    }
    if (config_.sendReport) config_.sendReport(3);
    // Earlier versions kept a side file here that nothing reads.
    DeleteFileW((config_.userDataFolder + L"\\cd.dat").c_str());
    std::string version;
    if (!FetchVersion(version)) return;
    // A missing setting counts as 1, so automatic downloads are on unless the setting is 0.
    if (GetPrivateProfileIntW(L"General", L"CanUpdate", 1, config_.configIni.c_str()) == 0) return;
    // An installer that can be offered makes another download needless; one that cannot has been
    // deleted by this call.
    if (InstallerPending()) return;
    const std::wstring published = WidenAnsi(version);
    if (!PublishedIsNewer(published)) return;
    // A version whose installer was refused is not fetched again every day;
    // a manual check still tries it.
    wchar_t refused[64] = {};
    GetPrivateProfileStringW(L"Main", L"RefusedVersion", L"", refused, 64, config_.configIni.c_str());
    VersionParts a, b;
    if (ParseVersion(refused, a) && ParseVersion(published, b) && a == b) return;
    // No prompt here: the file and its flag wait until OfferInstaller is called.
    if (DownloadInstaller(published) == Download::Ready && config_.sendReport) config_.sendReport(4);
}

void CUpdate::ManualCheckOnWorker() {
    std::string version;
    if (!FetchVersion(version)) {
        ShowMessage(L"NoVersion", ownerWindow_, MB_ICONINFORMATION);
        return;
    }
    const std::wstring published = WidenAnsi(version);
    if (!PublishedIsNewer(published)) {
        ShowMessage(L"NotUpdate", ownerWindow_, MB_ICONINFORMATION);
        return;
    }
    // Shown for the length of the download; each outcome below takes it down again.
    AddBalloon();
    switch (DownloadInstaller(published)) {
    case Download::Failed:
        RemoveBalloon();
        ShowMessage(L"UpdateFail", ownerWindow_, MB_ICONINFORMATION);
        return;
    case Download::Refused:
        RemoveBalloon();
        ShowMessage(L"UpdateRefused", ownerWindow_, MB_ICONINFORMATION);
        return;
    case Download::Ready: break;
    }
    // Counts the download, whatever the user then answers to the offer.
    if (config_.sendReport) config_.sendReport(4);
    const bool started = OfferInstaller();
    RemoveBalloon();
    // The installer replaces the program's files: make way for it.
    if (started && IsWindow(ownerWindow_)) PostMessageW(ownerWindow_, WM_SYSCOMMAND, SC_CLOSE, 0);
}

std::string CUpdate::FetchText(const std::wstring& url, DWORD deadlineMs) {
    using bounded::Call;
    // The limit holds for each attempt, not for their sum: at 15000 ms an https URL can take about
    // 30 seconds and an http URL about 45.
    const std::chrono::milliseconds limit(deadlineMs);
    std::string text;
    auto attempt = [&](std::function<std::string()> read) {
        // The read may outlast this function, so it owns copies of its inputs. text is a local of
        // the caller and may be touched only after Claim succeeds.
        bounded::RunWithin(limit, [&text, read](Call& call) {
            std::string got = read();
            if (call.Claim()) text = std::move(got);
        });
    };
    // A deadline of 15000 gives steps of 5000, one of 3000 gives 3000, so a single step is never
    // allowed longer than the whole attempt.
    const DWORD stepMs = std::min<DWORD>(deadlineMs, 5000);
    attempt([url, stepMs] { return ReadUrl(url, INTERNET_OPEN_TYPE_PRECONFIG, stepMs); });
    if (text.empty()) attempt([url, stepMs] { return ReadUrl(url, INTERNET_OPEN_TYPE_DIRECT, stepMs); });
    // The socket speaks plain HTTP only: an https URL never falls back to it.
    if (text.empty() && url.rfind(L"http://", 0) == 0) attempt([url] { return ReadWithSocket(url); });
    return text;
}

namespace {

// The download itself, on the thread of a bounded call: the file is moved
// into place only while the caller still waits for it.
bool DownloadOnce(const std::wstring& url, const std::wstring& destination, const DownloadLimits& limits,
                  bounded::Call& call) {
    wininet::UrlParts parts;
    if (!wininet::CrackUrl(url, parts)) return false;

    wininet::Handle session{InternetOpenW(L"ReZezaRaru", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!session.h) return false;
    wininet::SetTimeouts(session.h, limits.stepMs);
    wininet::Handle connection{
        InternetConnectW(session.h, parts.host, parts.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)};
    if (!connection.h) return false;
    DWORD flags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_NO_COOKIES | (parts.secure ? INTERNET_FLAG_SECURE : 0);
    wininet::Handle request{HttpOpenRequestW(connection.h, L"GET", parts.path, nullptr, nullptr, nullptr, flags, 0)};
    if (!request.h || !HttpSendRequestW(request.h, nullptr, 0, nullptr, 0)) return false;
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status != 200)
        return false;
    unsigned long long length = 0;
    // The length is needed up front: it is checked against the limit before a file is created, and
    // later tells a whole download from a broken one.
    if (!wininet::ContentLength(request.h, length) || length > limits.maxBytes) return false;

    // In the destination's own folder, so the move at the end is a rename on one volume; without
    // MOVEFILE_COPY_ALLOWED a move to another volume would fail.
    const std::wstring temporary = destination + L".upd";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<char> buffer(8192);
    unsigned long long written = 0;
    bool ok = true;
    while (ok && written < length && !call.Abandoned()) {
        DWORD n = 0, out = 0;
        // A length of 20000 is read in requests of at most 8192, 8192 and 3616 bytes if each is
        // filled, so nothing past the announced length is stored.
        const DWORD want = DWORD(std::min<unsigned long long>(buffer.size(), length - written));
        // A successful read of 0 bytes means the answer ended early, and a short write counts as a
        // failure too.
        ok = InternetReadFile(request.h, buffer.data(), want, &n) && n > 0 &&
             WriteFile(file, buffer.data(), n, &out, nullptr) && out == n;
        written += ok ? n : 0;
    }
    // The handle shares nothing, so the move below would fail while it was open.
    CloseHandle(file);
    // A partial download stays as ".upd"; only a whole one replaces the file,
    // and only while somebody still waits for it.
    return ok && written == length && call.Claim() &&
           MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

bool CUpdate::DownloadToFile(const std::wstring& url, const std::wstring& destination, const DownloadLimits& limits) {
    // Shared with the download's thread, which may still write to it after this function has
    // returned. It is read only when the call ended in time.
    auto result = std::make_shared<bool>(false);
    const bool inTime = bounded::RunWithin(std::chrono::milliseconds(limits.deadlineMs),
                                           [url, destination, limits, result](bounded::Call& call) {
                                               *result = DownloadOnce(url, destination, limits, call);
                                           });
    return inTime && *result;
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
    // The counts are the sizes of the structure's buffers and include the closing NUL, so a longer
    // title is cut to 127 or 63 characters.
    lstrcpynW(nid.szTip, title.c_str(), 128);
    lstrcpynW(nid.szInfoTitle, title.c_str(), 64);
    lstrcpynW(nid.szInfo, product.c_str(), 256);
    nid.uTimeout = 1000;
    Shell_NotifyIconW(NIM_ADD, &nid);
}

// The window and kBalloonId together name the icon to remove. Clearing balloonIcon_ makes a second
// call do nothing until ManualCheck sets an icon again.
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
