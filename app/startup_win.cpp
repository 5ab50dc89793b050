/*
 * Carries the program from its fault handlers to the end of the message loop. RunKovaOcr picks one
 * of three actions from the command line: uninstall sends a report, install starts the program for
 * the user, and a normal start shows a running instance or builds its own window. The shared
 * environment must be filled first, because the report settings and the log path are taken from
 * it. The toolkit gets the skin before the main window is created, and COM is released last.
 */
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "app_settings.h"
#include "app_settings_store.h"
#include "command_line.h"
#include "diagnostics.h"
#include "main_window.h"
#include "report_client.h"
#include "startup.h"
#include "file_tree.h"
#include "ui_platform.h"

namespace {

// Raised for a C++ failure nothing caught, so that it reaches the crash
// filter with a dump like any other crash.
constexpr DWORD kUnhandledCppFailure = 0xE0C0DE01;

// The release runtime passes a null expression, hence the check. Throwing leaves the failing
// runtime call instead of returning into it; the thrown value is an int, so handlers for
// std::exception do not catch it.
void InvalidParameter(const wchar_t* expression, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
    DebugTrace(L"Invalid Parameter Expression:%ls\n", expression ? expression : L"");
    throw 1;
}

void InstallFaultHandlers() {
    _set_invalid_parameter_handler(InvalidParameter);
    std::set_new_handler([] { throw std::bad_alloc(); });
    // A terminate handler must not return, so abort follows in case RaiseException ever does.
    std::set_terminate([] {
        RaiseException(kUnhandledCppFailure, EXCEPTION_NONCONTINUABLE, 0, nullptr);
        std::abort();
    });
    InstallCrashFilter();
}

// Copies from the environment, so BuildAppEnvironment and ReadOemSettings must have run; both
// callers see to that.
void ConfigureReports() {
    AppEnvironment& env = Environment();
    ReportClientSettings settings;
    settings.host = env.reportHost;
    settings.https = env.reportHttps;
    wchar_t osName[64] = {};
    if (OsName(osName, 64)) settings.osName = osName;
    settings.channelCode = env.partnerId;
    settings.version = ReadInstalledVersion();
    settings.osBits = OsBitness();
    settings.aesKey = env.reportAesKey;
    ConfigureReportClient(settings);
}

void Uninstall() {
    BuildAppEnvironment();
    // With an empty folder the path would become "\run.log", in the root of the current drive.
    if (!Environment().userDataFolder.empty())
        SetLogFilePath((Environment().userDataFolder + L"\\run.log").c_str());
    ReadOemSettings();
    ConfigureReports();
    SendUninstallReport();
}

// A failed query also answers true, which sends Install down the route that lowers the rights.
bool RunsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;  // unknown: assume the worst
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return !known || elevation.TokenIsElevated != 0;
}

void Install() {
    std::wstring program = ProgramFilePath();
    // The installer runs elevated and the program it starts must not: as the
    // desktop user, else with this user's limited token; when neither can be
    // had, nothing is started and the user starts the program.
    if (RunsElevated()) {
        if (!RunAsDesktopUser(program.c_str()) && !RunWithLimitedToken(program.c_str()))
            DebugTrace(L"Not started after the installation: the desktop user's rights could not be had\n");
        // Returns even when both attempts failed, so that ShellExecuteW below never passes
        // elevated rights on.
        return;
    }
    ShellExecuteW(nullptr, L"open", program.c_str(), nullptr, nullptr, SW_SHOW);
}

// Shrunk pictures live here while the program runs (see the image preparation).
void RemoveCompressFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    // GetTempPathW ends its path with a backslash, so the folder name follows directly.
    if (GetTempPathW(MAX_PATH, temp)) RemoveFolderTree(std::wstring(temp) + L"kovaOCR\\compress");
}

void CenterOnScreen(HWND window) {
    RECT work, self;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window, &self);
    int w = self.right - self.left, h = self.bottom - self.top;
    // Half of the free space goes before the window: a 420 by 160 window in a work area of 1920 by
    // 1040 at 0,0 lands at 750,440. Adding work.left and work.top keeps it clear of a taskbar on
    // the left or top.
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetProgramIcon(HINSTANCE instance, HWND window) {
    // LR_SHARED leaves the icons to the system, so they must not be destroyed here.
    auto load = [instance](int metric) {
        int size = GetSystemMetrics(metric);
        return reinterpret_cast<LPARAM>(
            LoadImageW(instance, MAKEINTRESOURCEW(kMainIconResource), IMAGE_ICON, size, size, LR_SHARED));
    };
    SendMessageW(window, WM_SETICON, ICON_BIG, load(SM_CXICON));
    SendMessageW(window, WM_SETICON, ICON_SMALL, load(SM_CXSMICON));
}

void NormalStart(HINSTANCE instance, const wchar_t* commandLine) {
    // Checked before anything is loaded, so a second start only brings the first window forward,
    // even if that one was hidden by its autorun switch.
    if (HWND existing = FindWindowW(kMainWindowClass, nullptr)) {
        ShowWindow(existing, SW_SHOW);
        SetForegroundWindow(existing);
        return;
    }
    BuildAppEnvironment();
    ReadOemSettings();
    LoadAppSettings();
    ConfigureReports();
    SetLogFilePath((Environment().userDataFolder + L"\\run.log").c_str());

    const void* skin = nullptr;
    DWORD skinSize = 0;
    if (!FindSkinResource(instance, skin, skinSize)) {
        MessageBoxW(nullptr, L"软件皮肤资源丢失，无法运行，请重新安装！", L"严重错误", MB_ICONERROR);
        return;
    }
    ConfigureToolkit(instance, skin, skinSize);

    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    // A GDI+ failure does not stop the start; the zero token only marks that there is nothing to
    // shut down.
    if (Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr) != Gdiplus::Ok) gdiplusToken = 0;

    bool hidden = HasAutorunSwitch(commandLine);
    if (HWND main = CreateMainWindow(instance)) {
        CenterOnScreen(main);
        // With the autorun switch the window exists but stays hidden, and the message loop runs
        // all the same.
        if (!hidden) ShowWindow(main, SW_SHOWDEFAULT);
        SetProgramIcon(instance, main);
        RunUiMessageLoop();
    }

    if (gdiplusToken) Gdiplus::GdiplusShutdown(gdiplusToken);
    RemoveCompressFolder();
}

}  // namespace

int RunKovaOcr(HINSTANCE instance, const wchar_t* commandLine) {
    // Comes first so that failures in the set-up below already reach the handlers.
    InstallFaultHandlers();
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);

    std::wstring_view line = commandLine ? commandLine : L"";
    switch (ChooseStartAction(line)) {
    case StartAction::Uninstall: Uninstall(); break;
    case StartAction::Install: Install(); break;
    case StartAction::Normal: NormalStart(instance, commandLine ? commandLine : L""); break;
    }

    // Each successful CoInitializeEx needs its own CoUninitialize, also when it returned S_FALSE;
    // a failed one must not be paired.
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}
