// Process-wide folders and the settings record of config.ini.
#pragma once
#include <string>

struct AppEnvironment {
    std::wstring installFolder;   // program folder, no trailing backslash
    std::wstring userDataFolder;  // %APPDATA%\KovaOCR
    std::wstring desktopFolder;
    std::string appId, apiKey, secretKey;  // cloud credentials, decoded

    // oem.ini in installFolder (see README-settings.md): the partner id and
    // the service settings an operator may change without a rebuild.
    std::wstring partnerId = L"0";          // [Partner] Id
    std::wstring reportHost;                // [Service] ReportHost
    std::wstring updateHost;                // [Service] UpdateHost
    bool updateHttps = true;                // [Service] UpdateHttps (0: the host speaks plain HTTP only)
    bool reportHttps = true;                // [Service] ReportHttps (0: the host speaks plain HTTP only)
    std::wstring cloudHost;                 // [Service] CloudHost
    std::string reportAesKey;               // [Service] ReportAesKey
    std::wstring installerPublisher;        // [Service] InstallerPublisher
    std::wstring caBundlePath;              // [Service] CaBundle (empty: the client's own)
};

struct AppSettings {
    std::wstring filePath;  // full path of config.ini
    int canUpdate = 1;
    std::wstring savePath;
    int hideWhenClose = 1;
    int remindWhenClose = 1;
    int remindWhenCopy = 1;
    int compressedSizeLimit = 0;
    int hotKey = 0x00730000;
    int maxImageSize = 4096;
    int useHighQuality = 1;
    int remindMergeBatch = 1;
    int copyOnCapture = 1;  // a capture's text goes on the clipboard
    int outputFormat = 0;    // a batch's result files: 0 text (UTF-16), 1 UTF-8, 2 Markdown, 3 JSON, 4 PDF
    int joinParagraphs = 0;  // the lines of one paragraph are joined into one
    int hasNewInstaller = 0;
};

// Built once at start-up on the main thread; read everywhere after that.
AppEnvironment& Environment();
AppSettings& Settings();

// Fills Environment() and loads Settings() from config.ini (creates SavePath).
void BuildAppEnvironment();
void LoadAppSettings();

// Stores an integer setting as "%d" in config.ini; returns the profile write's result.
bool WriteSetting(const wchar_t* section, const wchar_t* key, int value);

// Reads oem.ini in installFolder into Environment(): partnerId and the
// service settings. Always succeeds; missing values keep their defaults.
void ReadOemSettings();

// The autorun value under HKCU\Software\Microsoft\Windows\CurrentVersion\Run.
// Enabled only while the program path it names exists as a file.
bool IsAutorunEnabled();
// Writes the value for the running program (on) or deletes it (off);
// returns whether the registry call succeeded.
bool SetAutorun(bool on);

// "Version" under HKLM\Software\KovaOCR, written by the installer; empty when missing.
std::wstring ReadInstalledVersion();

// Short name of the running Windows ("Windows7", "windows10", ...). False,
// buffer unchanged, for versions without a name.
bool OsName(wchar_t* buffer, size_t capacity);
// 64 or 32, the bitness of the running Windows.
int OsBitness();
