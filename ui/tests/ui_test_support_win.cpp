#include "ui_test_support.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "app/app_settings.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "cloud_settings.h"
#include "compound_file_writer.h"
#include "local/local_recognizer_bridge.h"
#include "plugins.h"
#include "service_double.h"
#include "text_table_source.h"

using namespace testing_support;
using namespace toolkit;

namespace ui_test {

namespace {

// Read by the recorded shell at the moment of each call, so SetShellResult works after ResetWorld
// too; the next ResetWorld puts 42 back.
INT_PTR shellResult = 42;

// Values of the program's own tables for the keys the window uses.
const texttable::Records kTexts = {
    {"LicenseTitlePic", "图片文字识别"},
    {"LicenseTitleBankcard", "银行卡识别"},
    {"LicenseTitlePassport", "护照识别"},
    {"LicenseTitleIdcardFront", "添加身份证人像面"},
    {"LicenseTitleIdcardBack", "添加身份证国徽面"},
    {"AddPic2", "已添加"},
    {"AddFolderTitle", "选择要添加图片的文件夹"},
    {"AddFolderOk", "添加此文件夹"},
    {"OCRScan", "正在识别第 %d/%d 张：%s"},
    {"AddScreenCut", "正在识别截图…"},
    {"OutFolderName", "识别结果"},
    {"MergedFileName", "合并结果"},
    {"MergedPictureLabel", "【%s】"},
    {"SizeBytes", "%d 字节"},
    {"AddPic1", "已添加图片：%s"},
    {"AddPicM", "已添加 %d 张图片"},
    {"OCRNone", "未识别到文字。"},
    {"DefaultError", "服务出错"},
    {"CaptureCopied", "截图文字已复制"},
    {"CaptureNoText", "截图中没有文字"},
    {"CaptureFailed", "截图识别失败"},
};
const texttable::Records kMessages = {
    {"Title", "提示"},
    {"CannotBack", "正在识别，请等识别完成后再返回。"},
    {"NoIdcardFront", "请先添加身份证人像面。"},
    {"MergeBatchCannotDiff", "合并的结果不能对比。"},
    {"OCRNotResult", "这张图片没有识别结果。"},
    {"ImageSizeIsZero", "图片是空的。"},
    {"SavePathNotExist", "保存目录不存在。"},
    {"AIPError216201", "图片格式错误。"},
    {"RunNotStarted", "识别没有开始。"},
    {"SaveTextFailed", "无法写入：%s"},
    {"ReadTextFailed", "无法读取：%s"},
    {"EditNotSaved", "修改未保存：%s"},
    {"MergeStopped", "在“%s”处停止。"},
    {"BatchStopped", "已保存在：%s；停在“%s”。"},
    {"EditNeedsPicture", "PDF 的图片读不到：%s"},
    {"FolderPicturesAdded", "已从文件夹添加 %d 张图片。"},
    {"FolderPicturesLeftOut", "已从文件夹添加 %d 张图片，另有 %d 张超出每次最多 %d 张的上限，没有添加。"},
    {"FolderNoPictures", "文件夹中没有可识别的图片。"},
    {"FolderNotAllSearched", "只查看了 %d 层子文件夹。"},
    {"PasteNoPicture", "剪贴板中没有图片。"},
    {"PasteSaveFailed", "图片无法保存到 %s。"},
    {"ReadLocallyOffline", "无法连接识别服务，已使用本地识别。"},
    {"ReadLocallyNoAccount", "此版本没有配置识别服务的账号，无法使用高精度识别，已使用本地识别。"},
    {"DropNotPictures", "以下文件不是能识别的图片（只支持PNG、JPG、JPEG、BMP格式），没有添加：\n%s"},
    {"PdfPageLabel", "%s 第 %d 页（共 %d 页）"},
    {"PdfDamaged", "PDF 文件“%s”已损坏。"},
    {"PdfPageUnreadableCoding", "“%s”第 %d 页使用 %s 编码，已跳过。"},
};

// Returns void because gtest's ASSERT macros leave the function with a plain return. They end only
// this function, so the caller carries on after a failure.
void WriteTextTable(const std::wstring& file) {
    std::string text, message, error;
    ASSERT_TRUE(texttable::BuildStream(kTexts, KOVA_TEXT_TABLE_MASK, text, error)) << error;
    ASSERT_TRUE(texttable::BuildStream(kMessages, KOVA_TEXT_TABLE_MASK, message, error)) << error;
    std::string bytes = texttable::BuildCompoundFile({{"Text", text}, {"Message", message}}, error);
    ASSERT_TRUE(WriteFileBytes(file, bytes)) << error;
}

// Process-wide set-up, held in a static of ResetWorld so that it runs once, on the first reset.
// The table is written before its path is handed over, and GDI+ has to be running before WritePng
// or SaveShot is used.
struct Once {
    Once() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
        CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
        CPaintManagerUI::SetSkinPath(BinFolder() + L"\\skin\\");
        WriteTextTable(Profile().path(L"cn.dat"));
        SetTextTableFile(Profile().path(L"cn.dat"));
    }
    ULONG_PTR token = 0;
};

HHOOK moveHook = nullptr;
HWND moveWatched = nullptr;
int moves = 0;

// Sees messages sent to windows of the hooked thread. WM_WINDOWPOSCHANGED also arrives for pure
// size or stacking changes; those carry SWP_NOMOVE and are not counted.
LRESULT CALLBACK CountMoves(int code, WPARAM wParam, LPARAM lParam) {
    auto* m = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code >= 0 && m->hwnd == moveWatched && m->message == WM_WINDOWPOSCHANGED) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(m->lParam);
        if (!(pos->flags & SWP_NOMOVE)) ++moves;
    }
    return CallNextHookEx(moveHook, code, wParam, lParam);
}

