// kovaOCR.exe as shipped, driven from outside the way a user drives it: its
// own process with screen capture, scanner, update service and proof-reading
// plugged in, an install folder and settings of its own, mouse clicks on the
// controls, the system's open dialog, and the recognised text read back from
// the clipboard.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/main_window.h"
#include "gdiplus_session.h"
#include "http_double.h"
#include "main_frame.h"
#include "navigation.h"
#include "test_pictures.h"
#include "test_support.h"

using namespace testing_support;
using namespace toolkit;

namespace {

// Time a page needs to slide in; a click before that goes to no control.
constexpr DWORD kPageSettleMs = 1500;

bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(50))
        if (done()) return true;
    return done();
}

// Runs this thread's messages for ms milliseconds (the layout probe's window
// lives on it); a quit message of the probe's window is dropped.
void Pump(DWORD ms) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// ---- where the program puts its controls ----

// Client rectangles of the controls the test presses, by name, in the states
// the test meets them.
struct Layout {
    std::map<std::wstring, RECT> home, intake, pictureAdded, result, menu;
    RECT client{};
};

void Record(CPaintManagerUI& pm, CControlUI* root, std::initializer_list<const wchar_t*> names,
            std::map<std::wstring, RECT>& out) {
    for (const wchar_t* name : names) {
        CControlUI* c = root ? pm.FindSubControlByName(root, name) : pm.FindControl(name);
        if (!c) c = pm.FindControl(name);
        ASSERT_TRUE(c && c->IsVisible()) << "no visible control " << testing::PrintToString(std::wstring(name));
        RECT r = c->GetPos();
        ASSERT_TRUE(r.right > r.left && r.bottom > r.top) << "control without room";
        out[name] = r;
    }
}

// The program's main window built in this process from the same skin folder
// and put into each state: the same layout code gives the same positions.
Layout ProbeLayout(const std::wstring& picture, const std::wstring& settingsFile) {
    Layout layout;
    Settings() = AppSettings{};
    Settings().filePath = settingsFile;
    Settings().hotKey = 0;
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CPaintManagerUI::SetSkinPath(BinFolder() + L"\\skin\\");
    auto* frame = new CMainFrame();
    HWND window = frame->Create(nullptr, kMainWindowTitle, WS_POPUPWINDOW, 0, 0, 0, 0, 0);
    if (!window) {
        ADD_FAILURE() << "the main window could not be built for the layout";
        return layout;
    }
    ShowWindow(window, SW_SHOW);
    Pump(200);
    GetClientRect(window, &layout.client);
    CPaintManagerUI& pm = frame->PaintManager();
    auto page = [&](int n) {
        auto* tab = static_cast<CTabLayoutUI*>(frame->Find(L"tabMain")->GetInterface(L"TabLayout"));
        return tab->GetItemAt(n);
    };
    Record(pm, page(HomePage), {L"Pic-OCR", L"Screenshot-OCR", L"ScannerPage", L"btnMenu"}, layout.home);

    frame->mode = PicOcr;
    frame->SetUpIntakePage();
    frame->ShowPage(IntakePage);
    Pump(300);
    Record(pm, page(IntakePage), {L"buttonAddPic", L"Back"}, layout.intake);
    frame->AddImage(picture);
    frame->RefreshIntakePage();
    Pump(300);
    Record(pm, page(IntakePage), {L"buttonOCR"}, layout.pictureAdded);

    frame->ShowPage(ResultPage);
    Pump(300);
    Record(pm, page(ResultPage), {L"CopyText", L"DiffText", L"BackResultOK"}, layout.result);

    POINT at{0, 0};
    frame->ShowMenu(L"main_menu.xml", &at);
    Pump(300);
    if (CMenuWnd* menu = frame->MenuWindow()) {
        Record(menu->PaintManager(), nullptr, {L"menuUpdate"}, layout.menu);
        CMenuWnd::DestroyMenu(menu);
    } else {
        ADD_FAILURE() << "the main menu did not open";
    }
    frame->jobPaths.clear();
    DestroyWindow(window);
    Pump(100);
    return layout;
}

