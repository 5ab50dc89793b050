// The capture overlay driven with mouse and key messages over real windows
// on the (virtual) screen.
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include "screen_cutting.h"
#include "gdiplus_session.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// Handles messages for the whole time given and doesn't stop early, so windows get painted before
// the screen is copied. Posted messages are dispatched too: a saved message still waiting for the
// owner would end in DefWindowProcW and be lost, so OwnerWasTold has to be asked before pumping.
void Pump(int ms = 200) {
    DWORD end = GetTickCount() + ms;
    MSG msg;
    while (GetTickCount() < end) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

// Null when this Windows has no such export, so callers check the pointer before they call it. The
// lookup at run time lets the test program start on systems without the DPI functions.
template <class Fn>
Fn User32(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The window is per-monitor DPI aware: it sees the screen in physical pixels.
bool SeesPhysicalPixels(HWND window) {
    auto context = User32<HANDLE(WINAPI*)(HWND)>("GetWindowDpiAwarenessContext");
    auto awareness = User32<int(WINAPI*)(HANDLE)>("GetAwarenessFromDpiAwarenessContext");
    const int kPerMonitorAware = 2;
    return context && awareness && awareness(context(window)) == kPerMonitorAware;
}

// The calling thread is DPI-unaware while this lives, as in a program that
// declared nothing (windows it makes would see virtualised coordinates).
struct UnawareThread {
    // Stays null when the function is missing or refuses the change; the destructor then leaves
    // the thread as it is.
    HANDLE previous = nullptr;
    UnawareThread() {
        if (auto set = User32<HANDLE(WINAPI*)(HANDLE)>("SetThreadDpiAwarenessContext"))
            previous = set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1)));   // DPI_AWARENESS_CONTEXT_UNAWARE
    }
    ~UnawareThread() {
        if (auto set = User32<HANDLE(WINAPI*)(HANDLE)>("SetThreadDpiAwarenessContext"); set && previous) set(previous);
    }
};

// Width and height are those of the outer frame, so the coloured client area is smaller. The
// background brush belongs to the window class, not to the window, so each call registers a class
// of its own under a counted name. The caller destroys the window.
HWND MakeWindow(const wchar_t* title, int x, int y, int width, int height, COLORREF colour) {
    static int count = 0;
    std::wstring cls = L"CaptureTestWindow" + std::to_wstring(++count);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(colour);
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, cls.c_str(), title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    // Paints at once instead of waiting for the message loop to deliver WM_PAINT.
    UpdateWindow(w);
    return w;
}

// Mouse messages carry client coordinates. Screen positions can be passed here because the overlay
// starts at 0,0, as the first test checks.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

struct Picture {
    UINT width = 0, height = 0;
    Gdiplus::Color centre;
};

// GDI+ must be running. The constructor reports a bad or missing file only through its status. The
// bitmap keeps the file open until it is destroyed on return; held any longer, it would stop the
// next capture from deleting the picture.
bool LoadPicture(const std::wstring& path, Picture& out) {
    Gdiplus::Bitmap bitmap(path.c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
    out.width = bitmap.GetWidth();
    out.height = bitmap.GetHeight();
    bitmap.GetPixel(out.width / 2, out.height / 2, &out.centre);
    return true;
}

class ScreenCuttingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A picture left by an earlier run would occupy the first name and shift the paths the
        // tests expect to screen_cutting1.jpg.
        RemoveTree(CScreenCutting::CaptureFolder());
        owner_ = MakeWindow(L"owner", 1200, 700, 300, 200, RGB(255, 255, 255));
        // A red window with a button, away from everything else.
        target_ = MakeWindow(L"target", 100, 100, 400, 300, RGB(255, 0, 0));
        button_ = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE, 20, 30, 120, 40, target_, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        Pump(500);
    }
    void TearDown() override {
        // The button is a child of this window and is destroyed with it.
        DestroyWindow(target_);
        DestroyWindow(owner_);
        Pump(100);
    }
    // Whether the owner got the saved message, taking it off its queue.
    bool OwnerWasTold() {
        // With the same message as lower and upper bound, nothing else is taken. Each call removes
        // one message, so after a single capture a second call returns false.
        MSG msg;
        return PeekMessageW(&msg, owner_, capture::kScreenCutSaved, capture::kScreenCutSaved, PM_REMOVE) != FALSE;
    }
    // SendMessageW returns only after the overlay has handled the message, so the whole gesture is
    // done when this returns, without touching the real mouse. Equal or close end points make a
    // click.
    void Drag(CScreenCutting& cut, int x1, int y1, int x2, int y2) {
        SendMessageW(cut.window(), WM_LBUTTONDOWN, MK_LBUTTON, At(x1, y1));
        SendMessageW(cut.window(), WM_MOUSEMOVE, MK_LBUTTON, At((x1 + x2) / 2, (y1 + y2) / 2));
        SendMessageW(cut.window(), WM_LBUTTONUP, 0, At(x2, y2));
    }

    HWND owner_ = nullptr, target_ = nullptr, button_ = nullptr;
};

}  // namespace