// One waiting action, owned by the pending list until LookForDialog has run it or ResetWorld drops
// it. The flag is shared with the test, so it outlives this object.
struct PendingDialog {
    std::function<void(CSmallDialog&)> action;
    std::wstring className;
    std::shared_ptr<bool> done;
    UINT_PTR timer = 0;
};
std::vector<PendingDialog*> pending;

// Timer callback that polls for the dialog. The timers belong to no window, so a dialog's modal
// loop dispatches them as well, which lets the action run while the opening call is still blocked.
// An early return leaves the timer running for another try.
void CALLBACK LookForDialog(HWND, UINT, UINT_PTR id, DWORD) {
    for (size_t i = 0; i < pending.size(); ++i) {
        PendingDialog* p = pending[i];
        if (p->timer != id) continue;
        HWND dialog = FindWindowW(p->className.c_str(), nullptr);
        if (!dialog || !IsWindowVisible(dialog)) return;
        // The window's user data is read as the toolkit's base class first; the dynamic_cast then
        // accepts small dialogs only.
        auto* window = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
        auto* small = dynamic_cast<CSmallDialog*>(window);
        if (!small) return;
        // Timer and list entry go before the action runs: the action may pump messages, and a
        // second tick must not find the same entry. The loop index is not used again after the
        // erase.
        KillTimer(nullptr, id);
        pending.erase(pending.begin() + i);
        *p->done = true;
        p->action(*small);
        delete p;
        return;
    }
}

}  // namespace

TestProfile& Profile() {
    static TestProfile profile(L"ui-window");
    return profile;
}

std::vector<Shown>& Messages() {
    static std::vector<Shown> shown;
    return shown;
}

std::vector<ShellCall>& ShellCalls() {
    static std::vector<ShellCall> calls;
    return calls;
}

void SetShellResult(INT_PTR result) { shellResult = result; }

bool& QuitSeen() {
    static bool seen = false;
    return seen;
}

