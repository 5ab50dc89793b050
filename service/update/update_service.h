// CUpdate: finds out whether a newer version is published on the update
// host, downloads its installer in the background and offers to start it.
// One object for the program; checks run on one worker thread at a time and
// show their prompts from there, owned by the main window.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "installer_trust.h"

namespace update {

// How long and how much one download may take.
struct DownloadLimits {
    unsigned long long maxBytes = 1ull << 30;  // larger answers are refused before a byte is stored
    DWORD deadlineMs = 30 * 60 * 1000;        // the whole download
    DWORD stepMs = 30000;                     // connecting, sending, each read
};

// Where the service keeps its state; tests point it elsewhere.
struct UpdateConfig {
    std::wstring host;                // update host ("name" or "name:port"); empty: no checks
    bool https = true;                // the host answers over HTTPS (never falls back to HTTP)
    std::wstring userDataFolder;      // the installer goes here
    std::wstring configIni;           // config.ini: [General] CanUpdate, [Main] HasNewInstaller, RefusedVersion
    std::wstring installedVersion;    // HKLM "Version"
    std::wstring programVersion;      // file version of the running program
    HKEY userRoot = HKEY_CURRENT_USER;
    std::wstring userKey = L"Software\\KovaOCR";  // "UpdateDay", "SendInstallMessage"
    // Whether a downloaded installer may be offered: its signature verifies
    // and names the expected publisher (Undecided: for now it cannot be told).
    std::function<Trust(const std::wstring& file)> installerTrusted;
    // The installer's own file version ("a.b.c.d"), empty when it has none.
    std::function<std::wstring(const std::wstring& file)> installerVersion;
    // Starts the installer silently; whether it started.
    std::function<bool(const std::wstring& file)> startInstaller;
    // Sends one usage report (install 1, daily check 3, installer downloaded 4).
    std::function<void(int typeId)> sendReport;
    // Today's day of the month (local time).
    std::function<int()> today;
    DownloadLimits installerLimits;
    DWORD versionDeadlineMs = 15000;  // each attempt at the version file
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
    // A downloaded installer waits that is trusted and newer than what runs
    // and what is installed. One that is not is deleted and its flag cleared.
    bool InstallerPending();
    // Asks "HasUpdate" and starts the waiting installer on yes; whether it
    // was started (the program should then end so that it can be replaced).
    // The file is held open with read sharing only from its check until the
    // installer has started: what was checked is what runs.
    bool OfferInstaller();
    bool IsChecking() const;
    // Waits for a running check (tests and orderly shut-down).
    void WaitForCheck(DWORD ms) const;

    // The text of a small resource (at most 4096 bytes), tried through the
    // system's proxy, then directly, then (plain HTTP only) with a socket;
    // each attempt ends after deadlineMs at the latest.
    static std::string FetchText(const std::wstring& url, DWORD deadlineMs);
    // Downloads to "<destination>.upd" and moves it into place once exactly
    // Content-Length bytes arrived, within the limits.
    static bool DownloadToFile(const std::wstring& url, const std::wstring& destination,
                               const DownloadLimits& limits = {});

    std::wstring InstallerPath() const { return config_.userDataFolder + L"\\KovaOCRSetup.exe"; }

private:
    static DWORD WINAPI Worker(void* self);
    void StartWorker(bool automatic);
    void AutomaticCheck();
    void ManualCheckOnWorker();
    std::wstring Url(const wchar_t* path) const;
    bool FetchVersion(std::string& version);
    bool PublishedIsNewer(const std::wstring& published) const;
    // Downloads the installer and checks it; a refused one is deleted and
    // its version remembered so that the daily check does not fetch it again.
    enum class Download { Failed, Refused, Ready };
    Download DownloadInstaller(const std::wstring& published);
    void DiscardInstaller();
    // Whether the file at InstallerPath is a trusted, newer installer; the
    // trust found is kept in lastTrust_.
    bool InstallerOfferable();
    Trust lastTrust_ = Trust::Refused;
    void AddBalloon();
    void RemoveBalloon();

    UpdateConfig config_;
    HWND ownerWindow_ = nullptr;
    HICON balloonIcon_ = nullptr;
    HANDLE workerThread_ = nullptr;
    bool automatic_ = true;
};

}  // namespace update
