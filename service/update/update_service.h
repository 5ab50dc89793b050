// CUpdate: finds out whether a newer version is published on the update
// host, downloads its installer in the background and offers to start it.
// One object for the program; checks run on one worker thread at a time and
// show their prompts from there, owned by the main window.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace update {

// Where the service keeps its state; tests point it elsewhere.
struct UpdateConfig {
    std::wstring host;                // update host ("name" or "name:port"); empty: no checks
    std::wstring userDataFolder;      // the installer and "cd.dat" go here
    std::wstring configIni;           // config.ini: [General] CanUpdate, [Main] HasNewInstaller
    std::wstring installedVersion;    // HKLM "Version"
    HKEY userRoot = HKEY_CURRENT_USER;
    std::wstring userKey = L"Software\\KovaOCR";  // "UpdateDay", "SendInstallMessage"
    // Whether a downloaded installer may be offered: its signature verifies
    // and names the expected publisher.
    std::function<bool(const std::wstring& file)> installerTrusted;
    // Sends one usage report (install 1, daily check 3, installer downloaded 4).
    std::function<void(int typeId)> sendReport;
    // Today's day of the month (local time).
    std::function<int()> today;
};

class CUpdate {
public:
    CUpdate() = default;
    virtual ~CUpdate();
    CUpdate(const CUpdate&) = delete;
    CUpdate& operator=(const CUpdate&) = delete;

    void Configure(UpdateConfig config) { config_ = std::move(config); }
    void SetOwner(HWND owner) { ownerWindow_ = owner; }

    // Once a day, from the main window's start: the automatic check.
    void DailyCheck();
    // From the menu: the manual check, with prompts.
    void ManualCheck(HWND owner, HICON icon);
    // A downloaded, trusted installer waits to be started.
    bool InstallerPending() const;
    // Asks "HasUpdate" and starts the installer on yes; whether it was started.
    bool OfferInstaller();
    bool IsChecking() const;
    // Waits for a running check (tests and orderly shut-down).
    void WaitForCheck(DWORD ms) const;

    virtual void FetchCdData();
    // The text of a small resource (at most 4096 bytes), tried through the
    // system's proxy, then directly, then with a plain socket.
    std::string FetchText(const std::wstring& url);
    // Downloads to "<destination>.upd" and moves it into place once exactly
    // Content-Length bytes arrived.
    static bool DownloadToFile(const std::wstring& url, const std::wstring& destination);

    std::wstring InstallerPath() const { return config_.userDataFolder + L"\\KovaOCRSetup.exe"; }

private:
    static DWORD WINAPI Worker(void* self);
    void StartWorker(bool automatic);
    void AutomaticCheck();
    void ManualCheckOnWorker();
    std::wstring Url(const wchar_t* path) const { return L"http://" + config_.host + path; }
    bool FetchVersion(std::string& version);
    bool DownloadInstaller();
    void AddBalloon();
    void RemoveBalloon();

    UpdateConfig config_;
    HWND ownerWindow_ = nullptr;
    HICON balloonIcon_ = nullptr;
    HANDLE workerThread_ = nullptr;
    bool automatic_ = true;
};

}  // namespace update
