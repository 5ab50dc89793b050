// Installs, updates and uninstalls kovaOCR in a Wine prefix of its own, the
// way a user's machine sees it: the installers under test are real ones,
// built and signed by installer/tests/install-update-uninstall, which runs
// this program with KOVA_E2E_DIR naming the folder that holds them:
//   base.exe       version 1.0.0.0, signed by "KovaOCR Test Publisher"
//   new.exe        version 1.0.1.0, signed by the same
//   tampered.exe   new.exe with one byte changed after signing
//   wrongpub.exe   new.exe signed by "Someone Else" (same test root)
//   impostor.exe   new.exe signed by a self-made "KovaOCR Test Publisher"
//   serverauth.exe new.exe signed by "KovaOCR Test Publisher" for serving web sites (test root)
//   organisation.exe  new.exe signed by "KovaOCR Test Publisher" of "Someone Else" (test root)
//   root.cer       the test root (DER), trusted by this prefix only
// The update host is the loopback HTTP double of the tests.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "http_double.h"
#include "installer_trust.h"
#include "test_support.h"

using namespace testing_support;
using Reply = HttpDouble::Reply;

namespace {

const wchar_t kMainClass[] = L"KovaOCRWindowClass";
const wchar_t kDialogClass[] = L"KovaOCRDialogClass";
const wchar_t kPublisher[] = L"KovaOCR Test Publisher";

std::wstring Env(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    GetEnvironmentVariableW(name, value, MAX_PATH);
    return value;
}

std::wstring Folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
    return path;
}

bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    for (DWORD waited = 0;; waited += 200) {
        if (done()) return true;
        if (waited >= ms) return false;
        Sleep(200);
    }
}

std::wstring RegText(HKEY root, const wchar_t* key, const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return L"<none>";
    return value;
}

bool RegKeyExists(HKEY root, const wchar_t* key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// Starts a program through the shell (installers ask for elevation) and
// gives its process.
HANDLE Start(const std::wstring& file, const std::wstring& parameters) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) ? info.hProcess : nullptr;
}