TEST_F(ScreenCuttingTest, DragSavesTheUndimmedRectangleAndTellsTheOwner) {
    CScreenCutting cut;
    {
        // Lives only for the start of the capture. GetWindowRect and GetSystemMetrics below answer
        // according to the awareness of the calling thread, so it must be restored before they are
        // used.
        UnawareThread unaware;
        cut.StartCapture(owner_);
    }
    ASSERT_TRUE(cut.IsOpen());
    EXPECT_FALSE(IsWindowVisible(owner_)) << "the owner is hidden while the overlay is up";
    RECT r;
    GetWindowRect(cut.window(), &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(GetWindowLongW(cut.window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(SeesPhysicalPixels(cut.window())) << "started from a DPI-unaware thread";
    Pump(100);

    // From bottom right to top left, inside the red client area.
    Drag(cut, 350, 300, 250, 250);
    EXPECT_FALSE(cut.IsOpen());
    EXPECT_TRUE(IsWindowVisible(owner_));
    EXPECT_TRUE(OwnerWasTold());
    EXPECT_EQ(cut.savedPath(), CScreenCutting::CaptureFolder() + L"\\screen_cutting.jpg");
    Picture p;
    ASSERT_TRUE(LoadPicture(cut.savedPath(), p));
    // The corners arrive in reverse order and are sorted: 350 - 250 = 100 wide, 300 - 250 = 50
    // high.
    EXPECT_EQ(p.width, 100u);
    EXPECT_EQ(p.height, 50u);
    EXPECT_GT(p.centre.GetR(), 200) << "the saved pixels are not dimmed";
    EXPECT_LT(p.centre.GetG(), 60);
}

TEST_F(ScreenCuttingTest, ClickSnapsToTheControlOrTheWindow) {
    RECT button, outer, client;
    GetWindowRect(button_, &button);
    GetWindowRect(target_, &outer);
    GetClientRect(target_, &client);
    // Converts both corners of the rectangle from client to screen coordinates, the null window
    // standing for the screen.
    MapWindowPoints(target_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Expected sizes come from the real windows, so they hold for any theme or frame width. The
    // button's release is 5 and 6 pixels from the press, about 7.8 in all, and so within the 8
    // pixels that count as a click.
    struct Case {
        const char* name;
        POINT press, release;
        LONG width, height;
    } cases[] = {
        {"button", {button.left + 10, button.top + 10}, {button.left + 15, button.top + 16},
         button.right - button.left, button.bottom - button.top},
        // The title bar: the outer top edge down to the client area's bottom.
        {"title bar", {client.left + 200, outer.top + 5}, {client.left + 200, outer.top + 5},
         client.right - client.left, client.bottom - outer.top},
    };
    for (const Case& c : cases) {
        CScreenCutting cut;
        cut.StartCapture(owner_);
        ASSERT_TRUE(cut.IsOpen()) << c.name;
        Drag(cut, c.press.x, c.press.y, c.release.x, c.release.y);
        // Also empties the queue, so a message from this case can't pass for one from the next.
        ASSERT_TRUE(OwnerWasTold()) << c.name;
        Picture p;
        ASSERT_TRUE(LoadPicture(cut.savedPath(), p)) << c.name;
        EXPECT_EQ(LONG(p.width), c.width) << c.name;
        EXPECT_EQ(LONG(p.height), c.height) << c.name;
    }
}

TEST_F(ScreenCuttingTest, CancelsSaveNothingAndShowTheOwnerAgain) {
    struct Case {
        const char* name;
        void (*act)(HWND overlay);
    } cases[] = {
        {"escape", [](HWND o) { SendMessageW(o, WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"right click", [](HWND o) { SendMessageW(o, WM_RBUTTONDOWN, MK_RBUTTON, At(300, 300)); }},
        {"capture lost, then release",
         [](HWND o) {
             SendMessageW(o, WM_LBUTTONDOWN, MK_LBUTTON, At(300, 300));
             // Windows tells the window that loses the mouse capture with WM_CAPTURECHANGED. The
             // release sent afterwards would span 100 by 100 pixels, yet must not save them.
             ReleaseCapture();
             SendMessageW(o, WM_LBUTTONUP, 0, At(400, 400));
         }},
        {"click on nothing", [](HWND o) {
             // This point lies outside both test windows, the target ending at x = 500 and the
             // owner starting at 1200. One pixel of movement is a click, and with no rectangle to
             // snap to the selection is empty. Another program's window at this spot would change
             // the result.
             SendMessageW(o, WM_LBUTTONDOWN, MK_LBUTTON, At(900, 20));
             SendMessageW(o, WM_LBUTTONUP, 0, At(901, 20));
         }},
    };
    for (const Case& c : cases) {
        CScreenCutting cut;
        cut.StartCapture(owner_);
        ASSERT_TRUE(cut.IsOpen()) << c.name;
        c.act(cut.window());
        EXPECT_FALSE(cut.IsOpen()) << c.name;
        EXPECT_TRUE(IsWindowVisible(owner_)) << c.name;
        EXPECT_FALSE(OwnerWasTold()) << c.name;
        EXPECT_TRUE(cut.savedPath().empty()) << c.name;
    }
    // SetUp removed the folder, so a picture found here could only come from one of the cancelled
    // captures.
    EXPECT_FALSE(FileExists(CScreenCutting::CaptureFolder() + L"\\screen_cutting.jpg"));
}

TEST_F(ScreenCuttingTest, NextCaptureReusesTheNameAndTheEndRemovesThePictures) {
    const std::wstring first = CScreenCutting::CaptureFolder() + L"\\screen_cutting.jpg";
    {
        CScreenCutting cut;
        cut.StartCapture(owner_);
        Drag(cut, 150, 150, 250, 250);
        EXPECT_EQ(cut.savedPath(), first);
        // Somebody else's file with the next name stays untouched.
        ASSERT_TRUE(WriteFileBytes(CScreenCutting::CaptureFolder() + L"\\screen_cutting1.jpg", "x"));
        // The same object captures again. It deletes its earlier picture first, which frees the
        // first name; otherwise the search would go on past screen_cutting1.jpg to number 2.
        cut.StartCapture(owner_);
        EXPECT_FALSE(FileExists(first)) << "the previous picture goes when the next capture opens";
        Drag(cut, 150, 150, 200, 180);
        EXPECT_EQ(cut.savedPath(), first);
        Picture p;
        ASSERT_TRUE(LoadPicture(first, p));
        // 200 - 150 = 50, while the first picture was 100 wide, so this is the new one.
        EXPECT_EQ(p.width, 50u);
        OwnerWasTold();
        OwnerWasTold();
    }
    // The object was destroyed at the closing brace above. That clears the folder of its files,
    // including the one the test wrote itself, but keeps the folder.
    EXPECT_FALSE(FileExists(first));
    EXPECT_FALSE(FileExists(CScreenCutting::CaptureFolder() + L"\\screen_cutting1.jpg"));
    EXPECT_TRUE(FileExists(CScreenCutting::CaptureFolder())) << "the folder itself stays";
}