// ---- the program as another process ----

std::vector<HWND> WindowsOf(DWORD process, const wchar_t* className) {
    struct Search {
        DWORD process;
        const wchar_t* className;
        std::vector<HWND> found;
    } search{process, className, {}};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            wchar_t cls[128] = {};
            GetClassNameW(w, cls, 128);
            if (owner == s->process && IsWindowVisible(w) && wcscmp(cls, s->className) == 0) s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindowOf(DWORD process, const wchar_t* className, DWORD ms = 20000) {
    HWND found = nullptr;
    WaitFor([&] {
        std::vector<HWND> windows = WindowsOf(process, className);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
    }, ms);
    return found;
}

bool RecognizerRunning() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool running = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
        running = _wcsicmp(entry.szExeFile, L"QNYZY32.dll") == 0;
    CloseHandle(snapshot);
    return running;
}

// A mouse click in the middle of a control, as the system delivers it.
void Click(HWND window, const RECT& r) {
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(window, WM_MOUSEMOVE, 0, at);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Clicks until what the click opens is there: a click that lands while a
// page is still sliding in goes to no control. Gives up after four tries.
HWND ClickForWindow(HWND window, const RECT& r, const std::function<HWND()>& opened) {
    HWND found = nullptr;
    for (int attempt = 0; attempt < 4 && !found; ++attempt) {
        Click(window, r);
        WaitFor([&] { return (found = opened()) != nullptr; }, 8000);
    }
    return found;
}

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void EmptyTheClipboard() {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    CloseClipboard();
}

// The screen as a picture in the folder ui-shots beside the build folder, for
// a failure that only a look at the program explains.
void SaveScreen(const std::wstring& name) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    std::wstring folder = BinFolder() + L"\\..\\..\\ui-shots";
    CreateDirectoryW(folder.c_str(), nullptr);
    {
        Gdiplus::Bitmap picture(bitmap, nullptr);
        CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        picture.Save((folder + L"\\" + name + L".png").c_str(), &png, nullptr);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Hard links where the file system has them, copies otherwise.
bool CopyTree(const std::wstring& from, const std::wstring& to) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring source = from + L"\\" + name, target = to + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok &= CopyTree(source, target);
        else
            ok &= CreateHardLinkW(target.c_str(), source.c_str(), nullptr) || CopyFileW(source.c_str(), target.c_str(), FALSE);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return ok;
}

std::wstring AppDataSettingsFile() {
    wchar_t appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
    CreateDirectoryW((std::wstring(appData) + L"\\KovaOCR").c_str(), nullptr);
    return std::wstring(appData) + L"\\KovaOCR\\config.ini";
}

std::wstring ScanFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kovaOCR\\Scanner";
}

bool FolderHasFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    do any |= !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (!any && FindNextFileW(find, &entry));
    FindClose(find);
    return any;
}

class ShippedProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "another kovaOCR window is open";
        ASSERT_TRUE(update.listening());
        // The user's settings file of this Wine prefix, put back afterwards.
        settingsFile = AppDataSettingsFile();
        hadSettings = FileExists(settingsFile);
        if (hadSettings) savedSettings = ReadFileBytes(settingsFile);
    }

    void TearDown() override {
        if (process.hProcess) {
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, 5000);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        if (hadSettings) WriteFileBytes(settingsFile, savedSettings);
        else DeleteFileW(settingsFile.c_str());
        RemoveTree(ScanFolder());
    }

    // The install folder as the installer lays it out, with the tests' data
    // source manager as the program's own and hosts of this test in oem.ini.
    void Install() {
        ASSERT_TRUE(CopyTree(BinFolder(), installFolder)) << "copying the program";
        ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\twain-dsm\\TWAINDSM.dll").c_str(),
                              (installFolder + L"\\TWAINDSM.dll").c_str(), FALSE));
        std::wstring oem = installFolder + L"\\oem.ini";
        WritePrivateProfileStringW(L"Service", L"UpdateHost", update.host().c_str(), oem.c_str());
        WritePrivateProfileStringW(L"Service", L"UpdateHttps", L"0", oem.c_str());
        WritePrivateProfileStringW(L"Service", L"CloudHost", L"127.0.0.1:1", oem.c_str());  // nothing listens
        WritePrivateProfileStringW(L"Service", L"ReportHost", L"", oem.c_str());

        DeleteFileW(settingsFile.c_str());
        const std::pair<const wchar_t*, std::wstring> settings[] = {
            {L"UseHighQuality", L"0"},       {L"HideWhenClose", L"0"},    {L"RemindWhenClose", L"0"},
            {L"RemindWhenCopy", L"0"},       {L"RemindMergeBatch", L"0"}, {L"CanUpdate", L"0"},
            {L"HotKey", L"0"},               {L"SavePath", profile.path(L"out")}};
        for (const auto& [key, value] : settings)
            WritePrivateProfileStringW(L"General", key, value.c_str(), settingsFile.c_str());
    }

    void Start() {
        // The virtual scanner delivers one page once it is picked.
        SetEnvironmentVariableW(L"KOVA_TWAIN_SOURCES", L"Flatbed One");
        SetEnvironmentVariableW(L"KOVA_TWAIN_PAGES", L"1");
        SetEnvironmentVariableW(L"KOVA_TWAIN_SELECT", L"0");
        std::wstring command = L"\"" + installFolder + L"\\kovaOCR.exe\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   installFolder.c_str(), &si, &process));
        main = WaitForWindowOf(process.dwProcessId, kMainWindowClass);
        ASSERT_NE(main, nullptr) << "no main window";
        Sleep(kPageSettleMs);
    }

    // Closes the program's small dialogs (message boxes) as they come, for ms.
    int DismissDialogs(DWORD ms) {
        int closed = 0;
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(100)) {
            for (HWND d : WindowsOf(process.dwProcessId, L"KovaOCRDialogClass")) {
                PostMessageW(d, WM_CLOSE, 0, 0);
                ++closed;
            }
        }
        return closed;
    }

    TestProfile profile{L"shipped-program"};
    std::wstring installFolder = profile.path(L"KovaOCR");
    HttpDouble update;
    std::wstring settingsFile;
    bool hadSettings = false;
    std::string savedSettings;
    PROCESS_INFORMATION process{};
    HWND main = nullptr;
};

}  // namespace