DWORD RunAndWait(const std::wstring& file, const std::wstring& parameters, DWORD ms) {
    HANDLE process = Start(file, parameters);
    if (!process) return DWORD(-1);
    DWORD code = DWORD(-2);
    if (WaitForSingleObject(process, ms) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

// Standard output of a console program, and its exit status (-1: it did not end in time).
std::string Output(const std::wstring& commandLine, DWORD ms, DWORD& exitCode) {
    exitCode = DWORD(-1);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return {};
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::wstring line = commandLine;
    std::string out;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(write);
        write = nullptr;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
        if (WaitForSingleObject(pi.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (write) CloseHandle(write);
    CloseHandle(read);
    return out;
}

HWND MainWindow() { return FindWindowW(kMainClass, nullptr); }

// The system menu's close ends the program whatever its close-to-tray setting.
bool CloseProgram() {
    if (HWND w = MainWindow()) PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    return WaitFor([] { return MainWindow() == nullptr; }, 15000);
}

// Presses "Yes" of the program's skinned question box: the right-hand pair
// of 84-pixel buttons, 20 pixels from the right and 18 from the bottom.
bool AnswerYes(HWND dialog) {
    RECT client;
    if (!GetClientRect(dialog, &client)) return false;
    LPARAM at = MAKELPARAM(client.right - 20 - 84 - 10 - 42, client.bottom - 18 - 17);
    PostMessageW(dialog, WM_MOUSEMOVE, 0, at);
    PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(dialog, WM_LBUTTONUP, 0, at);
    return true;
}

HWND VisibleDialog() {
    HWND d = FindWindowW(kDialogClass, nullptr);
    return d && IsWindowVisible(d) ? d : nullptr;
}

class InstallerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = Env(L"KOVA_E2E_DIR");
        if (dir_.empty()) GTEST_SKIP() << "run by installer/tests/install-update-uninstall";
        ASSERT_TRUE(host_.listening());
        installDir_ = Folder(CSIDL_PROGRAM_FILES) + L"\\KovaOCR";
        userDir_ = Folder(CSIDL_APPDATA) + L"\\KovaOCR";
        configIni_ = userDir_ + L"\\config.ini";
        downloaded_ = userDir_ + L"\\KovaOCRSetup.exe";
    }

    // The test root joins this prefix's trusted roots, as a publisher's
    // certificate authority is on a user's machine.
    void TrustTestRoot() {
        std::string der = ReadFileBytes(dir_ + L"\\root.cer");
        ASSERT_FALSE(der.empty());
        HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        ASSERT_TRUE(root);
        EXPECT_TRUE(CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING,
                                                     reinterpret_cast<const BYTE*>(der.data()), DWORD(der.size()),
                                                     CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
        CertCloseStore(root, 0);
    }

    void WriteOem(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
        WritePrivateProfileStringW(section, key, value.c_str(), (installDir_ + L"\\oem.ini").c_str());
    }
    int Setting(const wchar_t* section, const wchar_t* key) {
        return GetPrivateProfileIntW(section, key, 0, configIni_.c_str());
    }
    std::wstring InstalledVersion() { return RegText(HKEY_LOCAL_MACHINE, L"Software\\KovaOCR", L"Version"); }
    // The announced version whose installer the program refused last.
    std::wstring RefusedVersion() {
        wchar_t text[64] = {};
        GetPrivateProfileStringW(L"Main", L"RefusedVersion", L"", text, 64, configIni_.c_str());
        return text;
    }

    // Starts the installed program as the user would, with a daily check due.
    void StartProgram() {
        checksDone_ = ChecksDone();
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\KovaOCR", L"UpdateDay");
        HANDLE p = Start(installDir_ + L"\\kovaOCR.exe", L"");
        ASSERT_TRUE(p);
        CloseHandle(p);
        ASSERT_TRUE(WaitFor([] { return MainWindow() != nullptr; }, 30000)) << "the program did not start";
    }
    // Update checks the program has finished, as its log tells.
    size_t ChecksDone() const {
        const std::string log = ReadFileBytes(userDir_ + L"\\run.log");
        size_t n = 0;
        for (size_t at = log.find("Update check done"); at != std::string::npos; at = log.find("Update check done", at + 1))
            ++n;
        return n;
    }
    // Waits until the daily check of the last start has acted on its answers.
    // It starts only once the start-up's offer, if any, was answered.
    bool WaitForCheck() {
        return WaitFor([&] { return ChecksDone() > checksDone_; }, 120000);
    }

    std::wstring dir_, installDir_, userDir_, configIni_, downloaded_;
    size_t checksDone_ = 0;
    HttpDouble host_;
};

TEST_F(InstallerEndToEnd, InstallRefuseUpdateAndUninstall) {
    // What the program's signature check makes of the test installers here.
    // (Wine's chain engine reads the root store once per process: the root
    // goes in before the first check.)
    TrustTestRoot();
    const std::wstring good = dir_ + L"\\new.exe";
    EXPECT_TRUE(update::InstallerSignedBy(good, kPublisher));
    EXPECT_FALSE(update::InstallerSignedBy(good, L"Someone Else"));
    EXPECT_FALSE(update::InstallerSignedBy(dir_ + L"\\tampered.exe", kPublisher)) << "the signed hash is checked";
    EXPECT_FALSE(update::InstallerSignedBy(dir_ + L"\\wrongpub.exe", kPublisher));
    EXPECT_FALSE(update::InstallerSignedBy(dir_ + L"\\impostor.exe", kPublisher)) << "our name, not under our root";
    EXPECT_TRUE(update::InstallerSignedBy(dir_ + L"\\wrongpub.exe", L"Someone Else"));
    // The whole subject and the certificate's purpose count, not the name alone.
    EXPECT_FALSE(update::InstallerSignedBy(dir_ + L"\\serverauth.exe", kPublisher)) << "not for signing code";
    EXPECT_FALSE(update::InstallerSignedBy(dir_ + L"\\organisation.exe", kPublisher)) << "another organisation";
    EXPECT_TRUE(update::InstallerSignedBy(dir_ + L"\\organisation.exe",
                                          L"CN=KovaOCR Test Publisher, O=Someone Else"));
    EXPECT_EQ(update::FileVersion(good), L"1.0.1.0");
    EXPECT_EQ(update::FileVersion(dir_ + L"\\base.exe"), L"1.0.0.0");

    // --- A silent install, as a deployment tool runs it.
    ASSERT_EQ(RunAndWait(dir_ + L"\\base.exe", L"/S /PARTNER=e2e-7", 300000), 0u);
    ASSERT_TRUE(WaitFor([] { return MainWindow() != nullptr; }, 30000)) << "the installer did not start the program";
    EXPECT_EQ(InstalledVersion(), L"1.0.0.0");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\KovaOCR", L"InstallPath"), installDir_);
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\KovaOCR", L"InstallerName"), L"base.exe");
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"KovaOCR"),
              L"\"" + installDir_ + L"\\kovaOCR.exe\" /autorun");
    EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KovaOCR",
                      L"DisplayVersion"),
              L"1.0.0.0");
    for (const wchar_t* file : {L"kovaOCR.exe", L"kovaocr-cli.exe", L"uninst.exe", L"THIRD-PARTY-NOTICES.txt",
                                L"recognition\\QNYZY32.dll", L"language\\cn.dat", L"oem.ini"})
        EXPECT_TRUE(FileExists(installDir_ + L"\\" + file)) << file;
    EXPECT_NE(GetFileAttributesW((installDir_ + L"\\recognition\\tessdata").c_str()), INVALID_FILE_ATTRIBUTES);
    wchar_t partner[64] = {};
    GetPrivateProfileStringW(L"Partner", L"Id", L"", partner, 64, (installDir_ + L"\\oem.ini").c_str());
    EXPECT_STREQ(partner, L"e2e-7");
    EXPECT_TRUE(FileExists(Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\KovaOCR文字识别.lnk"));
    EXPECT_TRUE(FileExists(Folder(CSIDL_COMMON_PROGRAMS) + L"\\KovaOCR文字识别\\KovaOCR文字识别.lnk"));

    // The installed program recognises a sample picture locally: the cloud
    // service of this run is a port where nothing answers.
    const std::wstring samples = Env(L"KOVA_E2E_SAMPLES");
    ASSERT_FALSE(samples.empty()) << "KOVA_E2E_SAMPLES names no samples folder";
    DWORD status = 0;
    const std::string text = Output(L"\"" + installDir_ + L"\\kovaocr-cli.exe\" --host 127.0.0.1:9 \"" + samples +
                                        L"\\page.png\"",
                                    120000, status);
    EXPECT_EQ(status, 0u) << text;
    EXPECT_NE(text.find("本地识别说明"), std::string::npos) << text;

    // The update host of the tests, over plain HTTP, and the test publisher.
    ASSERT_TRUE(CloseProgram());
    WriteOem(L"Service", L"UpdateHost", host_.host());
    WriteOem(L"Service", L"UpdateHttps", L"0");
    WriteOem(L"Service", L"InstallerPublisher", kPublisher);
    const std::string newInstaller = ReadFileBytes(dir_ + L"\\new.exe");
    ASSERT_FALSE(newInstaller.empty());

    // --- Refused: each leaves no installer behind and the program running.
    struct Refusal {
        const char* name;
        std::string versionFile;
        std::wstring installer;  // empty: nothing is to be downloaded
        std::wstring refused;    // what the program notes as refused
    } refusals[] = {
        {"tampered after signing", "version=1.0.2", L"tampered.exe", L"1.0.2"},
        {"signed by someone else", "version=1.0.3", L"wrongpub.exe", L"1.0.3"},
        {"the same version, CR LF line ends", "version=1.0.0.0\r\n", L"", L"1.0.3"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        std::vector<Reply> replies{{200, r.versionFile}};
        if (!r.installer.empty()) replies.push_back({200, ReadFileBytes(dir_ + L"\\" + r.installer)});
        host_.Script(replies);
        size_t before = host_.Requests().size();
        StartProgram();
        EXPECT_TRUE(WaitForCheck());
        EXPECT_EQ(host_.Requests().size(), before + replies.size());
        // Checking a downloaded installer's signature takes a while.
        EXPECT_TRUE(WaitFor([&] { return RefusedVersion() == r.refused; }, 60000)) << RefusedVersion();
        EXPECT_FALSE(FileExists(downloaded_));
        EXPECT_EQ(Setting(L"Main", L"HasNewInstaller"), 0);
        EXPECT_TRUE(MainWindow()) << "the check ended the program";
        ASSERT_TRUE(CloseProgram());
        // The next start: no offer, the program runs.
        host_.Script({});
        StartProgram();
        EXPECT_TRUE(WaitForCheck()) << "something was offered";
        EXPECT_FALSE(VisibleDialog()) << "something was offered";
        EXPECT_TRUE(MainWindow());
        ASSERT_TRUE(CloseProgram());
    }

    // --- A newer signed installer: downloaded by the daily check, offered at
    // the next start, run silently; the program comes back at the new version.
    host_.Script({{200, "version=1.0.1\r\n"}, {200, newInstaller}});
    size_t before = host_.Requests().size();
    StartProgram();
    ASSERT_TRUE(WaitForCheck());
    ASSERT_EQ(host_.Requests().size(), before + 2);
    ASSERT_TRUE(WaitFor([&] { return Setting(L"Main", L"HasNewInstaller") == 1; }, 30000));
    EXPECT_EQ(ReadFileBytes(downloaded_), newInstaller);
    ASSERT_TRUE(CloseProgram());

    HANDLE program = Start(installDir_ + L"\\kovaOCR.exe", L"");
    ASSERT_TRUE(program);
    HWND question = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (question = VisibleDialog()) != nullptr; }, 30000)) << "no offer";
    Sleep(500);
    AnswerYes(question);
    EXPECT_EQ(WaitForSingleObject(program, 30000), WAIT_OBJECT_0) << "the program stayed in the installer's way";
    CloseHandle(program);
    ASSERT_TRUE(WaitFor([&] { return InstalledVersion() == L"1.0.1.0"; }, 300000)) << "not updated";
    ASSERT_TRUE(WaitFor([] { return MainWindow() != nullptr; }, 60000)) << "the program did not come back";
    // Back at the new version, nothing is offered again and the installer is gone.
    // The installer is deleted and then the flag cleared: wait for both.
    EXPECT_TRUE(WaitFor([&] { return !FileExists(downloaded_); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return Setting(L"Main", L"HasNewInstaller") == 0; }, 10000))
        << "the flag of the installed update stayed set";
    EXPECT_FALSE(VisibleDialog());
    ASSERT_TRUE(CloseProgram());

    // --- An older installer, signed and announced as newer, is refused too.
    host_.Script({{200, "version=1.0.5"}, {200, ReadFileBytes(dir_ + L"\\base.exe")}});
    before = host_.Requests().size();
    StartProgram();
    EXPECT_TRUE(WaitForCheck());
    EXPECT_EQ(host_.Requests().size(), before + 2);
    EXPECT_TRUE(WaitFor([&] { return RefusedVersion() == L"1.0.5"; }, 60000)) << RefusedVersion();
    EXPECT_FALSE(FileExists(downloaded_));
    EXPECT_EQ(Setting(L"Main", L"HasNewInstaller"), 0);
    EXPECT_EQ(InstalledVersion(), L"1.0.1.0");
    EXPECT_TRUE(MainWindow());
    ASSERT_TRUE(CloseProgram());

    // --- Uninstall: the uninstall report goes out, the program files go, the
    // user's settings stay.
    WriteOem(L"Service", L"ReportHost", host_.host());
    WriteOem(L"Service", L"ReportHttps", L"0");  // the double speaks plain HTTP
    host_.Script({{200, "1"}});
    before = host_.Requests().size();
    ASSERT_EQ(RunAndWait(installDir_ + L"\\uninst.exe", L"/S", 120000), 0u);
    // The uninstaller goes on in a copy of itself; its last steps are the registry's.
    EXPECT_TRUE(WaitFor(
        [&] {
            return GetFileAttributesW(installDir_.c_str()) == INVALID_FILE_ATTRIBUTES &&
                   !RegKeyExists(HKEY_LOCAL_MACHINE, L"Software\\KovaOCR") &&
                   RegText(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"KovaOCR") ==
                       L"<none>";
        },
        120000))
        << "program files or values left behind";
    auto requests = host_.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().path, "/action.ashx");
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, L"Software\\KovaOCR"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KovaOCR"));
    EXPECT_EQ(RegText(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"KovaOCR"), L"<none>");
    EXPECT_FALSE(FileExists(Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\KovaOCR文字识别.lnk"));
    EXPECT_FALSE(FileExists(Folder(CSIDL_COMMON_PROGRAMS) + L"\\KovaOCR文字识别\\KovaOCR文字识别.lnk"));
    EXPECT_TRUE(FileExists(configIni_)) << "the user's settings stay";

    // --- Removing the user's data on request takes only what the program
    // wrote there: what the user put in that folder stays.
    // This time into a folder the user typed, where the user keeps a file of
    // their own among the program's: the uninstaller takes only its own files.
    const std::wstring custom = L"C:\\KovaOCR Custom";
    ASSERT_EQ(RunAndWait(dir_ + L"\\base.exe", L"/S /NORUN /D=" + custom, 300000), 0u);
    ASSERT_TRUE(FileExists(custom + L"\\kovaOCR.exe"));
    ASSERT_TRUE(WriteFileBytes(custom + L"\\recognition\\notes.txt", "the user's notes"));
    ASSERT_TRUE(WriteFileBytes(userDir_ + L"\\run.log", "log"));
    ASSERT_TRUE(WriteFileBytes(userDir_ + L"\\mine.txt", "the user's"));
    ASSERT_TRUE(CreateDirectoryW((userDir_ + L"\\results").c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(WriteFileBytes(userDir_ + L"\\results\\scan.txt", "kept"));
    ASSERT_EQ(RunAndWait(custom + L"\\uninst.exe", L"/S /REMOVEDATA", 120000), 0u);
    EXPECT_TRUE(WaitFor([&] { return !FileExists(configIni_) && !FileExists(userDir_ + L"\\run.log"); }, 120000))
        << "the settings and the log stayed";
    EXPECT_EQ(ReadFileBytes(userDir_ + L"\\mine.txt"), "the user's");
    EXPECT_EQ(ReadFileBytes(userDir_ + L"\\results\\scan.txt"), "kept");
    EXPECT_FALSE(FileExists(custom + L"\\kovaOCR.exe"));
    EXPECT_FALSE(FileExists(custom + L"\\recognition\\QNYZY32.dll"));
    EXPECT_EQ(ReadFileBytes(custom + L"\\recognition\\notes.txt"), "the user's notes")
        << "the uninstaller removed a file it did not install";
}

}  // namespace