void ResetWorld() {
    static Once once;
    // Watchers whose dialog never came would otherwise fire during the next test.
    for (PendingDialog* p : pending) {
        KillTimer(nullptr, p->timer);
        delete p;
    }
    pending.clear();

    AppSettings settings;
    settings.filePath = Profile().path(L"config.ini");
    settings.savePath = Profile().path(L"out");
    settings.hotKey = 0;
    settings.remindMergeBatch = 0;
    // Without the old file, ReadIni gives an empty text for each key until the test's own actions
    // write it. The save folder is likewise emptied and made anew, so FolderEntries lists this
    // test's output only.
    DeleteFileW(settings.filePath.c_str());
    RemoveTree(settings.savePath);
    CreateDirectoryW(settings.savePath.c_str(), nullptr);
    Settings() = settings;

    AppEnvironment& env = Environment();
    env.installFolder = Profile().folder();  // no local recognizer there
    env.appId = "app";
    env.apiKey = "key";
    env.secretKey = "secret";

    EXPECT_TRUE(service_double::Running());
    service_double::Reset();
    // Back to the defaults first, so nothing an earlier test changed survives, then pointed at the
    // local double and its certificate file.
    CloudSettings() = CloudServiceSettings{};
    CloudSettings().host = service_double::Host();
    CloudSettings().caBundle = service_double::CaFile();
    CloudSettings().hostCredentials = {"", "key", "secret"};

    Messages().clear();
    // Records the message in place of a box that would wait for a click; each one gets the same
    // answer, 7, whatever its key or style.
    SetMessageSink([](const std::wstring& key, const std::wstring& text, unsigned style) {
        Messages().push_back({key, text, style});
        return 7;
    });
    ShellCalls().clear();
    shellResult = 42;
    MainWindowPlugins& plugins = Plugins();
    // Clears plug-ins set by an earlier test; the two below are filled in afterwards because this
    // assignment would wipe them.
    plugins = MainWindowPlugins{};
    plugins.localReader = [] { return std::make_unique<LocalRecognizerBridge>(); };  // as the program has it
    plugins.shellOpen = [](HWND, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, int show) {
        // A null argument is stored as empty text, since a std::wstring cannot be built from a
        // null pointer.
        ShellCalls().push_back({verb ? verb : L"", file ? file : L"", parameters ? parameters : L"", show});
        return shellResult;
    };
}

std::wstring WritePicture(const std::wstring& relative, const std::string& bytes) {
    std::wstring path = Profile().path(relative);
    EXPECT_TRUE(WriteFileBytes(path, bytes));
    return path;
}

// Needs a ResetWorld before it, which starts GDI+. The folder part of relative must exist already,
// as Save creates none.
std::wstring WritePng(const std::wstring& relative, int width, int height) {
    std::wstring path = Profile().path(relative);
    Gdiplus::Bitmap bitmap(width, height, PixelFormat24bppRGB);
    CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    EXPECT_EQ(bitmap.Save(path.c_str(), &png, nullptr), Gdiplus::Ok);
    return path;
}

std::wstring ReadIni(const wchar_t* key) {
    wchar_t value[512] = {};
    GetPrivateProfileStringW(L"General", key, L"", value, 512, Settings().filePath.c_str());
    return value;
}

