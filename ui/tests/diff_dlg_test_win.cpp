// The proof-read dialog driven like a user would, with our web view engine
// (node.dll) and image.html from the program folder of the build.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/message_box.h"
#include "diff_dlg.h"
#include "test_support.h"

using namespace testing_support;
using namespace toolkit;

namespace {

// Opens the proof-read dialog for real and checks the text it hands back, the questions it asks
// and the pixels it draws. A test calls Run, which sets a thread timer and then blocks in the
// dialog's modal loop; the timer callback finds the visible window and runs the test's action
// inside that loop, and the action has to get the dialog closed. Message boxes go to a sink that
// records them in shown and replies with answer, so a test sets answer before the step that
// triggers a question. SetUp resets both, and colour checks draw the window into a bitmap through
// Rendering.
struct Shown {
    std::wstring key;
    unsigned style;
};
// Filled by the sink set in SetUp, in the order the questions come. A test that runs the dialog
// repeatedly clears it in between, or its counts would include the earlier run.
std::vector<Shown> shown;
// The sink reads this at the moment a question is asked, so an action can change it while the
// dialog is open and get different replies in one run.
int answer = IDNO;

// A function-local static: the folder is set up on first use and then shared by the tests of this
// process, so pictures with the same name overwrite one another.
TestProfile& Profile() {
    static TestProfile profile(L"diff-dlg");
    return profile;
}

// Inspection entry points of our engine, read straight from the library.
struct EngineProbe {
    const wchar_t* (*url)(void*) = nullptr;
    int (*rotation)(void*) = nullptr;
    int (*pictureSize)(void*, int*, int*) = nullptr;
    // GetModuleHandleW finds node.dll if it is already loaded and does not load it. The tests
    // therefore call Bind from inside an action, when the dialog has brought the engine up; before
    // that it may return false. It takes no reference either, so the pointers hold just as long as
    // the library stays loaded.
    bool Bind() {
        HMODULE m = GetModuleHandleW(L"node.dll");
        if (!m) return false;
        url = reinterpret_cast<decltype(url)>(reinterpret_cast<void*>(GetProcAddress(m, "wkeGetURLW")));
        rotation = reinterpret_cast<decltype(rotation)>(reinterpret_cast<void*>(GetProcAddress(m, "wkeGetRotation")));
        pictureSize =
            reinterpret_cast<decltype(pictureSize)>(reinterpret_cast<void*>(GetProcAddress(m, "wkeGetPictureSize")));
        // One absent export fails the whole binding, so a test that asserts Bind can call the
        // three pointers without checking them again.
        return url && rotation && pictureSize;
    }
};

// A file of the repository's samples folder, through Wine's drive for "/".
std::wstring SamplePath(const char* name) {
    std::string unix = std::string(KOVA_SAMPLES) + "/" + name;
    std::wstring path = L"Z:";
    // Each byte becomes one wide character, which is right for ASCII paths:
    // "/src/samples/page.png" turns into "Z:\src\samples\page.png". The cast through unsigned char
    // keeps a byte above 127 from being sign-extended into a different character.
    for (char c : unix) path += c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(c));
    return path;
}

// The first call returns the length needed and the second fills the string. The byte count is
// passed explicitly, so no terminator is counted in; empty input gives a length of 0 and an empty
// string.
std::wstring Utf8(const std::string& bytes) {
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), out.data(), n);
    return out;
}

