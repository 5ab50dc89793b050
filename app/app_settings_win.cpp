#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "ansi_text.h"
#include "app_settings_store.h"
#include "system_values.h"
#include "text_table.h"
#include "text_table_format.h"

const wchar_t kDefaultCloudHost[] = L"aip.baidubce.com";
const wchar_t kDefaultReportHost[] = L"";
const wchar_t kDefaultUpdateHost[] = L"";
const char kDefaultReportAesKey[] = "Qv7%Lp!204$WUDAF";
const wchar_t kDefaultInstallerPublisher[] = L"KovaOCR";

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kAutorunValue[] = L"KovaOCR";
const wchar_t kProductKey[] = L"Software\\KovaOCR";

std::wstring SpecialFolder(int csidl) {
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) || !pidl) return {};
    wchar_t path[MAX_PATH] = {};
    BOOL ok = SHGetPathFromIDListW(pidl, path);
    CoTaskMemFree(pidl);
    return ok ? path : L"";
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring ReadProfileText(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                             const std::wstring& file, DWORD capacity = MAX_PATH) {
    std::vector<wchar_t> buf(capacity, L'\0');
    DWORD n = GetPrivateProfileStringW(section, key, fallback, buf.data(), capacity, file.c_str());
    return std::wstring(buf.data(), n);
}

}  // namespace

AppEnvironment& Environment() {
    static AppEnvironment env;
    return env;
}

AppSettings& Settings() {
    static AppSettings settings;
    return settings;
}

std::wstring ProgramFilePath() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return std::wstring(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

bool CreateFolderTree(const std::wstring& folder) {
    if (folder.empty()) return false;
    if (Exists(folder)) return true;
    size_t cut = folder.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut > 0 && folder[cut - 1] != L':') CreateFolderTree(folder.substr(0, cut));
    CreateDirectoryW(folder.c_str(), nullptr);
    return Exists(folder);
}

void FillEnvironmentFolders(AppEnvironment& env, const std::wstring& programFile,
                            const std::wstring& appDataFolder, const std::wstring& desktopFolder) {
    size_t cut = programFile.find_last_of(L'\\');
    env.installFolder = cut == std::wstring::npos ? L"" : programFile.substr(0, cut);
    env.userDataFolder = appDataFolder.empty() ? L"" : appDataFolder + L"\\KovaOCR";
    if (!env.userDataFolder.empty() && !Exists(env.userDataFolder))
        CreateDirectoryW(env.userDataFolder.c_str(), nullptr);  // one level only
    env.desktopFolder = desktopFolder;
}

void FillEnvironmentCredentials(AppEnvironment& env) {
    env.appId = texttable::DecodeBase64(NarrowAnsi(LookupText(L"AAI")));
    env.apiKey = texttable::DecodeBase64(NarrowAnsi(LookupText(L"AAK")));
    env.secretKey = texttable::DecodeBase64(NarrowAnsi(LookupText(L"ASK")));
}

void BuildAppEnvironment() {
    AppEnvironment& env = Environment();
    FillEnvironmentFolders(env, ProgramFilePath(), SpecialFolder(CSIDL_APPDATA), SpecialFolder(CSIDL_DESKTOPDIRECTORY));
    FillEnvironmentCredentials(env);
}

void ReadOemSettingsFrom(AppEnvironment& env, const std::wstring& oemIniPath) {
    env.partnerId = ReadProfileText(L"Partner", L"Id", L"0", oemIniPath);
    env.reportHost = ReadProfileText(L"Service", L"ReportHost", kDefaultReportHost, oemIniPath);
    env.updateHost = ReadProfileText(L"Service", L"UpdateHost", kDefaultUpdateHost, oemIniPath);
    env.updateHttps = GetPrivateProfileIntW(L"Service", L"UpdateHttps", 1, oemIniPath.c_str()) != 0;
    env.reportHttps = GetPrivateProfileIntW(L"Service", L"ReportHttps", 1, oemIniPath.c_str()) != 0;
    env.cloudHost = ReadProfileText(L"Service", L"CloudHost", kDefaultCloudHost, oemIniPath);
    std::wstring key = ReadProfileText(L"Service", L"ReportAesKey", L"", oemIniPath);
    env.reportAesKey = key.empty() ? kDefaultReportAesKey : NarrowAnsi(key);
    env.installerPublisher = ReadProfileText(L"Service", L"InstallerPublisher", kDefaultInstallerPublisher, oemIniPath);
    env.caBundlePath = ReadProfileText(L"Service", L"CaBundle", L"", oemIniPath);
}