// The names come in the order the file system gives them, so a test that compares whole lists has
// to sort them first.
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (wcscmp(entry.cFileName, L".") && wcscmp(entry.cFileName, L"..")) names.push_back(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

// Empties the queue, then asks done, then checks the time, so done is not asked between two
// messages of one batch. Without done, running out of time counts as success; with it, the result
// is one last check.
bool Pump(DWORD ms, const std::function<bool()>& done) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Swallowed and only noted, so closing the main window cannot end the test program's
            // loop.
            if (msg.message == WM_QUIT) {  // the test decides when to stop
                QuitSeen() = true;
                continue;
            }
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (done && done()) return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, or 32 ms.
        if (GetTickCount() - start >= ms) return done ? done() : true;
        // Wakes for new input or after 10 ms, so done is also polled when a change on another
        // thread posts no message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

Window::Window() {
    QuitSeen() = false;
    frame_ = new CMainFrame();
    hwnd_ = frame_->Create(nullptr, L"KovaOCR文字识别软件", WS_POPUPWINDOW, 0, 0, 0, 0, 0);
    if (!hwnd_) {
        // The object is gone with its failed window; no test can go on.
        fprintf(stderr, "the main window could not be created (is a display there?)\n");
        std::exit(1);
    }
    ShowWindow(hwnd_, SW_SHOW);
    Pump(150);
}

// The test may have closed the window itself, hence the check. Pump handles what the closing
// posted, and the loop after it removes a leftover WM_QUIT that would reach the next test.
Window::~Window() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Pump(50);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// Pages can use the same control name, so the current page wins over the search of the whole
// window.
CControlUI* Window::Control(const wchar_t* name) {
    if (CControlUI* c = frame_->FindOnPage(Page(), name)) return c;
    return frame_->Find(name);
}

bool Window::Click(const wchar_t* name) {
    CControlUI* c = Control(name);
    if (!c || !c->IsShown() || !c->IsEnabled()) return false;
    return c->Activate();
}

// The marker tells a missing control from one whose text is empty.
std::wstring Window::Text(const wchar_t* name) {
    CControlUI* c = Control(name);
    return c ? c->GetText() : L"<missing>";
}

bool Window::Visible(const wchar_t* name) {
    CControlUI* c = Control(name);
    return c && c->IsVisible();
}

bool Window::WaitIdle() { return Pump(60000, [this] { return !frame_->IsBusy(); }); }

void Window::SaveShot(const std::wstring& name) {
    // The picture is copied from the screen, so a window lying on top would appear in it.
    SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(400);  // let the page animation finish
    RECT rc;
    GetWindowRect(hwnd_, &rc);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // What the screen shows (the skin paints itself, not through WM_PRINT).
    BitBlt(memory, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
    // GDI+ must not be given a bitmap that is still selected into a device context.
    SelectObject(memory, old);
    std::wstring folder = BinFolder() + L"\\..\\..\\ui-shots";
    CreateDirectoryW(folder.c_str(), nullptr);
    {
        // The inner block ends the GDI+ picture before the bitmap it was made from is deleted.
        Gdiplus::Bitmap picture(bitmap, nullptr);
        CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        picture.Save((folder + L"\\" + name + L".png").c_str(), &png, nullptr);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Call this before the step that opens the dialog, since that step blocks until the dialog closes.
// The timer fires only from a message loop, so the entry is in the list before the first tick.
std::shared_ptr<bool> WhenDialogAppears(std::function<void(CSmallDialog&)> action, const wchar_t* className) {
    auto* p = new PendingDialog{std::move(action), className, std::make_shared<bool>(false), 0};
    p->timer = SetTimer(nullptr, 0, 60, LookForDialog);
    pending.push_back(p);
    return p->done;
}

// Builds the block the shell sends: a DROPFILES header, each path with its NUL, and one more NUL
// to end the list. For "a" and "bc" that is 1 + 2 + 3 = 6 characters. GHND zeroes the memory,
// which supplies the final NUL. By the shell's convention the block belongs to the receiver, so it
// is not freed here.
int Drop(HWND window, const std::vector<std::wstring>& files) {
    size_t chars = 1;
    for (const std::wstring& f : files) chars += f.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* list = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
    for (const std::wstring& f : files) {
        memcpy(list, f.c_str(), (f.size() + 1) * sizeof(wchar_t));
        list += f.size() + 1;
    }
    GlobalUnlock(memory);
    moves = 0;
    moveWatched = window;
    // Hooks this thread only, so the window must have been created on it. SendMessageW returns
    // once the drop is handled, shake included, and the count is then complete.
    moveHook = SetWindowsHookExW(WH_CALLWNDPROC, CountMoves, nullptr, GetCurrentThreadId());
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    UnhookWindowsHookEx(moveHook);
    moveHook = nullptr;
    return moves;
}

// The command is read after this function has returned, so it lives on the heap and passes to the
// receiver. Nothing happens until the test pumps messages.
void PostMenuCommand(HWND window, const wchar_t* item) {
    auto* command = reinterpret_cast<MenuCommand*>(new char[sizeof(MenuCommand)]());
    wcsncpy(command->szName, item, 255);
    PostMessageW(window, WM_MENU_COMMAND, reinterpret_cast<WPARAM>(command), 0);
}

}  // namespace ui_test