// Handles messages for about ms milliseconds from within an action, nested in the dialog's own
// loop. Posted messages need this before their effect can be checked. Run's timer fires in here
// too, which is why its callback guards against a second start.
void Pump(DWORD ms) {
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round to 0.
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The toolkit sees the message first; what it claims must not be dispatched again, or
            // a key would be handled twice.
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // Sleeps until a message arrives, for at most 10 ms, so the loop neither spins nor
        // overruns its time by much.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A solid picture of one colour.
std::wstring WritePicture(const std::wstring& path, int width, int height, Gdiplus::Color colour) {
    // 24 bits per pixel store no alpha, so the alpha part of the colour does not reach the file.
    Gdiplus::Bitmap bitmap(width, height, PixelFormat24bppRGB);
    {
        // The inner block ends the Graphics before Save, so the drawing is complete and the bitmap
        // is released by then.
        Gdiplus::Graphics g(&bitmap);
        Gdiplus::SolidBrush brush(colour);
        g.FillRectangle(&brush, 0, 0, width, height);
    }
    // Save picks the encoder by this class id and not by the ending of the path.
    CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    // A failed save is recorded as a test failure, but the path is returned all the same and the
    // test goes on with it.
    EXPECT_EQ(bitmap.Save(path.c_str(), &png, nullptr), Gdiplus::Ok) << path;
    return path;
}

class DiffDlgTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. GDI+ has to be started before any bitmap is
    // made, and the toolkit needs its instance and skin folder before a dialog is built.
    static void SetUpTestSuite() {
        static ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
        CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
        CPaintManagerUI::SetSkinPath(BinFolder() + L"\\skin\\");
    }

    void SetUp() override {
        Environment().installFolder = BinFolder();
        // Takes back the folder that MissingEngineIsReportedAndTheDialogClosesItself sets, so the
        // order of the tests does not matter.
        CDiffDlg::SetEngineFolder(L"");
        shown.clear();
        answer = IDNO;
        // Stands in for the message box, so nothing waits for a click. It keeps the key and style,
        // ignores the text and returns whatever answer holds at that moment.
        SetMessageSink([](const std::wstring& key, const std::wstring&, unsigned style) {
            shown.push_back({key, style});
            return answer;
        });
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(owner_);
        // The default picture, 300x200 in RGB(200, 30, 30). The zoom and rotation tests compare
        // pixels with exactly this colour and rely on the two sides being different.
        picture_ = WritePicture(Profile().path(L"page.png"), 300, 200, Gdiplus::Color(255, 200, 30, 30));
    }

    void TearDown() override {
        DestroyWindow(owner_);
        SetMessageSink(nullptr);
    }

    // Opens the dialog for picture and text, runs action inside its modal
    // loop once it is up, and returns the text the dialog hands back. A
    // dialog still open after 20 s is closed and the test fails.
    std::wstring Run(const std::wstring& picture, const std::wstring& text, std::function<void(CDiffDlg&)> action) {
        // A timer procedure is a plain function pointer, so the lambda below cannot capture
        // anything and shares its state with Run through statics. Calls of Run must therefore not
        // be nested.
        static std::function<void(CDiffDlg&)> pending;
        static bool ran, timedOut;
        static DWORD start;
        pending = std::move(action);
        ran = timedOut = false;
        start = GetTickCount();
        // The timer belongs to the thread and not to a window, so whichever message loop is
        // running dispatches it, including the dialog's modal loop that Run is blocked in.
        UINT_PTR timer = SetTimer(nullptr, 0, 60, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND dialog = FindWindowW(L"KovaOCRDialogClass", nullptr);
            // Checked before the ran flag, so an action that left the dialog open is caught as
            // well, for instance after a failed ASSERT, which leaves the lambda before its closing
            // click. WM_CLOSE ends the dialog without the question about the edit.
            if (GetTickCount() - start > 20000) {
                timedOut = true;
                if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
                return;
            }
            // Until the dialog is visible, ticks just pass and the next one looks again, 60 ms
            // later.
            if (ran || !dialog || !IsWindowVisible(dialog)) return;
            auto* window = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
            // The window keeps a pointer to its toolkit object in the user data, typed as the base
            // class. The dynamic cast then confirms that it is the proof-read dialog.
            auto* diff = dynamic_cast<CDiffDlg*>(window);
            if (!diff) return;
            // Set before the action starts. Actions pump messages, which lets this timer fire
            // again, and a later assignment would start the same action a second time inside
            // itself.
            ran = true;
            // A null action is allowed, for a dialog that is expected to close by itself.
            if (pending) pending(*diff);
        });
        std::wstring result = RunProofreadDialog(owner_, picture, text);
        // Must come before Run returns: the stored action may refer to local variables of the test
        // that are gone afterwards.
        KillTimer(nullptr, timer);
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form.
        EXPECT_FALSE(timedOut) << "the dialog did not close";
        actionRan_ = ran;
        return result;
    }

    // Activates the control directly, without mouse messages, so its effect can be checked on the
    // next line. A missing or hidden control fails the test, but ASSERT leaves just this helper
    // and the calling action carries on.
    static void Click(CDiffDlg& dlg, const wchar_t* name) {
        CControlUI* c = dlg.Find(name);
        ASSERT_TRUE(c) << name;
        ASSERT_TRUE(c->IsShown()) << name;
        c->Activate();
    }

    // Replaces the whole text in one step instead of typing it; the dialog counts this as an edit,
    // as the closing tests show.
    static void Edit(CDiffDlg& dlg, const std::wstring& text) { dlg.Find(L"ocrText")->SetText(text); }

    // The dialog's client area as the window paints it. Drawn off screen:
    // without a window manager the X window of a maximised dialog keeps its
    // first size, so the screen would show only part of it.
    struct Rendering {
        HDC dc = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ old = nullptr;
        int width = 0, height = 0;
        // Draws in two passes: the toolkit's controls through the root control, then the visible
        // native child windows on top, since the root's painting does not include those.
        explicit Rendering(CDiffDlg& dlg) {
            RECT client;
            GetClientRect(dlg.GetHWND(), &client);
            width = client.right;
            height = client.bottom;
            HDC screen = GetDC(nullptr);
            dc = CreateCompatibleDC(screen);
            // Made from the screen's context and not from dc: a fresh memory context holds a
            // monochrome bitmap, and one compatible with it would lose the colours.
            bitmap = CreateCompatibleBitmap(screen, width, height);
            ReleaseDC(nullptr, screen);
            // The previous bitmap is kept because it has to be selected back before ours can be
            // deleted.
            old = SelectObject(dc, bitmap);
            dlg.PaintManager().GetRoot()->DoPaint(dc, client);
            // The text box is a native window of its own.
            for (HWND child = GetWindow(dlg.GetHWND(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                if (!IsWindowVisible(child)) continue;
                RECT rc;
                GetWindowRect(child, &rc);
                // Treats the rectangle as two points and converts both from screen to client
                // coordinates of the dialog.
                MapWindowPoints(nullptr, dlg.GetHWND(), reinterpret_cast<POINT*>(&rc), 2);
                POINT before;
                // The child paints as if its own corner were at 0,0; moving the origin puts that
                // at its place in the dialog. The old origin is restored after each child, so the
                // shifts do not add up.
                SetViewportOrgEx(dc, rc.left, rc.top, &before);
                SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
                SetViewportOrgEx(dc, before.x, before.y, nullptr);
            }
        }
        // The order matters: a bitmap still selected into a context cannot be deleted, so the old
        // one goes back first.
        ~Rendering() {
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
        }
        void Save(const std::wstring& name) {
            std::wstring folder = BinFolder() + L"\\..\\shots";
            // The result is ignored, as the folder usually exists from an earlier shot; a real
            // failure shows up when the picture is saved.
            CreateDirectoryW(folder.c_str(), nullptr);
            // GDI+ must not be given a bitmap that is selected into a context. It is taken out
            // here and selected again at the end, so the Rendering stays usable and its destructor
            // finds the state it expects.
            SelectObject(dc, old);
            {
                Gdiplus::Bitmap shot(bitmap, nullptr);
                CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
                EXPECT_EQ(shot.Save((folder + L"\\" + name + L".png").c_str(), &png, nullptr), Gdiplus::Ok);
            }
            old = SelectObject(dc, bitmap);
        }
    };

    // What the dialog draws at the centre of the picture pane, dy lower.
    static COLORREF PaneCentre(CDiffDlg& dlg, int dy = 0) {
        // Gives the engine and the dialog time to handle what the last click or wheel step queued
        // before the picture is taken.
        Pump(100);
        RECT pos = dlg.Find(L"wke")->GetPos();
        Rendering r(dlg);
        return GetPixel(r.dc, (pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2 + dy);
    }

    HWND owner_ = nullptr;
    std::wstring picture_;
    // Whether the last Run got as far as its action. Tests check it because expectations inside an
    // action that was not started would pass unnoticed.
    bool actionRan_ = false;
};

// Runs one dialog per row of a table that combines a way of closing with an edit or none and a
// reply. A row gives the text that must come back and whether the question may appear.
TEST_F(DiffDlgTest, ClosingWithAnEditedTextAsksWhetherToKeepIt) {
    // The original has a bare line feed, while the box works with CR LF. The untouched row thus
    // also proves that the conversion is undone and does not count as an edit.
    const std::wstring original = L"第一行\n第二行 line two", edited = L"改过的文字";
    auto closeButton = [](CDiffDlg& d) { Click(d, L"btnClose"); };
    // Posted and not sent, so the key goes through the dialog's message loop once the action has
    // returned, as a real key press would.
    auto esc = [](CDiffDlg& d) { PostMessageW(d.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0); };
    // Bit 29 of the parameter says that Alt is held down.
    auto altF4 = [](CDiffDlg& d) { PostMessageW(d.GetHWND(), WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29); };
    auto systemClose = [](CDiffDlg& d) { PostMessageW(d.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0); };
    // A plain WM_CLOSE throws the edit away unasked. Its row sets IDYES on purpose: if the
    // question were asked after all, the edited text would come back and the row would fail.
    auto programClose = [](CDiffDlg& d) { PostMessageW(d.GetHWND(), WM_CLOSE, 0, 0); };
    struct Case {
        const char* what;
        bool edit;
        std::function<void(CDiffDlg&)> close;
        int answer;
        bool asked;
        std::wstring expected;
    } cases[] = {
        {"close button, untouched", false, closeButton, IDNO, false, original},
        {"close button, keep", true, closeButton, IDYES, true, edited},
        {"close button, discard", true, closeButton, IDNO, true, original},
        {"Esc, keep", true, esc, IDYES, true, edited},
        {"Esc, discard", true, esc, IDNO, true, original},
        {"Alt+F4, keep", true, altF4, IDYES, true, edited},
        {"system close, discard", true, systemClose, IDNO, true, original},
        {"the program's own close request", true, programClose, IDYES, false, original},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        answer = c.answer;
        EXPECT_EQ(Run(picture_, original,
                      [&](CDiffDlg& d) {
                          if (c.edit) Edit(d, edited);
                          c.close(d);
                      }),
                  c.expected);
        EXPECT_TRUE(actionRan_);
        // Fatal on purpose, since the lines below index the first entry.
        ASSERT_EQ(shown.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(shown[0].key, L"SaveOCRText");
            // The mask leaves the kind of buttons and ignores any icon or default-button bits in
            // the style.
            EXPECT_EQ(shown[0].style & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
        }
    }
}

// Tries to close three times: Esc and the system close are answered with Cancel, then the close
// button with Yes. That makes three questions, and the edit has to survive the first two.
TEST_F(DiffDlgTest, CancelKeepsTheDialogOpenWithTheEdit) {
    answer = IDCANCEL;
    bool stayed = false;
    std::wstring kept;
    std::wstring result = Run(picture_, L"原文", [&](CDiffDlg& d) {
        Edit(d, L"改过");
        PostMessageW(d.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
        // The key was merely posted; without pumping, the next request would be queued before this
        // one had been answered.
        Pump(200);
        PostMessageW(d.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
        Pump(200);
        // The window must also be enabled, because one that exists but takes no input would be of
        // no use to the user.
        stayed = IsWindow(d.GetHWND()) && IsWindowEnabled(d.GetHWND());
        kept = d.Find(L"ocrText")->GetText();
        answer = IDYES;
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept, L"改过");
    EXPECT_EQ(shown.size(), 3u) << "asked each time";
    EXPECT_EQ(result, L"改过");
}

TEST_F(DiffDlgTest, WindowShowsTheTextMaximisedAndSwapsMaxAndRestore) {
    // A real page and its text, also for a picture of the dialog.
    std::wstring page = SamplePath("page.png");
    std::wstring text = Utf8(ReadFileBytes(SamplePath("page.txt")));
    ASSERT_FALSE(text.empty());
    std::wstring shownText;  // the box's line ends are CR LF
    // Assumes that the sample has bare line feeds; a CR LF in it would become CR CR LF here and
    // fail the comparison with the box.
    for (wchar_t c : text) shownText += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    std::wstring handedBack = Run(page, text, [&](CDiffDlg& d) {
        Rendering(d).Save(L"diff_dlg");
        HWND w = d.GetHWND();
        EXPECT_TRUE(IsZoomed(w));
        MONITORINFO monitor{};
        // GetMonitorInfoW fails unless the size is filled in first.
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &monitor);
        RECT rc;
        GetWindowRect(w, &rc);
        // Compares with the work area and not the whole monitor, so a maximised dialog must leave
        // the task bar free.
        EXPECT_EQ(rc.right - rc.left, monitor.rcWork.right - monitor.rcWork.left);
        EXPECT_EQ(rc.bottom - rc.top, monitor.rcWork.bottom - monitor.rcWork.top);
        EXPECT_EQ(d.Find(L"ocrText")->GetText(), shownText);
        // The control is asked for its interface by name, and the cast is right for that name
        // alone.
        auto* box = static_cast<CRichEditUI*>(d.Find(L"ocrText")->GetInterface(L"RichEdit"));
        CScrollBarUI* bar = box->GetVerticalScrollBar();
        EXPECT_FALSE(bar->GetShowButton1() || bar->GetShowButton2());
        EXPECT_EQ(bar->GetFixedWidth(), 12);
        EXPECT_EQ(bar->GetThumbNormalImage(),
                  L"file='../default/button/scroll1.png' source='0,0,12,21' corner='2,2,2,2'");
        EXPECT_EQ(d.queryString(), page);
        Click(d, L"btnRestore");
        EXPECT_FALSE(IsZoomed(w));
        EXPECT_TRUE(d.Find(L"btnMax")->IsVisible());
        EXPECT_FALSE(d.Find(L"btnRestore")->IsVisible());
        Click(d, L"btnMax");
        EXPECT_TRUE(IsZoomed(w));
        EXPECT_FALSE(d.Find(L"btnMax")->IsVisible());
        EXPECT_TRUE(d.Find(L"btnRestore")->IsVisible());
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(actionRan_);
    // The box showed CR LF, yet the text must come back with the line ends it was given.
    EXPECT_EQ(handedBack, text);
}

// Measures strings with the font of the native text window. Columns line up if box characters and
// ideographs have exactly twice the width of a Latin letter.
TEST_F(DiffDlgTest, BoxDrawnTablesLineUpInTheTextPane) {
    const std::wstring table = L"┌──┬─┐\r\n│甲乙│AB│\r\n└──┴─┘\r\n";
    Run(L"", table, [&](CDiffDlg& d) {
        auto* box = static_cast<CRichEditUI*>(d.Find(L"ocrText")->GetInterface(L"RichEdit"));
        HWND native = box ? box->GetNativeWindow() : nullptr;
        ASSERT_NE(native, nullptr);
        HDC dc = GetDC(native);
        // A context from GetDC starts with the system font, so the box's own font has to be
        // selected before anything is measured.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(native, WM_GETFONT, 0, 0)));
        auto width = [dc](const std::wstring& text) {
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
            return size.cx;
        };
        // A box character and an ideograph are each two Latin letters wide.
        EXPECT_GT(width(L"AB"), 0);
        EXPECT_EQ(width(L"─"), width(L"AB"));
        EXPECT_EQ(width(L"甲"), width(L"AB"));
        // In units of one Latin letter, the border has 6 double characters, 12 in all; the row has
        // 3 bars and 2 ideographs at 2 each plus A and B, also 12.
        EXPECT_EQ(width(L"┌──┬─┐"), width(L"│甲乙│AB│"));
        SelectObject(dc, old);
        ReleaseDC(native, dc);
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(actionRan_);
}

TEST_F(DiffDlgTest, UndoAsksOnlyForAChangedTextAndRestoresOnYes) {
    const std::wstring original = L"一\n二";
    // Untouched (even with the box's CR LF line ends): nothing is asked.
    Run(picture_, original, [](CDiffDlg& d) {
        Click(d, L"Undo");
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(shown.empty());

    // Changed, answered No: the edit stays and is handed back (kept when
    // closing).
    answer = IDNO;
    EXPECT_EQ(Run(picture_, original,
                  [](CDiffDlg& d) {
                      Edit(d, L"改");
                      Click(d, L"Undo");
                      // Checked before the dialog closes, since a refused undo must leave the box
                      // itself alone and not just the returned text.
                      EXPECT_EQ(d.Find(L"ocrText")->GetText(), L"改");
                      answer = IDYES;
                      Click(d, L"btnClose");
                  }),
              L"改");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].key, L"UndoOCRText");
    EXPECT_EQ(shown[0].style, 4u);
    EXPECT_EQ(shown[1].key, L"SaveOCRText");

    // Changed, answered Yes: the passed text is back and counts as untouched.
    shown.clear();
    answer = IDYES;
    EXPECT_EQ(Run(picture_, original,
                  [](CDiffDlg& d) {
                      Edit(d, L"改");
                      Click(d, L"Undo");
                      EXPECT_EQ(d.Find(L"ocrText")->GetText(), L"一\r\n二");
                      Click(d, L"btnClose");
                  }),
              original);
    // The one question is the undo. Closing adds none, because the restored text equals the one
    // passed in.
    EXPECT_EQ(shown.size(), 1u);
}

// Compares the dialog's factor with the one the engine reports, and both with what is drawn, so a
// change that stops halfway is noticed.
TEST_F(DiffDlgTest, ZoomReachesTheEngineAndTenStepsDownShowNothing) {
    Run(picture_, L"t", [](CDiffDlg& d) {
        wkeWebView view = d.webControl()->GetWebView();
        ASSERT_TRUE(view);
        EXPECT_EQ(PaneCentre(d), RGB(200, 30, 30));  // the picture is drawn
        // ZoomIn lowers the factor by 0.1 a click, from 1.0 down to 0 after ten; ZoomOut raises
        // it.
        for (int i = 0; i < 10; ++i) Click(d, L"ZoomIn");
        // Repeated steps of 0.1 are not exact in floating point, hence the tolerance.
        EXPECT_NEAR(d.zoomFactor(), 0.0f, 1e-5);
        EXPECT_FLOAT_EQ(wkeGetZoomFactor(view), d.zoomFactor());
        EXPECT_NE(PaneCentre(d), RGB(200, 30, 30));  // nothing left to see
        // Twelve steps up from 0 give 1.2, which shows that the factor recovers from zero and the
        // picture comes back.
        for (int i = 0; i < 12; ++i) Click(d, L"ZoomOut");
        EXPECT_NEAR(wkeGetZoomFactor(view), 1.2f, 1e-5);
        EXPECT_EQ(PaneCentre(d), RGB(200, 30, 30));
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(actionRan_);
}

TEST_F(DiffDlgTest, RotateRunsThePageScript) {
    EngineProbe probe;
    Run(picture_, L"t", [&probe](CDiffDlg& d) {
        ASSERT_TRUE(probe.Bind());
        void* view = d.webControl()->GetWebView();
        // The 300x200 picture stands upright after a quarter turn: 150
        // pixels below its centre is picture then, background before.
        EXPECT_EQ(probe.rotation(view), 0);
        // The picture reaches 100 pixels below its centre while it lies flat and 150 once it is
        // upright. A point 125 below is therefore outside before the turn and inside after it.
        EXPECT_NE(PaneCentre(d, 125), RGB(200, 30, 30));
        Click(d, L"Rotate");
        EXPECT_EQ(probe.rotation(view), 1);
        EXPECT_EQ(PaneCentre(d, 125), RGB(200, 30, 30));
        Rendering(d).Save(L"diff_dlg_rotated");
        Click(d, L"Rotate");
        Click(d, L"Rotate");
        // One click before and two here make three quarter turns, as the engine counts them.
        EXPECT_EQ(probe.rotation(view), 3);
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(actionRan_);
}

// A picture in four coloured quarters, larger than the pane: zoomed to
// twice the fitted size, its middle is the crossing of the quarters, and
// moving it shows which quarter comes to the pane's centre.
TEST_F(DiffDlgTest, ZoomedPictureIsDraggedAndScrolledAndCtrlWheelZooms) {
    const COLORREF red = RGB(200, 30, 30), blue = RGB(30, 30, 200), green = RGB(30, 160, 30),
                   yellow = RGB(220, 200, 20);
    std::wstring picture = Profile().path(L"quarters.png");
    {
        Gdiplus::Bitmap bitmap(1600, 1200, PixelFormat24bppRGB);
        Gdiplus::Graphics g(&bitmap);
        const COLORREF colours[] = {red, blue, green, yellow};
        // i % 2 gives the column and i / 2 the row: red top left, blue top right, green bottom
        // left, yellow bottom right.
        for (int i = 0; i < 4; ++i) {
            Gdiplus::SolidBrush brush(
                Gdiplus::Color(255, GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i])));
            g.FillRectangle(&brush, (i % 2) * 800, (i / 2) * 600, 800, 600);
        }
        CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        ASSERT_EQ(bitmap.Save(picture.c_str(), &png, nullptr), Gdiplus::Ok);
    }
    Run(picture, L"t", [&](CDiffDlg& d) {
        HWND hwnd = d.GetHWND();
        RECT pane = d.Find(L"wke")->GetPos();
        const POINT centre = {(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
        // Wheel messages carry screen coordinates, unlike the button and move messages below, so
        // the pane's centre is converted first. The keys go into the low word and the turn into
        // the high word.
        auto wheel = [&](int delta, WPARAM keys) {
            POINT screen = centre;
            ClientToScreen(hwnd, &screen);
            SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), MAKELPARAM(screen.x, screen.y));
        };
        // Ctrl+wheel zooms like the buttons, up enlarging.
        for (int i = 0; i < 3; ++i) wheel(WHEEL_DELTA, MK_CONTROL);
        // Three notches up and one down take the factor from 1.0 to 1.2.
        wheel(-WHEEL_DELTA, MK_CONTROL);
        EXPECT_NEAR(d.zoomFactor(), 1.2f, 1e-4);
        EXPECT_NEAR(wkeGetZoomFactor(d.webControl()->GetWebView()), 1.2f, 1e-4);
        // Eight steps of 0.1 on top of 1.2 give 2.0. The check is fatal because the moves below
        // need a picture larger than the pane.
        for (int i = 0; i < 8; ++i) Click(d, L"ZoomOut");
        ASSERT_NEAR(d.zoomFactor(), 2.0f, 1e-4);

        // Dragged 150 right and down: the top left quarter is in the middle.
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
        SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x + 75, centre.y + 75));
        SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x + 150, centre.y + 150));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(centre.x + 150, centre.y + 150));
        EXPECT_EQ(PaneCentre(d), red);
        // Moving the mouse without the button moves nothing.
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x - 300, centre.y - 300));
        EXPECT_EQ(PaneCentre(d), red);
        // The wheel turned towards the user brings the lower half up; with
        // Shift it moves sideways.
        for (int i = 0; i < 8; ++i) wheel(-WHEEL_DELTA, 0);
        // The drag left the pane's centre 150 pixels above and left of the crossing. Eight notches
        // must move the picture up by more than that to reach green, and the Shift turns below
        // move it sideways by more than 150 to reach yellow.
        EXPECT_EQ(PaneCentre(d), green);
        for (int i = 0; i < 8; ++i) wheel(-WHEEL_DELTA, MK_SHIFT);
        EXPECT_EQ(PaneCentre(d), yellow);
        Rendering(d).Save(L"diff_dlg_moved");
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(actionRan_);
}

// A space and # are special in an address: # would normally start a fragment and cut the path
// short. The names contain both, in the folder and in the file.
TEST_F(DiffDlgTest, PicturePathReachesThePageUnescaped) {
    std::wstring folder = Profile().path(L"my pics #1");
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring picture = WritePicture(folder + L"\\scan 2#b.png", 40, 30, Gdiplus::Color(255, 0, 0, 255));
    std::wstring page = BinFolder() + L"\\image.html";
    // The page's own path gets forward slashes for the address; the picture after the question
    // mark keeps its backslashes.
    for (wchar_t& c : page)
        if (c == L'\\') c = L'/';
    EngineProbe probe;
    Run(picture, L"t", [&](CDiffDlg& d) {
        ASSERT_TRUE(probe.Bind());
        void* view = d.webControl()->GetWebView();
        EXPECT_EQ(std::wstring(probe.url(view)), L"file:///" + page + L"?" + picture);
        int w = 0, h = 0;
        EXPECT_TRUE(probe.pictureSize(view, &w, &h));
        // The size matches the file written above, so the page really loaded the picture and did
        // not just receive its path.
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(actionRan_);
    EXPECT_TRUE(FileExists(BinFolder() + L"\\image.html"));
}

TEST_F(DiffDlgTest, MissingEngineIsReportedAndTheDialogClosesItself) {
    CDiffDlg::SetEngineFolder(Profile().folder());  // no node.dll there
    // No action is passed, because the dialog has to close without help. The text comes back
    // unchanged, so a missing engine costs the user nothing.
    EXPECT_EQ(Run(picture_, L"原文", nullptr), L"原文");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].key, L"InitNodeDllFailed");
    EXPECT_EQ(shown[0].style, 16u);
    EXPECT_EQ(FindWindowW(L"KovaOCRDialogClass", nullptr), nullptr);
}

TEST_F(DiffDlgTest, CardPicturesFolderIsGoneAfterTheDialog) {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_TRUE(GetTempPathW(MAX_PATH, temp));
    // GetTempPathW returns a path that ends in a backslash, so the name is appended directly.
    std::wstring cards = std::wstring(temp) + L"kovaOCR\\IdCards";
    // CreateDirectoryW makes one level at a time, so the parents come first. The results are
    // ignored because the folders may exist already.
    CreateDirectoryW((std::wstring(temp) + L"kovaOCR").c_str(), nullptr);
    CreateDirectoryW(cards.c_str(), nullptr);
    // A subfolder with a file in it makes sure that the clean-up goes through the whole tree;
    // removing an empty directory would not be enough.
    CreateDirectoryW((cards + L"\\old").c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(cards + L"\\old\\left.txt", "x"));
    // The dialog shows a picture from that folder, as the main window does.
    std::wstring card = WritePicture(cards + L"\\idc.png", 60, 40, Gdiplus::Color(255, 0, 128, 0));
    Run(card, L"t", [](CDiffDlg& d) { Click(d, L"btnClose"); });
    EXPECT_TRUE(actionRan_);
    EXPECT_EQ(GetFileAttributesW(cards.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace

// The pane shows the picture as the recognizer read it and as its lines'
// boxes are given: a picture stored turned with an orientation tag upright
// (made by ImageMagick), and one with transparency on the background its
// ink stands out from (light ink here, so black; not the pane's own grey).
TEST_F(DiffDlgTest, PictureIsShownUprightAndTransparencyOnItsBackground) {
    const std::wstring turned = ProgramFolder() + L"\\picture-fixtures\\turned_6.tif";
    // GDI+ reports the width as stored and ignores the orientation tag. After the quarter turn
    // these 300 pixels are the height, which the engine must report below.
    ASSERT_EQ(Gdiplus::Bitmap(turned.c_str()).GetWidth(), 300u);  // as stored
    EngineProbe probe;
    Run(turned, L"t", [&](CDiffDlg& d) {
        ASSERT_TRUE(probe.Bind());
        int w = 0, h = 0;
        EXPECT_TRUE(probe.pictureSize(d.webControl()->GetWebView(), &w, &h));
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 300);
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(actionRan_);

    const std::wstring logo = Profile().path(L"logo.png");
    {
        Gdiplus::Bitmap bitmap(300, 200, PixelFormat32bppARGB);  // transparent black throughout
        Gdiplus::Graphics g(&bitmap);
        Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
        // The white block covers 100 to 200 across and 80 to 120 down, so its middle is the
        // picture's centre. The point 60 lower is at 160, still inside the picture but in its
        // transparent part.
        g.FillRectangle(&white, 100, 80, 100, 40);
        CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        ASSERT_EQ(bitmap.Save(logo.c_str(), &png, nullptr), Gdiplus::Ok);
    }
    Run(logo, L"t", [](CDiffDlg& d) {
        EXPECT_EQ(PaneCentre(d), RGB(255, 255, 255));  // the ink
        EXPECT_EQ(PaneCentre(d, 60), RGB(0, 0, 0));    // the transparent part below it
        Click(d, L"btnClose");
    });
    EXPECT_TRUE(actionRan_);
}
