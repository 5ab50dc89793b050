// The main window and the clipboard as the user sees it: a capture's text
// copied with a notice beside the tray, and pictures pasted with Ctrl+V or
// the tray menu, each clipboard kind ending as a list row or a run.
#include <objidl.h>
#include <gdiplus.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "app/text_table.h"
#include "navigation.h"
#include "plugins.h"
#include "service_double.h"
#include "tray_notice.h"
#include "ui_test_support.h"

using namespace ui_test;
using testing_support::RemoveTree;

namespace {

const std::string kNotAPicture = "\xFF\xFE\x01";  // the double answers error 216201
// A successful answer with no words in it, so the run ends with neither text nor an error.
const char kNoWords[] = R"([{"path": "/rest/2.0/ocr/v1/general_basic", "times": 2,
                            "json": {"log_id": 1, "words_result_num": 0, "words_result": []}}])";

// Replaces the clipboard's contents; put places the formats.
void FillClipboard(const std::function<void()>& put) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    put();
    CloseClipboard();
}

// Clipboard data has to be in movable global memory. The handle is not freed here: once
// SetClipboardData has taken it, it belongs to the system.
HGLOBAL GlobalCopy(const void* bytes, size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    return memory;
}

void PutText(const std::wstring& text) {
    FillClipboard([&] { SetClipboardData(CF_UNICODETEXT, GlobalCopy(text.c_str(), (text.size() + 1) * 2)); });
}

// Failures come back as texts in brackets, so that a comparison shows what went wrong instead of
// an empty string.
std::wstring ClipboardText() {
    if (!OpenClipboard(nullptr)) return L"(clipboard not opened)";
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    // The text is copied while the clipboard is open, because the handle stays the clipboard's own
    // and may go once it is closed.
    std::wstring text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"(no text)";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    return text;
}

std::wstring NoticeText() {
    HWND notice = TrayNoticeWindow();
    if (!notice) return L"";
    wchar_t text[256] = {};
    GetWindowTextW(notice, text, 256);
    return text;
}

// Destroys the notice at once instead of waiting for its fade, so that it cannot be taken for the
// next capture's. DestroyWindow works just on the thread that made the window.
void CloseNotice() {
    if (HWND notice = TrayNoticeWindow()) DestroyWindow(notice);
}

// The test picture: 120x40, left half red, right half blue.
constexpr int kWidth = 120, kHeight = 40;
COLORREF PixelColor(int x) { return x < kWidth / 2 ? RGB(255, 0, 0) : RGB(0, 0, 255); }

// A packed DIB of the test picture: 24 bits bottom-up, or a version 5 header
// with 32 bits and an alpha mask but every alpha zero (a "transparent"
// screenshot as some programs copy it).
std::string PackedDib(bool version5) {
    const int bits = version5 ? 32 : 24;
    // Rows are padded to a multiple of 4 bytes. A width of 120 gives 360 at 24 bits and 480 at 32,
    // so the padding is zero here.
    const int stride = (kWidth * bits / 8 + 3) / 4 * 4;
    // One structure serves both kinds, since a version 5 header begins like a BITMAPINFOHEADER. At
    // 24 bits the copy below takes those first 40 bytes and leaves the masks out.
    BITMAPV5HEADER h = {};
    h.bV5Size = version5 ? sizeof(BITMAPV5HEADER) : sizeof(BITMAPINFOHEADER);
    h.bV5Width = kWidth;
    h.bV5Height = kHeight;
    h.bV5Planes = 1;
    h.bV5BitCount = WORD(bits);
    h.bV5Compression = version5 ? BI_BITFIELDS : BI_RGB;
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
    h.bV5AlphaMask = 0xFF000000;
    std::string dib(reinterpret_cast<const char*>(&h), h.bV5Size);
    std::string pixels(size_t(stride) * kHeight, '\0');
    // The rows are alike, so bottom-up needs no reversal. Bytes are stored blue, green, red; at 32
    // bits the fourth stays 0 from the filling above, which is the zero alpha.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            char* p = &pixels[size_t(y) * stride + size_t(x) * (bits / 8)];
            COLORREF c = PixelColor(x);
            p[0] = char(GetBValue(c));
            p[1] = char(GetGValue(c));
            p[2] = char(GetRValue(c));
        }
    return dib + pixels;
}