void ReadOemSettings() {
    AppEnvironment& env = Environment();
    ReadOemSettingsFrom(env, env.installFolder + L"\\oem.ini");
}

void LoadAppSettingsFrom(AppSettings& s, const std::wstring& iniPath, const std::wstring& defaultSavePath,
                         bool builtInAccount) {
    const wchar_t* file = iniPath.c_str();
    auto integer = [file](const wchar_t* key, int fallback) {
        return int(GetPrivateProfileIntW(L"General", key, fallback, file));
    };
    s.filePath = iniPath;
    s.canUpdate = integer(L"CanUpdate", 1);
    s.savePath = ReadProfileText(L"General", L"SavePath", defaultSavePath.c_str(), iniPath);
    if (!s.savePath.empty()) CreateFolderTree(s.savePath);
    s.hideWhenClose = integer(L"HideWhenClose", 1);
    s.remindWhenClose = integer(L"RemindWhenClose", 1);
    s.remindWhenCopy = integer(L"RemindWhenCopy", 1);
    s.compressedSizeLimit = integer(L"CompressedSizeLimit", 0);
    s.hotKey = integer(L"HotKey", 0x00730000);
    s.maxImageSize = integer(L"MaxImageSize", 4096);
    // High precision needs the service: a program without an account reads
    // locally until the user says otherwise.
    s.useHighQuality = integer(L"UseHighQuality", builtInAccount ? 1 : 0);
    s.remindMergeBatch = integer(L"RemindMergeBatch", 1);
    s.copyOnCapture = integer(L"CopyOnCapture", 1);
    s.outputFormat = integer(L"OutputFormat", 0);
    s.joinParagraphs = integer(L"JoinParagraphs", 0);
    s.hasNewInstaller = int(GetPrivateProfileIntW(L"Main", L"HasNewInstaller", 0, file));
}

void LoadAppSettings() {
    const AppEnvironment& env = Environment();
    const bool builtInAccount = !env.apiKey.empty() && !env.secretKey.empty();
    LoadAppSettingsFrom(Settings(), env.userDataFolder + L"\\config.ini", env.desktopFolder, builtInAccount);
}

bool WriteSettingTo(const std::wstring& iniPath, const wchar_t* section, const wchar_t* key, int value) {
    wchar_t text[16];
    wsprintfW(text, L"%d", value);
    return WritePrivateProfileStringW(section, key, text, iniPath.c_str()) != FALSE;
}

bool WriteSetting(const wchar_t* section, const wchar_t* key, int value) {
    return WriteSettingTo(Settings().filePath, section, key, value);
}

bool IsAutorunEnabledAt(HKEY root, const wchar_t* subkey) {
    wchar_t value[1024] = {};  // 2048 bytes
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegGetValueW(root, subkey, kAutorunValue, RRF_RT_REG_SZ, &type, value, &size) != ERROR_SUCCESS) return false;
    std::wstring path = AutorunProgramPath(value);
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SetAutorunAt(HKEY root, const wchar_t* subkey, const std::wstring& programPath, bool on) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG rc;
    if (on) {
        std::wstring command = AutorunCommand(programPath);
        rc = RegSetValueExW(key, kAutorunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            DWORD(command.size() * sizeof(wchar_t)));
    } else {
        rc = RegDeleteValueW(key, kAutorunValue);
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool IsAutorunEnabled() { return IsAutorunEnabledAt(HKEY_CURRENT_USER, kRunKey); }
bool SetAutorun(bool on) { return SetAutorunAt(HKEY_CURRENT_USER, kRunKey, ProgramFilePath(), on); }

std::wstring ReadInstalledVersionAt(HKEY root, const wchar_t* subkey) {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(root, subkey, L"Version", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return {};
    return value;
}

std::wstring ReadInstalledVersion() { return ReadInstalledVersionAt(HKEY_LOCAL_MACHINE, kProductKey); }

bool OsName(wchar_t* buffer, size_t capacity) {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                                  reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                            : nullptr;
    if (!getVersion || !buffer || capacity == 0) return false;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (getVersion(&info) != 0) return false;
    const wchar_t* name = OsNameForVersion(info.dwMajorVersion, info.dwMinorVersion);
    if (!name || wcslen(name) >= capacity) return false;
    wcscpy(buffer, name);
    return true;
}

int OsBitness() {
    BOOL wow64 = FALSE;
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    if (isWow64) isWow64(GetCurrentProcess(), &wow64);
    return ::OsBitness(sizeof(void*) == 8, wow64 != FALSE);
}
