// The plain Win32 form of the message dialog, laid out like dlg_message.xml
// (380 x 180 at 96 DPI, icon, text, bottom buttons) with the same results.
// Used where the skin cannot be loaded. Lengths follow the system DPI, as the
// system's message font does.
#include <windows.h>

#include <mutex>

#include "message_dialog.h"

namespace {

// Its own class: the skinned dialogs register "KovaOCRDialogClass" with the
// toolkit's window procedure.
const wchar_t kClassName[] = L"KovaOCRPlainDialogClass";
constexpr int kWidth = 380, kHeight = 180;

struct DialogState {
    int result = kMessageClose;
    bool done = false;
    HFONT font = nullptr;
};

LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        break;
    case WM_COMMAND:
        if (state && HIWORD(wp) == BN_CLICKED) {
            int id = LOWORD(wp);
            if (id == kYesButtonId || id == kCloseButtonId || id == kLeftButtonId) {
                state->result = id;
                DestroyWindow(hwnd);
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        if (state) state->done = true;
        return 0;
    case WM_CTLCOLORSTATIC:
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterDialogClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_SAVEBITS;  // 2059
        wc.lpfnWndProc = DialogProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc);
    });
}

HFONT MessageFont() {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// A 96-DPI length at the system DPI.
int Scaled(int value) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return MulDiv(value, dpi > 0 ? dpi : 96, 96);
}

RECT Scaled(RECT r) { return {Scaled(r.left), Scaled(r.top), Scaled(r.right), Scaled(r.bottom)}; }

HWND Child(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int id, RECT skinRect, HFONT font) {
    const RECT r = Scaled(skinRect);
    HWND w = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return w;
}

void CenterOn(HWND hwnd, HWND owner) {
    RECT box;
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner) || !GetWindowRect(owner, &box))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &box, 0);
    RECT self;
    GetWindowRect(hwnd, &self);
    int w = self.right - self.left, h = self.bottom - self.top;
    SetWindowPos(hwnd, nullptr, box.left + (box.right - box.left - w) / 2, box.top + (box.bottom - box.top - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int RunPlainMessageDialog(HWND owner, const MessageDialogTexts& texts, unsigned style) {
    RegisterDialogClass();
    DialogState state;
    state.font = MessageFont();
    RECT frame = {0, 0, Scaled(kWidth), Scaled(kHeight)};
    DWORD windowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&frame, windowStyle, FALSE, WS_EX_DLGMODALFRAME);
    HWND hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, texts.caption.c_str(), windowStyle, 0, 0,
                                frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                                GetModuleHandleW(nullptr), &state);
    if (!hwnd) {
        DeleteObject(state.font);
        return kMessageClose;
    }

    const wchar_t* icon = style & MB_ICONINFORMATION ? IDI_INFORMATION
                          : style & MB_ICONERROR     ? IDI_ERROR
                          : style & MB_ICONWARNING   ? IDI_WARNING
                                                     : IDI_INFORMATION;
    HWND iconControl = Child(hwnd, L"STATIC", L"", WS_VISIBLE | SS_ICON, -1, {24, 34, 56, 66}, state.font);
    SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
    Child(hwnd, L"STATIC", texts.text, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, -1, {72, 30, kWidth - 24, 118}, state.font);

    // Bottom row, right to left: the closing button, "btnYes", "btnLeft".
    bool twoButtons = style & MB_YESNO;
    std::wstring yes = texts.yesText.empty() ? L"确定" : texts.yesText;
    std::wstring close = texts.closeText.empty() ? L"取消" : texts.closeText;
    if (!twoButtons) close = yes;  // single button, answering 7
    RECT slot = {kWidth - 24 - 88, kHeight - 48, kWidth - 24, kHeight - 18};
    Child(hwnd, L"BUTTON", close, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kCloseButtonId, slot, state.font);
    OffsetRect(&slot, -100, 0);
    Child(hwnd, L"BUTTON", yes, (twoButtons ? WS_VISIBLE : 0) | WS_TABSTOP | BS_DEFPUSHBUTTON, kYesButtonId, slot,
          state.font);
    if (twoButtons) OffsetRect(&slot, -100, 0);
    Child(hwnd, L"BUTTON", texts.leftText, (texts.leftText.empty() ? 0 : WS_VISIBLE) | WS_TABSTOP | BS_PUSHBUTTON,
          kLeftButtonId, slot, state.font);

    CenterOn(hwnd, owner);
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);

    MSG msg;
    while (!state.done) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(int(msg.wParam));  // hand the quit on to the outer loop
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
            break;
        }
        if (!IsDialogMessageW(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (ownerWasEnabled) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
    DeleteObject(state.font);
    return state.result;
}