// Draws the test picture and encodes it as PNG in memory. GDI+ must be running already.
std::string PngBytes() {
    Gdiplus::Bitmap bitmap(kWidth, kHeight, PixelFormat24bppRGB);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            COLORREF c = PixelColor(x);
            bitmap.SetPixel(x, y, Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    IStream* stream = nullptr;
    // TRUE makes the stream free its memory on the last Release, so the bytes are copied out
    // before that.
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    EXPECT_EQ(bitmap.Save(stream, &png, nullptr), Gdiplus::Ok);
    HGLOBAL memory = nullptr;
    GetHGlobalFromStream(stream, &memory);
    STATSTG stat = {};
    stream->Stat(&stat, STATFLAG_NONAME);
    // The length comes from the stream because the memory block may be larger than what was
    // written.
    std::string bytes(static_cast<const char*>(GlobalLock(memory)), size_t(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
    stream->Release();
    return bytes;
}

HBITMAP ScreenBitmap() {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen and not from dc: a new memory context holds a one-pixel monochrome
    // bitmap, and a bitmap compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int half = 0; half < 2; ++half) {
        RECT rc = {half * kWidth / 2, 0, (half + 1) * kWidth / 2, kHeight};
        HBRUSH brush = CreateSolidBrush(PixelColor(rc.left));
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
    }
    // Selected out of the context first, since a bitmap should not be handed on while a context
    // still holds it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// CF_HDROP with these paths, into an open clipboard.
void PlaceFiles(const std::vector<std::wstring>& files) {
    // Each path ends with a zero and the list with one more: a and b become a, 0, b, 0, 0.
    std::wstring list;
    for (const std::wstring& f : files) list += f + L'\0';
    list += L'\0';
    std::string bytes(sizeof(DROPFILES), '\0');
    auto* header = reinterpret_cast<DROPFILES*>(bytes.data());
    // The distance from the start of the block to the list, which follows the header directly.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    bytes.append(reinterpret_cast<const char*>(list.data()), list.size() * 2);
    SetClipboardData(CF_HDROP, GlobalCopy(bytes.data(), bytes.size()));
}

// Ctrl+V typed into the main window itself.
void PressCtrlV(HWND window) {
    // A sent message does not touch the keyboard state, so Control is entered by hand in this
    // thread's key table; 0x80 is the bit for a key held down. SendMessageW returns after the
    // window has handled the key, and then the old table is put back, or later input would still
    // see Control down.
    BYTE keys[256] = {}, held[256] = {};
    GetKeyboardState(keys);
    memcpy(held, keys, sizeof keys);
    held[VK_CONTROL] = 0x80;
    SetKeyboardState(held);
    SendMessageW(window, WM_KEYDOWN, 'V', 1);
    SetKeyboardState(keys);
}

// The picture the run will read is the test picture, whatever format it came in.
void ExpectTestPicture(const std::wstring& path) {
    // One point in each half, (5, 5) red and (115, 35) blue, is enough to notice swapped colour
    // channels or exchanged sides.
    Gdiplus::Bitmap picture(path.c_str());
    ASSERT_EQ(picture.GetLastStatus(), Gdiplus::Ok) << path;
    ASSERT_EQ(picture.GetWidth(), UINT(kWidth));
    ASSERT_EQ(picture.GetHeight(), UINT(kHeight));
    for (POINT p : {POINT{5, 5}, POINT{kWidth - 5, kHeight - 5}}) {
        Gdiplus::Color c;
        picture.GetPixel(p.x, p.y, &c);
        COLORREF want = PixelColor(p.x);
        EXPECT_EQ(c.GetA(), 255) << p.x;  // opaque, also from the zero-alpha DIB
        EXPECT_EQ(RGB(c.GetR(), c.GetG(), c.GetB()), want) << p.x;
    }
}

class ClipboardTest : public ::testing::Test {
protected:
    // Each test starts with an empty user data folder and no notice. The folder is set here
    // because pasted pictures are saved below it, and the tests create their Window afterwards.
    void SetUp() override {
        ResetWorld();
        userData = Profile().path(L"user data");
        RemoveTree(userData);
        CreateDirectoryW(userData.c_str(), nullptr);
        Environment().userDataFolder = userData;
        CloseNotice();
    }
    // A notice outlives its capture by about two seconds and could reach into the next test.
    void TearDown() override { CloseNotice(); }

    // A capture saved as picture, recognised as after the hotkey.
    void Capture(Window& w, const std::wstring& picture) {
        // The path is captured by value, since the function stays in Plugins() after this call has
        // returned.
        Plugins().capture.savedPath = [picture] { return picture; };
        SendMessageW(w.hwnd(), WM_SCREENCUT_SAVED, 0, 0);  // the run starts
        ASSERT_TRUE(w.WaitIdle());
    }

    std::wstring Pasted() { return userData + L"\\Pasted"; }
    std::wstring userData;
};

}  // namespace

// With no script, the recognised text is the picture's own content. With the setting off there is
// no notice and no copy, but the text still becomes the last result, and a failure still gives its
// message.
TEST_F(ClipboardTest, CaptureTextGoesOnTheClipboardWithAQuietNotice) {
    struct Row {
        const char* name;
        std::string picture;
        const char* script;
        int copyOnCapture;
        std::wstring clipboard;
        const wchar_t* noticeKey;  // nullptr: no notice
        const wchar_t* messageKey;
        std::wstring lastResult;  // what the result page's copy button copies
    } rows[] = {
        {"text", "截图文字\nsecond", nullptr, 1, L"截图文字\r\nsecond\r\n", L"CaptureCopied", nullptr,
         L"截图文字\r\nsecond\r\n"},
        {"setting off", "截图文字", nullptr, 0, L"before", nullptr, nullptr, L"截图文字\r\n"},
        {"no text", "ignored", kNoWords, 1, L"before", L"CaptureNoText", nullptr, L"earlier"},
        {"recognition failed", kNotAPicture, nullptr, 1, L"before", L"CaptureFailed", L"AIPError216201", L"earlier"},
        {"failed, setting off", kNotAPicture, nullptr, 0, L"before", nullptr, L"AIPError216201", L"earlier"},
    };
    // One window serves the rows, so each puts back what the one before it could have left.
    Window w;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        service_double::Reset();
        Messages().clear();
        CloseNotice();
        Settings().copyOnCapture = r.copyOnCapture;
        if (r.script) service_double::Script(r.script);
        // Marker texts here and on the clipboard tell an untouched value from one that was
        // emptied.
        w.frame().lastResultText = L"earlier";
        PutText(L"before");
        Capture(w, WritePicture(L"capture.png", r.picture));
        EXPECT_EQ(ClipboardText(), r.clipboard);
        EXPECT_EQ(NoticeText(), r.noticeKey ? LookupText(r.noticeKey) : L"");
        if (r.messageKey) {
            ASSERT_EQ(Messages().size(), 1u);
            EXPECT_EQ(Messages()[0].key, r.messageKey);
        } else {
            EXPECT_TRUE(Messages().empty());
        }
        EXPECT_EQ(w.frame().lastResultText, r.lastResult);
    }
}

TEST_F(ClipboardTest, NoticeNeverTakesTheFocusAndFadesAway) {
    Window w;
    SetForegroundWindow(w.hwnd());
    const std::wstring picture = WritePicture(L"capture.png", "文字");
    const ULONGLONG captureStarted = GetTickCount64();
    Capture(w, picture);
    HWND notice = TrayNoticeWindow();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(IsWindowVisible(notice));
    EXPECT_NE(GetForegroundWindow(), notice);
    EXPECT_NE(GetActiveWindow(), notice);
    EXPECT_TRUE(GetWindowLongW(notice, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongW(notice, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);  // no taskbar button
    // Beside the tray: in the lower right of the work area.
    RECT work, rc;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(notice, &rc);
    EXPECT_GT(rc.left, (work.left + work.right) / 2);
    EXPECT_GT(rc.top, (work.top + work.bottom) / 2);
    EXPECT_LE(rc.bottom, work.bottom);
    // About two seconds, then a short fade. Timers only ever fire late, so
    // the notice cannot be gone sooner than two seconds after the capture
    // began, however busy the machine is.
    EXPECT_TRUE(Pump(10000, [] { return TrayNoticeWindow() == nullptr; }));
    EXPECT_GE(GetTickCount64() - captureStarted, 2000u);
    EXPECT_FALSE(IsWindow(notice));
}

TEST_F(ClipboardTest, SettingsDialogSwitchesCopyOnCapture) {
    Window w;
    // Set up before the menu command is posted, because the dialog is modal and the steps have to
    // run while its loop does.
    auto changed = WhenDialogAppears([](CSmallDialog& d) {
        ASSERT_TRUE(d.IsChecked(L"optCopyOnCapture"));  // on by default
        // Each Activate flips the option, and the setting and the ini file follow at once, before
        // the dialog is closed.
        ASSERT_TRUE(d.Find(L"optCopyOnCapture")->Activate());
        EXPECT_EQ(Settings().copyOnCapture, 0);
        EXPECT_EQ(ReadIni(L"CopyOnCapture"), L"0");
        ASSERT_TRUE(d.Find(L"optCopyOnCapture")->Activate());
        EXPECT_EQ(Settings().copyOnCapture, 1);
        EXPECT_EQ(ReadIni(L"CopyOnCapture"), L"1");
        // Posted, so the dialog is closed after this function has returned and not while it still
        // uses d.
        PostMessageW(d.GetHWND(), WM_CLOSE, 0, 0);
    });
    PostMenuCommand(w.hwnd(), L"menuSetting");
    Pump(5000, [&] { return *changed; });
    EXPECT_TRUE(*changed);
}

// The first four kinds hold picture data, which is saved as a file in the Pasted folder; the
// copied files are listed under their own paths, and the gif among them is dropped.
TEST_F(ClipboardTest, EachClipboardKindBecomesAListRow) {
    const std::wstring png = WritePicture(L"copied.png", "a");
    const std::wstring jpg = WritePicture(L"copied.jpg", "b");
    const std::wstring gif = WritePicture(L"skipped.gif", "c");
    struct Row {
        const char* name;
        std::function<void()> put;
        std::vector<std::wstring> files;  // empty: one picture saved as a PNG
    } rows[] = {
        {"registered PNG", [] {
             std::string bytes = PngBytes();
             SetClipboardData(RegisterClipboardFormatW(L"PNG"), GlobalCopy(bytes.data(), bytes.size()));
         }, {}},
        {"DIB", [] {
             std::string dib = PackedDib(false);
             SetClipboardData(CF_DIB, GlobalCopy(dib.data(), dib.size()));
         }, {}},
        {"DIB version 5 with zero alpha", [] {
             std::string dib = PackedDib(true);
             SetClipboardData(CF_DIBV5, GlobalCopy(dib.data(), dib.size()));
         }, {}},
        {"bitmap handle", [] { SetClipboardData(CF_BITMAP, ScreenBitmap()); }, {}},
        // The picture files themselves, through the rules of a drop.
        {"copied files", nullptr, {png, jpg}},
    };
    Window w;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Messages().clear();
        w.frame().Back();  // home, with an empty list
        ASSERT_EQ(w.Page(), HomePage);
        // A row without put is the one with files: the gif stands in the middle, so its removal
        // must keep the order of the others.
        if (r.put) FillClipboard(r.put);
        else FillClipboard([&] { PlaceFiles({png, gif, jpg}); });
        PressCtrlV(w.hwnd());
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(w.Page(), IntakePage);
        EXPECT_EQ(w.frame().mode, PicOcr);
        if (!r.files.empty()) {
            EXPECT_EQ(w.frame().jobPaths, r.files);
            continue;
        }
        ASSERT_EQ(w.frame().jobPaths.size(), 1u);
        const std::wstring& saved = w.frame().jobPaths[0];
        EXPECT_EQ(saved.rfind(Pasted() + L"\\paste-", 0), 0u) << saved;
        ExpectTestPicture(saved);

        // A second paste appends under a name of its own.
        PressCtrlV(w.hwnd());
        ASSERT_EQ(w.frame().jobPaths.size(), 2u);
        EXPECT_NE(w.frame().jobPaths[1], saved);
        ExpectTestPicture(w.frame().jobPaths[1]);
        EXPECT_EQ(w.Text(L"addFileText"), L"已添加 2 张图片");
    }
}

// Each row must give the one message and leave page, list and folder as they were. The text row
// passes 12 bytes: five letters and the closing zero, two bytes each.
TEST_F(ClipboardTest, NothingUsableOnTheClipboardSaysSoAndChangesNothing) {
    const std::wstring gif = WritePicture(L"only.gif", "c");
    struct Row {
        const char* name;
        std::function<void()> put;
    } rows[] = {
        {"empty", [] {}},
        {"text only", [] { SetClipboardData(CF_UNICODETEXT, GlobalCopy(L"words", 12)); }},
        {"no picture among the files", [&] { PlaceFiles({gif}); }},
        {"PNG format holding no picture", [] {
             SetClipboardData(RegisterClipboardFormatW(L"PNG"), GlobalCopy("\x89PNG broken", 11));
         }},
        {"DIB with an impossible header", [] {
             std::string dib = PackedDib(false);
             dib[4] = dib[5] = dib[6] = dib[7] = '\xFF';  // negative width
             SetClipboardData(CF_DIB, GlobalCopy(dib.data(), dib.size()));
         }},
    };
    Window w;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Messages().clear();
        FillClipboard(r.put);
        PressCtrlV(w.hwnd());
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].key, L"PasteNoPicture");
        EXPECT_EQ(w.Page(), HomePage);
        EXPECT_TRUE(w.frame().jobPaths.empty());
        EXPECT_TRUE(FolderEntries(Pasted()).empty());
    }
}

