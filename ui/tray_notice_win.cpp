/*
 * Builds a layered popup sized to its text and lets two timers end it. ShowTrayNotice removes the
 * earlier window, measures and places the new one and starts the stay timer; NoticeProc then
 * changes to the fade timer, which lowers the opacity until the window is destroyed. The text
 * travels as the window title, which Paint reads back. The current window, its opacity and the
 * cached font are shared by these functions without a lock.
 */
#include "tray_notice.h"

#include <shellapi.h>

#include <algorithm>

#include "toolkit/paint_manager.h"

namespace {

constexpr UINT_PTR kStayTimer = 1, kFadeTimer = 2;
constexpr UINT kStayMs = 2000, kFadeStepMs = 30;
// Fading from 245 in steps of 25 leaves 20 after nine ticks, and the tenth tick closes the window:
// about 300 ms at 30 ms a tick.
constexpr BYTE kOpaque = 245, kFadeStep = 25;
constexpr int kMargin = 12, kPaddingX = 18, kHeight = 44;

HWND notice = nullptr;
BYTE alpha = kOpaque;
HFONT font = nullptr;
int fontDpi = 0;

// The notice sits in the main monitor's work area: its lengths (given at
// 96 DPI) follow that monitor's DPI.
int Scaled(int value) { return MulDiv(value, toolkit::CPaintManagerUI::GetMainMonitorDPI(), 96); }

// The font is kept from one notice to the next and made again only when the main monitor's DPI has
// changed. Callers must not delete it.
HFONT NoticeFont() {
    const int dpi = toolkit::CPaintManagerUI::GetMainMonitorDPI();
    if (font && fontDpi != dpi) {
        DeleteObject(font);
        font = nullptr;
    }
    if (!font) {
        fontDpi = dpi;
        LOGFONTW lf = {};
        // A negative height asks for the character height without the internal leading. At 144
        // DPI, 14 becomes -21.
        lf.lfHeight = -Scaled(14);
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = CLEARTYPE_QUALITY;
        wcscpy(lf.lfFaceName, L"微软雅黑");
        font = CreateFontIndirectW(&lf);
    }
    return font;
}

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH back = CreateSolidBrush(RGB(0x2B, 0x33, 0x40));
    FillRect(dc, &rc, back);
    DeleteObject(back);
    wchar_t text[512] = {};
    // The title is the text given to CreateWindowExW; the buffer takes up to 511 characters of it.
    GetWindowTextW(hwnd, text, 512);
    HGDIOBJ old = SelectObject(dc, NoticeFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    RECT inner = rc;
    InflateRect(&inner, -Scaled(kPaddingX), 0);
    // DT_NOPREFIX keeps an "&" as written, and DT_END_ELLIPSIS shortens text too long for the
    // widest notice.
    DrawTextW(dc, text, -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The old font goes back before the device context is released, and the cached one stays alive
    // for later paints.
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEACTIVATE:
        // Refuses activation but does not eat the click, so WM_LBUTTONUP still arrives and
        // dismisses the notice.
        return MA_NOACTIVATE;
    case WM_LBUTTONUP:
        DestroyWindow(hwnd);
        return 0;
    case WM_TIMER:
        if (wParam == kStayTimer) {
            // A window timer repeats until it is killed, so the stay timer must stop before the
            // fade begins.
            KillTimer(hwnd, kStayTimer);
            SetTimer(hwnd, kFadeTimer, kFadeStepMs, nullptr);
        } else if (wParam == kFadeTimer) {
            // Tested before subtracting, since alpha is a BYTE and would wrap round below 0 to
            // nearly opaque.
            if (alpha <= kFadeStep) {
                DestroyWindow(hwnd);
            } else {
                alpha = BYTE(alpha - kFadeStep);
                SetLayeredWindowAttributes(hwnd, 0, alpha, LWA_ALPHA);
            }
        }
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_DESTROY:
        // Clears the handle on every way out, by click, fade or replacement, so that
        // TrayNoticeWindow never returns this destroyed window.
        if (notice == hwnd) notice = nullptr;
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

bool RegisterNoticeClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = NoticeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kTrayNoticeClass;
    // A class that already exists counts as success. After a real failure the flag stays false, so
    // the next notice tries again.
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// Lower-right corner of the work area, or the corner next to the taskbar
// when it stands at the top or the left of the screen.
POINT NoticeOrigin(int width, int height) {
    // The whole main screen is the fallback for a failed work area query.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int margin = Scaled(kMargin);
    POINT at{work.right - width - margin, work.bottom - height - margin};
    APPBARDATA bar = {};
    bar.cbSize = sizeof bar;
    if (SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) {
        if (bar.uEdge == ABE_TOP) at.y = work.top + margin;
        if (bar.uEdge == ABE_LEFT) at.x = work.left + margin;
    }
    return at;
}

// Measures with the font that Paint draws with, so the width fits the text.
int TextWidth(const std::wstring& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, NoticeFont());
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

}  // namespace

void ShowTrayNotice(const std::wstring& text) {
    // DestroyWindow delivers WM_DESTROY before it returns, so notice is already null when the new
    // window is made.
    if (notice) DestroyWindow(notice);
    if (!RegisterNoticeClass()) return;
    // At 96 DPI, text 100 pixels wide needs 136 with its padding and is raised to 160; text 600
    // wide needs 636 and is held at 520.
    const int width = std::min(std::max(TextWidth(text) + 2 * Scaled(kPaddingX), Scaled(160)), Scaled(520));
    const int height = Scaled(kHeight);
    POINT at = NoticeOrigin(width, height);
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_LAYERED,
                                kTrayNoticeClass, text.c_str(), WS_POPUP, at.x, at.y, width, height, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return;
    notice = hwnd;
    alpha = kOpaque;
    // A layered window is not drawn until its attributes are set, so this comes before ShowWindow.
    SetLayeredWindowAttributes(hwnd, 0, alpha, LWA_ALPHA);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetTimer(hwnd, kStayTimer, kStayMs, nullptr);
}

HWND TrayNoticeWindow() { return notice; }