TEST_F(ShippedProgramTest, RecognisesAPictureAndReachesEveryPlugIn) {
    std::wstring picture = profile.path(L"hello.bmp");
    ASSERT_TRUE(DrawTextPicture(picture, L"HELLO 2026"));
    Layout layout = ProbeLayout(picture, profile.path(L"probe.ini"));
    ASSERT_FALSE(HasFailure()) << "the layout probe failed";
    ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "the layout probe's window is still there";
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(Start());
    RECT client;
    GetClientRect(main, &client);
    ASSERT_TRUE(EqualRect(&client, &layout.client)) << "the program's window differs from the probe's";
    const DWORD pid = process.dwProcessId;

    // Screen capture: the overlay covers the screen; Escape ends it.
    Click(main, layout.home.at(L"Screenshot-OCR"));
    HWND overlay = WaitForWindowOf(pid, L"ScreenCuttingWnd", 5000);
    ASSERT_NE(overlay, nullptr) << "the capture overlay did not open";
    PostMessageW(overlay, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(overlay); }, 5000));

    // Update service: the main menu's manual check asks the update host for
    // the version file; an older version there is "no update".
    update.Script({{200, "version=0.0.1"}});
    Click(main, layout.home.at(L"btnMenu"));
    HWND menu = WaitForWindowOf(pid, L"KovaToolkitMenu", 5000);
    ASSERT_NE(menu, nullptr) << "the main menu did not open";
    Click(menu, layout.menu.at(L"menuUpdate"));
    EXPECT_TRUE(WaitFor([&] { return !update.Requests().empty(); }, 10000)) << "no update check reached the host";
    ASSERT_FALSE(update.Requests().empty());
    EXPECT_EQ(update.Requests()[0].path, "/windows/newversion.htm");
    HWND answer = WaitForWindowOf(pid, L"KovaOCRDialogClass", 10000);
    ASSERT_NE(answer, nullptr) << "the update check said nothing";
    PostMessageW(answer, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return WindowsOf(pid, L"KovaOCRDialogClass").empty(); }, 5000));

    // A picture through the open dialog, recognised by the local recognizer.
    Click(main, layout.home.at(L"Pic-OCR"));
    Sleep(kPageSettleMs);
    HWND open = ClickForWindow(main, layout.intake.at(L"buttonAddPic"), [&] {
        std::vector<HWND> dialogs = WindowsOf(pid, L"#32770");
        return dialogs.empty() ? nullptr : dialogs.front();
    });
    ASSERT_NE(open, nullptr) << "the open dialog did not appear";
    HWND name = GetDlgItem(open, 0x47c);
    if (!name) name = GetDlgItem(open, 0x480);
    SetWindowTextW(name, picture.c_str());
    if (HWND inner = FindWindowExW(name, nullptr, L"Edit", nullptr)) SetWindowTextW(inner, picture.c_str());
    PostMessageW(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(open); }, 10000));
    Sleep(300);

    EmptyTheClipboard();
    bool recognizerSeen = false;
    Click(main, layout.pictureAdded.at(L"buttonOCR"));
    // The run ends when the recognizer has come and gone.
    WaitFor([&] { return (recognizerSeen |= RecognizerRunning()) && !RecognizerRunning(); }, 60000);
    EXPECT_TRUE(recognizerSeen) << "the local recognizer never ran";
    std::wstring text;
    for (int attempt = 0; attempt < 10 && text.empty(); ++attempt) {
        Sleep(kPageSettleMs);  // the result page slides in
        Click(main, layout.result.at(L"CopyText"));
        WaitFor([&] { return !(text = ClipboardText()).empty(); }, 1000);
    }
    EXPECT_NE(text.find(L"HELLO"), std::wstring::npos) << "copied: " << testing::PrintToString(text);
    if (!WindowsOf(pid, L"KovaOCRDialogClass").empty()) {
        SaveScreen(L"shipped-program-run-message");
        ADD_FAILURE() << "the run ended with a message (see ui-shots/shipped-program-run-message.png)";
        DismissDialogs(1000);
    }

    // Proof-reading: the picture beside its text, maximised, until closed.
    Click(main, layout.result.at(L"DiffText"));
    HWND proofread = WaitForWindowOf(pid, L"KovaOCRDialogClass", 10000);
    ASSERT_NE(proofread, nullptr) << "the proof-read dialog did not open";
    Sleep(1000);
    EXPECT_TRUE(IsWindow(proofread)) << "the proof-read dialog closed by itself";
    EXPECT_TRUE(GetWindowLongW(proofread, GWL_STYLE) & WS_THICKFRAME) << "a message box, not the proof-read dialog";
    PostMessageW(proofread, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(proofread); }, 5000));

    // Scanner: back home (results, then the picture page), the scan command
    // picks the virtual scanner, whose page lands in the scan folder and goes
    // to recognition.
    RemoveTree(ScanFolder());
    Click(main, layout.result.at(L"BackResultOK"));
    Sleep(kPageSettleMs);
    Click(main, layout.intake.at(L"Back"));
    Sleep(kPageSettleMs);
    Click(main, layout.home.at(L"ScannerPage"));
    if (!WaitFor([&] { return FolderHasFiles(ScanFolder()); }, 15000)) {
        SaveScreen(L"shipped-program-scan");
        ADD_FAILURE() << "no scanned page arrived (see ui-shots/shipped-program-scan.png)";
    }

    // The scanned grey page has no text and the cloud cannot be reached:
    // whatever that says is closed, then the program ends normally.
    WaitFor([&] { return !RecognizerRunning(); }, 30000);
    DismissDialogs(3000);
    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD code = DWORD(-1);
    for (int round = 0; round < 10 && WaitForSingleObject(process.hProcess, 1000) == WAIT_TIMEOUT; ++round)
        DismissDialogs(100);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_OBJECT_0) << "the program did not end";
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
}
