// kovaOCR.exe as real processes: the switches, the single instance and the
// missing skin.
#include <windows.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "dialog_driver.h"
#include "main_window.h"
#include "test_support.h"

using namespace testing_support;
using namespace dialog_driver;

namespace {

std::wstring Program() { return BinFolder() + L"\\kovaOCR.exe"; }

// A started program; ended at the end of the test if it is still running.
// This process's token without administrator rights (the linked token of an
// elevated one); null when there is none.
HANDLE LimitedToken() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    TOKEN_LINKED_TOKEN linked = {};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size)) linked.LinkedToken = nullptr;
    CloseHandle(token);
    return linked.LinkedToken;
}

bool ProcessElevated(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    HANDLE token = nullptr;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    bool elevated = process && OpenProcessToken(process, TOKEN_QUERY, &token) &&
                    GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                    elevation.TokenIsElevated;
    if (token) CloseHandle(token);
    if (process) CloseHandle(process);
    return elevated;
}

class Started {
public:
    // With a token: the process runs with it (CreateProcessAsUser).
    // It runs in a job of its own, which counts every process it starts.
    explicit Started(const std::wstring& program, const std::wstring& arguments, HANDLE token = nullptr) {
        std::wstring command = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        if (token)
            CreateProcessAsUserW(token, nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                 nullptr, &si, &pi_);
        else
            CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                           &pi_);
        job_ = CreateJobObjectW(nullptr, nullptr);
        if (pi_.hProcess && job_ && !AssignProcessToJobObject(job_, pi_.hProcess)) {
            CloseHandle(job_);
            job_ = nullptr;
        }
        if (pi_.hThread) ResumeThread(pi_.hThread);
    }
    ~Started() {
        if (job_) CloseHandle(job_);
        if (pi_.hProcess) {
            if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
    }
    bool running() const { return pi_.hProcess != nullptr; }
    // True once its start-up is over and it waits for input.
    bool idle(DWORD ms = 30000) const { return WaitForInputIdle(pi_.hProcess, ms) == 0; }
    // Processes that ran in its job, itself included; -1 when it has no job.
    long processesInJob() const {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
        if (!job_ || !QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr))
            return -1;
        return long(info.TotalProcesses);
    }
    // Exit code, or -1 when it did not end in time.
    int wait(DWORD ms = 30000) {
        DWORD code = DWORD(-1);
        if (WaitForSingleObject(pi_.hProcess, ms) == WAIT_OBJECT_0) GetExitCodeProcess(pi_.hProcess, &code);
        return int(code);
    }

private:
    PROCESS_INFORMATION pi_ = {};
    HANDLE job_ = nullptr;
};

int CountMainWindows() {
    int count = 0;
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            if (wcscmp(cls, kMainWindowClass) == 0) ++*reinterpret_cast<int*>(lp);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// Closes every main window left and waits until none is there.
void CloseMainWindows() {
    for (int i = 0; i < 100 && CountMainWindows() > 0; ++i) {
        if (HWND w = FindWindowW(kMainWindowClass, nullptr)) PostMessageW(w, WM_CLOSE, 0, 0);
        Sleep(100);
    }
}

std::wstring CompressFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kovaOCR\\compress";
}

bool IsCentred(HWND w) {
    RECT work, r;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(w, &r);
    return std::abs((r.left + r.right) / 2 - (work.left + work.right) / 2) <= 1 &&
           std::abs((r.top + r.bottom) / 2 - (work.top + work.bottom) / 2) <= 1;
}

// The program's own settings: closing the main window ends the program
// instead of hiding it in the tray.
void CloseEndsTheProgram() {
    wchar_t appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
    std::wstring folder = std::wstring(appData) + L"\\KovaOCR";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring ini = folder + L"\\config.ini";
    WritePrivateProfileStringW(L"General", L"HideWhenClose", L"0", ini.c_str());
    WritePrivateProfileStringW(L"General", L"RemindWhenClose", L"0", ini.c_str());
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseEndsTheProgram();
        CloseMainWindows();
        ASSERT_EQ(CountMainWindows(), 0) << "a kovaOCR window from elsewhere is open";
    }
    void TearDown() override { CloseMainWindows(); }
};

}  // namespace

TEST_F(StartupTest, NormalStartShowsTheMainWindowAndEndsWithZero) {
    Started app(Program(), L"");
    ASSERT_TRUE(app.running());
    HWND main = WaitForWindow(kMainWindowClass, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), kMainWindowTitle);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
    EXPECT_TRUE(GetWindowLongW(main, GWL_STYLE) & WS_POPUP);
    EXPECT_TRUE(IsCentred(main));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait(), 0);
}

