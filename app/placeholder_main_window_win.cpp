// Stands in for the main window until the main window module is built: a
// small window of the main window's class and title that says so. It keeps
// the start-up, single instance and shutdown testable end to end.
#include <windows.h>

#include "main_window.h"

namespace {

const wchar_t kNotice[] = L"主窗口尚未构建。\r\n此版本只包含程序的启动部分，关闭此窗口即退出。";

LRESULT CALLBACK PlaceholderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        InflateRect(&r, -24, -24);
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawTextW(dc, kNotice, -1, &r, DT_LEFT | DT_WORDBREAK);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = PlaceholderProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kMainWindowClass;
    if (!RegisterClassExW(&wc)) return nullptr;
    // A layout would size the real window; the notice needs this much.
    return CreateWindowExW(0, kMainWindowClass, kMainWindowTitle, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION, 0, 0,
                           420, 160, nullptr, nullptr, instance, nullptr);
}
