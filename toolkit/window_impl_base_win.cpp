#include "toolkit/window_impl_base.h"

#include <algorithm>

#include "toolkit/control.h"

namespace toolkit {

namespace {
constexpr UINT kMsgWindowInit = WM_APP + 0x2F0;

bool IsPassiveForCaption(CControlUI* c) {
    // Dragging starts on plain areas of the caption, not on active controls.
    if (!c) return true;
    return !(c->GetInterface(L"Button") || c->GetInterface(L"NativeHost") || c->GetInterface(L"Combo") ||
             c->GetInterface(L"ScrollBar") || c->GetInterface(L"List"));
}
}  // namespace

// ---- CWindowWnd ----

bool CWindowWnd::RegisterWindowClass() {
    HINSTANCE instance = CPaintManagerUI::GetInstance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(instance, GetWindowClassName(), &wc)) return true;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = GetClassStyle();
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = GetWindowClassName();
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                        HMENU menu) {
    if (!RegisterWindowClass()) return nullptr;
    return CreateWindowExW(exStyle, GetWindowClassName(), name ? name : L"", style, x, y, cx, cy, parent, menu,
                           CPaintManagerUI::GetInstance(), this);
}

HWND CWindowWnd::Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT& rc, HMENU menu) {
    return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, menu);
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!IsWindow(hwnd_)) return;
    ::ShowWindow(hwnd_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
    HWND hwnd = hwnd_;
    if (!IsWindow(hwnd)) return IDCANCEL;
    HWND owner = GetWindow(hwnd, GW_OWNER);
    UINT result = IDCANCEL;
    modalSlot_ = &result;
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    if (owner) EnableWindow(owner, FALSE);
    MSG msg;
    bool quit = false;
    // The object may delete itself when its window goes; only locals are used here.
    while (IsWindow(hwnd)) {
        int got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            quit = got == 0;
            break;
        }
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (owner) {
        EnableWindow(owner, TRUE);
        if (IsWindowVisible(owner)) SetForegroundWindow(owner);
    }
    if (quit) PostQuitMessage((int)msg.wParam);
    return result;
}

void CWindowWnd::Close(UINT ret) {
    if (IsWindow(hwnd_)) ::PostMessageW(hwnd_, WM_CLOSE, (WPARAM)ret, 0);
}

void CWindowWnd::CenterWindow() {
    if (!IsWindow(hwnd_)) return;
    RECT rc;
    GetWindowRect(hwnd_, &rc);
    HWND owner = GetWindow(hwnd_, GW_OWNER);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : hwnd_, MONITOR_DEFAULTTONEAREST), &mi);
    RECT area = mi.rcWork;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = area.left + ((area.right - area.left) - w) / 2;
    int y = area.top + ((area.bottom - area.top) - h) / 2;
    x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - w));
    y = std::max<int>(mi.rcWork.top, std::min<int>(y, mi.rcWork.bottom - h));
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT resourceId) {
    HINSTANCE inst = CPaintManagerUI::GetInstance();
    auto big = (HICON)LoadImageW(inst, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                 GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
    auto small = (HICON)LoadImageW(inst, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    if (big) ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, (LPARAM)big);
    if (small) ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, (LPARAM)small);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    RECT rc;
    if (!GetClientRect(hwnd_, &rc)) return;
    if (cx >= 0) rc.right = cx;
    if (cy >= 0) rc.bottom = cy;
    SetWindowPos(hwnd_, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(hwnd_, msg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(hwnd_, msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self;
    if (msg == WM_NCCREATE) {
        self = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)self);
    } else {
        self = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_CLOSE && self->modalSlot_) {
        *self->modalSlot_ = (UINT)wParam;
        HWND owner = GetWindow(hwnd, GW_OWNER);
        if (owner) EnableWindow(owner, TRUE);   // so that activation returns to the owner
    }
    if (msg == WM_NCDESTROY) {
        LRESULT r = self->HandleMessage(msg, wParam, lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        self->modalSlot_ = nullptr;
        self->OnFinalMessage(hwnd);
        return r;
    }
    return self->HandleMessage(msg, wParam, lParam);
}

// ---- WindowImplBase ----

void WindowImplBase::Notify(TNotifyUI& msg) {
    if (msg.sType == notify::kClick) OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") Close(IDCLOSE);
    else if (name == L"btnMin") ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"btnMax") ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == L"btnRestore") ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
}