TEST_F(StartupTest, SecondStartOnlyShowsTheFirstWindow) {
    // A shrunk picture of the running instance; only that instance's exit removes it.
    CreateDirectoryW(CompressFolder().substr(0, CompressFolder().rfind(L'\\')).c_str(), nullptr);
    CreateDirectoryW(CompressFolder().c_str(), nullptr);
    std::wstring shrunk = CompressFolder() + L"\\picture.jpg";
    ASSERT_TRUE(WriteFileBytes(shrunk, "jpeg"));

    Started first(Program(), L"/autorun");
    HWND main = WaitForWindow(kMainWindowClass, nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(first.idle());
    EXPECT_FALSE(IsWindowVisible(main)) << "/autorun creates the window hidden";
    EXPECT_TRUE(IsCentred(main));

    Started second(Program(), L"");
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(CountMainWindows(), 1);
    EXPECT_TRUE(IsWindowVisible(main)) << "the second start shows the first window";

    // A minimised window is shown but stays minimised.
    ShowWindow(main, SW_MINIMIZE);
    Started third(Program(), L"/autorun");
    EXPECT_EQ(third.wait(), 0);
    EXPECT_EQ(CountMainWindows(), 1);
    EXPECT_TRUE(IsIconic(main));
    EXPECT_EQ(first.wait(0), -1) << "the first instance must still run";
    EXPECT_TRUE(FileExists(shrunk)) << "a second start must leave the running instance's pictures alone";

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.wait(), 0);
    EXPECT_FALSE(FileExists(CompressFolder())) << "the compress folder is removed at exit";
}

TEST_F(StartupTest, InstallStartsANormalInstanceAndEnds) {
    // As an installer run without administrator rights starts it.
    HANDLE limited = LimitedToken();
    ASSERT_TRUE(limited) << "no token without administrator rights to run the installer's step with";
    for (const wchar_t* args : {L"/install", L"/autorun /install"}) {
        SCOPED_TRACE(args);
        Started installer(Program(), args, limited);
        EXPECT_EQ(installer.wait(), 0);
        HWND main = WaitForWindow(kMainWindowClass, nullptr);
        ASSERT_NE(main, nullptr) << "no instance was started";
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; })) << "the started instance gets no switches";
        CloseMainWindows();
    }
    CloseHandle(limited);
}

TEST_F(StartupTest, ElevatedInstallNeverStartsAnElevatedInstance) {
    // This test runs with administrator rights, as an installer does. The
    // program comes up as the desktop user, or not at all (the user starts
    // it): never with the installer's rights.
    Started installer(Program(), L"/install");
    EXPECT_EQ(installer.wait(), 0);
    HWND main = WaitForWindow(kMainWindowClass, nullptr, 5000);
    if (main) {
        DWORD pid = 0;
        GetWindowThreadProcessId(main, &pid);
        EXPECT_FALSE(ProcessElevated(pid)) << "the program runs with the installer's administrator rights";
    }
    CloseMainWindows();
}

TEST_F(StartupTest, UninstallNeverStartsAnInstance) {
    for (const wchar_t* args : {L"/uninstall", L"/uninstall /install", L"x/uninstall/install /autorun"}) {
        SCOPED_TRACE(args);
        Started run(Program(), args);
        EXPECT_EQ(run.wait(), 0);
        // It started nothing: no other instance, no elevated or limited copy.
        EXPECT_EQ(run.processesInJob(), 1);
        EXPECT_EQ(CountMainWindows(), 0);
    }
}

TEST_F(StartupTest, MissingSkinShowsTheMessageAndCreatesNoWindow) {
    // The same program built without the skin resource.
    Started app(ProgramFolder() + L"\\kovaOCR_noskin.exe", L"");
    HWND box = WaitForWindow(L"#32770", L"严重错误");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MessageBoxText(box), L"软件皮肤资源丢失，无法运行，请重新安装！");
    EXPECT_EQ(CountMainWindows(), 0);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(app.wait(), 0);
    EXPECT_EQ(CountMainWindows(), 0);
}

TEST_F(StartupTest, HotkeyOpensTheCaptureOverlayOfTheRunningProgram) {
    Started app(Program(), L"");
    HWND main = WaitForWindow(kMainWindowClass, nullptr);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
    PostMessageW(main, WM_HOTKEY, 1, 0);
    HWND overlay = WaitForWindow(L"ScreenCuttingWnd", nullptr);
    ASSERT_NE(overlay, nullptr) << "no capture overlay";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) == FALSE; })) << "the main window steps aside";
    // Esc cancels: the overlay goes and the main window comes back.
    PostMessageW(overlay, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsWindow(overlay) == FALSE; }));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.wait(), 0);
}