TEST_F(ClipboardTest, TrayItemRecognisesTheClipboardPictureFromAnyPage) {
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic", "times": 2,
        "json": {"log_id": 1, "words_result_num": 1, "words_result": [{"words": "粘贴的文字"}]}}])");
    Window w;
    // Starts from another page with the window hidden, as it is when the program sits in the tray.
    ASSERT_TRUE(w.Click(L"Licensen-OCR"));
    ShowWindow(w.hwnd(), SW_HIDE);
    FillClipboard([] {
        std::string bytes = PngBytes();
        SetClipboardData(RegisterClipboardFormatW(L"PNG"), GlobalCopy(bytes.data(), bytes.size()));
    });
    PostMenuCommand(w.hwnd(), L"menuPasteImage");
    // The command was posted, so the run has not begun yet; without this wait WaitIdle could find
    // the window idle and return too early.
    Pump(3000, [&] { return w.frame().IsBusy(); });
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"粘贴的文字\r\n");
    ASSERT_EQ(w.frame().jobPaths.size(), 1u);
    ExpectTestPicture(w.frame().jobPaths[0]);

    // Ctrl+V on the result page leaves the run's list alone.
    std::vector<std::wstring> listed = w.frame().jobPaths;
    PressCtrlV(w.hwnd());
    EXPECT_EQ(w.frame().jobPaths, listed);
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ClipboardTest, OldPastedPicturesGoButListedOnesStay) {
    CreateDirectoryW(Pasted().c_str(), nullptr);
    std::vector<std::wstring> old;
    for (int i = 0; i < 22; ++i) {
        wchar_t name[64];
        // The seconds count up with i, so old[0] is the oldest by name.
        swprintf(name, 64, L"paste-20200101-0000%02d.png", i);
        old.push_back(Pasted() + L"\\" + name);
        ASSERT_TRUE(testing_support::WriteFileBytes(old.back(), PngBytes()));
    }
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    // Listed before the paste, because the paste sets off the clean-up.
    w.frame().AddPictures({old[0]});  // the oldest is still listed
    FillClipboard([] {
        std::string dib = PackedDib(false);
        SetClipboardData(CF_DIB, GlobalCopy(dib.data(), dib.size()));
    });
    PressCtrlV(w.hwnd());
    ASSERT_EQ(w.frame().jobPaths.size(), 2u);
    // 23 pasted pictures, 20 kept: the oldest three go, but the listed one stays.
    EXPECT_EQ(FolderEntries(Pasted()).size(), 21u);
    // Pictures 3 to 21 and the new one are the 20 kept; 0 stays as the extra one.
    for (int i : {0, 3, 21}) EXPECT_TRUE(testing_support::FileExists(old[size_t(i)])) << i;
    for (int i : {1, 2}) EXPECT_FALSE(testing_support::FileExists(old[size_t(i)])) << i;
    EXPECT_TRUE(testing_support::FileExists(w.frame().jobPaths[1]));
}