LRESULT WindowImplBase::MessageHandler(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
    if (msg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
        LRESULT r = ResponseDefaultKeyEvent(wParam);
        handled = r != 0;
        return r;
    }
    return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
    if (wParam == VK_ESCAPE) {
        Close(IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

void WindowImplBase::FadeInOut(DWORD milliseconds, DWORD flags) {
    if (IsWindow(hwnd_)) AnimateWindow(hwnd_, milliseconds, flags);
}

void WindowImplBase::ShakeWindow(int times) {
    if (!IsWindow(hwnd_)) return;
    RECT rc;
    GetWindowRect(hwnd_, &rc);
    const int offsets[] = {8, 0, -8, 0};
    for (int i = 0; i < times; ++i) {
        for (int dx : offsets) {
            SetWindowPos(hwnd_, nullptr, rc.left + dx, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            UpdateWindow(hwnd_);
            Sleep(20);
        }
    }
    SetWindowPos(hwnd_, nullptr, rc.left, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowImplBase::OnFinalMessage(HWND) {
    pm_.RemoveNotifier(this);
    pm_.RemoveMessageFilter(this);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = TRUE;
    LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
    style &= ~WS_CAPTION;
    SetWindowLongW(hwnd_, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);

    pm_.Init(hwnd_);
    pm_.AddMessageFilter(this);
    pm_.SetLayoutFolder(GetSkinFolder());
    CControlUI* root = builder_.Create(GetSkinFile(), nullptr, this, &pm_);
    if (!root) {
        OutputDebugStringW((L"skin: cannot build " + GetSkinFile() + L": " + builder_.GetLastError() + L"\n").c_str());
        return -1;
    }
    layoutLoaded_ = true;
    pm_.AttachDialog(root);
    pm_.AddNotifier(this);
    SIZE size = pm_.GetInitSize();
    if (size.cx > 0 && size.cy > 0)
        SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    pm_.UpdateLayout();
    // The system draws the drop shadow around the borderless window.
    if (pm_.GetShadowSize() > 0) {
        ULONG_PTR classStyle = GetClassLongPtrW(hwnd_, GCL_STYLE);
        if (!(classStyle & CS_DROPSHADOW)) SetClassLongPtrW(hwnd_, GCL_STYLE, classStyle | CS_DROPSHADOW);
    }
    Init();
    ::PostMessageW(hwnd_, kMsgWindowInit, 0, 0);
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    handled = TRUE;
    bool wasZoomed = IsZoomed(hwnd_) != FALSE;
    LRESULT r = DefWindowProcW(hwnd_, msg, wParam, lParam);
    if (IsWindow(hwnd_) && wasZoomed != (IsZoomed(hwnd_) != FALSE)) {
        bool zoomed = IsZoomed(hwnd_) != FALSE;
        if (CControlUI* max = pm_.FindControl(L"btnMax")) max->SetVisible(!zoomed);
        if (CControlUI* restore = pm_.FindControl(L"btnRestore")) restore->SetVisible(zoomed);
    }
    return r;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnTimer(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
    handled = TRUE;
    POINT pt = CDuiPoint(lParam);
    ScreenToClient(hwnd_, &pt);
    RECT client;
    GetClientRect(hwnd_, &client);
    if (!IsZoomed(hwnd_)) {
        RECT box = pm_.GetSizeBox();
        if (box.left || box.top || box.right || box.bottom) {
            bool left = pt.x < client.left + box.left, right = pt.x >= client.right - box.right;
            bool top = pt.y < client.top + box.top, bottom = pt.y >= client.bottom - box.bottom;
            if (top && left) return HTTOPLEFT;
            if (top && right) return HTTOPRIGHT;
            if (bottom && left) return HTBOTTOMLEFT;
            if (bottom && right) return HTBOTTOMRIGHT;
            if (top) return HTTOP;
            if (bottom) return HTBOTTOM;
            if (left) return HTLEFT;
            if (right) return HTRIGHT;
        }
    }
    RECT cap = pm_.GetCaptionRect();
    if (pt.x >= client.left + cap.left && pt.x < client.right - cap.right && pt.y >= cap.top && pt.y < cap.bottom) {
        if (IsPassiveForCaption(pm_.FindControl(pt))) return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
    handled = TRUE;
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &mi);
    info->ptMaxPosition = {mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
    info->ptMaxSize = {mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
    SIZE minimum = pm_.GetMinInfo();
    if (minimum.cx > 0) info->ptMinTrackSize.x = minimum.cx;
    if (minimum.cy > 0) info->ptMinTrackSize.y = minimum.cy;
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = FALSE;
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kMsgWindowInit) {
        if (pm_.GetRoot()) pm_.SendNotify(pm_.GetRoot(), notify::kWindowInit);
        return 0;
    }
    LRESULT result = 0;
    BOOL handled = TRUE;
    switch (msg) {
    case WM_CREATE: result = OnCreate(msg, wParam, lParam, handled); break;
    case WM_CLOSE: result = OnClose(msg, wParam, lParam, handled); break;
    case WM_DESTROY: result = OnDestroy(msg, wParam, lParam, handled); break;
    case WM_NCACTIVATE:
        if (!IsIconic(hwnd_)) return wParam == 0 ? TRUE : FALSE;
        handled = FALSE;
        break;
    case WM_NCCALCSIZE: return 0;
    case WM_NCPAINT: return 0;
    case WM_NCHITTEST: result = OnNcHitTest(msg, wParam, lParam, handled); break;
    case WM_GETMINMAXINFO: result = OnGetMinMaxInfo(msg, wParam, lParam, handled); break;
    case WM_SIZE: result = OnSize(msg, wParam, lParam, handled); break;
    case WM_SYSCOMMAND: result = OnSysCommand(msg, wParam, lParam, handled); break;
    case WM_KEYDOWN: result = OnKeyDown(msg, wParam, lParam, handled); break;
    case WM_TIMER: result = OnTimer(msg, wParam, lParam, handled); break;
    default:
        result = HandleCustomMessage(msg, wParam, lParam, handled);
        break;
    }
    if (handled) return result;
    if (pm_.MessageHandler(msg, wParam, lParam, result)) return result;
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace toolkit
