// CPaintManagerUI's window messages: each group (painting, timers, mouse,
// native child windows, posted notifications) has its handler.
#include "toolkit/paint_manager.h"

#include <commctrl.h>
#include <richedit.h>

#include <vector>

#include "toolkit/control.h"
#include "toolkit/input_controls.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace toolkit {

// Picks the control an event goes to and sends it. The point is in client coordinates. A captured
// control comes before the one under the pointer for moves and button releases.
void CPaintManagerUI::DispatchMouse(int type, POINT pt, WPARAM wParam, LPARAM lParam) {
    TEventUI ev;
    ev.Type = type;
    ev.ptMouse = pt;
    ev.wParam = wParam;
    ev.lParam = lParam;
    ev.dwTimestamp = GetTickCount();
    ev.wKeyState = (WORD)wParam;
    switch (type) {
    case UIEVENT_MOUSEMOVE: {
        // During a drag the captured control gets the moves even outside its rectangle, and hover
        // stays frozen until the release.
        if (capture_) {
            ev.pSender = capture_;
            capture_->DoEvent(ev);
            return;
        }
        CControlUI* hit = FindControl(pt);
        if (hit != hover_) {
            CControlUI* old = hover_;
            // hover_ changes before the leave event goes out, and the steps below test hover_
            // rather than hit, since a handler may have changed it meanwhile.
            hover_ = hit;
            if (old) {
                TEventUI leave = ev;
                leave.Type = UIEVENT_MOUSELEAVE;
                leave.pSender = old;
                old->DoEvent(leave);
            }
            if (hover_) {
                TEventUI enter = ev;
                enter.Type = UIEVENT_MOUSEENTER;
                enter.pSender = hover_;
                hover_->DoEvent(enter);
            }
            UpdateToolTip(hover_);
        }
        if (hover_) {
            ev.pSender = hover_;
            hover_->DoEvent(ev);
        }
        return;
    }
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    case UIEVENT_RBUTTONDOWN: {
        CControlUI* hit = FindControl(pt);
        // A disabled control takes neither capture nor focus, and the press is dropped.
        if (!hit || !hit->IsEnabled()) return;
        // The right button takes no capture, because no right-button release is dispatched that
        // would end it.
        if (type != UIEVENT_RBUTTONDOWN) {
            capture_ = hit;
            SetCapture(hwnd_);
        }
        focus_ = hit;
        ev.pSender = hit;
        hit->DoEvent(ev);
        return;
    }
    case UIEVENT_BUTTONUP: {
        CControlUI* target = capture_;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with capture_
        // still set, that handler would deliver a second button-up.
        capture_ = nullptr;
        if (GetCapture() == hwnd_) ReleaseCapture();
        if (target) {
            ev.pSender = target;
            target->DoEvent(ev);
        }
        return;
    }
    case UIEVENT_SCROLLWHEEL: {
        CControlUI* hit = FindControl(pt);
        if (hit) {
            ev.pSender = hit;
            hit->DoEvent(ev);
        }
        return;
    }
    }
}

// False lets the window carry on with the message, so several cases act on it and still return
// false. Filters run before the controls, and the first one to handle a message ends the search.
bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!hwnd_) return false;
    // The test against 0 keeps WM_NULL from matching should the registered message number be 0.
    if (msg == TaskbarCreatedMessage() && msg != 0 && trayIcon_ && root_) {
        // The old icon went with the old taskbar; the window still sees the message.
        trayAdded_ = false;
        AddTrayIcon();
    }
    // Walks a copy, so a filter may add or remove filters while it runs.
    for (auto* filter : std::vector<IMessageFilterUI*>(filters_)) {
        bool handled = false;
        LRESULT r = filter->MessageHandler(msg, wParam, lParam, handled);
        if (handled) {
            result = r;
            return true;
        }
    }
    switch (msg) {
    case WM_PAINT:
        Paint();
        result = 0;
        return true;
    case WM_ERASEBKGND:
        // Claims the background is erased, which avoids flicker, as Paint draws the whole picture
        // through the back buffer.
        result = 1;
        return true;
    case WM_SIZE:
        if (root_) UpdateLayout();
        return false;
    case WM_DPICHANGED:
        OnDpiChanged(wParam, lParam);
        result = 0;
        return true;
    case WM_TIMER: return OnTimer(wParam, result);
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_CAPTURECHANGED:
    case WM_MOUSEWHEEL:
    case WM_SETCURSOR: return OnMouseMessage(msg, wParam, lParam, result);
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: return OnNativeChildMessage(msg, wParam, lParam, result);
    case kMsgAsyncNotify:
        DeliverAsyncNotifications();
        result = 0;
        return true;
    case WM_DESTROY:
        RemoveTrayIcon();
        // The timers are stopped here while the window handle is still valid.
        for (auto& t : timers_) ::KillTimer(hwnd_, t.winId);
        timers_.clear();
        return false;
    }
    return false;
}

bool CPaintManagerUI::OnTimer(WPARAM winId, LRESULT& result) {
    for (auto& t : timers_) {
        // Window timer ids differ from the controls' own ids, so the event carries t.id. An
        // unknown id returns false and is left to the window.
        if (t.winId != winId) continue;
        TEventUI ev;
        ev.Type = UIEVENT_TIMER;
        ev.pSender = t.control;
        ev.wParam = t.id;
        ev.dwTimestamp = GetTickCount();
        // The handler may set or kill timers and so change timers_; neither t nor the loop is used
        // after this call.
        t.control->DoEvent(ev);
        result = 0;
        return true;
    }
    return false;
}

// Mouse messages become the controls' events: hover, buttons, capture,
// wheel and cursor.
bool CPaintManagerUI::OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_MOUSEMOVE:
        // Windows sends WM_MOUSELEAVE only on request, and one request yields one message. The
        // flag is cleared on leaving, so the next move asks again, as it does after a failed
        // request.
        if (!mouseTracking_) {
            TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd_, 0};
            mouseTracking_ = TrackMouseEvent(&tme) != FALSE;
        }
        DispatchMouse(UIEVENT_MOUSEMOVE, CDuiPoint(lParam), wParam, lParam);
        return false;
    case WM_MOUSELEAVE:
        mouseTracking_ = false;
        // With a button held, the captured control keeps its hover state although the pointer has
        // left the window.
        if (hover_ && !capture_) {
            TEventUI leave;
            leave.Type = UIEVENT_MOUSELEAVE;
            leave.pSender = hover_;
            CControlUI* old = hover_;
            hover_ = nullptr;
            old->DoEvent(leave);
            UpdateToolTip(nullptr);
        }
        return false;
    case WM_LBUTTONDOWN: DispatchMouse(UIEVENT_BUTTONDOWN, CDuiPoint(lParam), wParam, lParam); return false;
    case WM_LBUTTONDBLCLK: DispatchMouse(UIEVENT_DBLCLICK, CDuiPoint(lParam), wParam, lParam); return false;
    case WM_LBUTTONUP: DispatchMouse(UIEVENT_BUTTONUP, CDuiPoint(lParam), wParam, lParam); return false;
    case WM_RBUTTONDOWN: DispatchMouse(UIEVENT_RBUTTONDOWN, CDuiPoint(lParam), wParam, lParam); return false;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture. When another window takes it mid-press, the
        // control still gets its button-up, at a point outside the client area so that it need not
        // pass for a click.
        if ((HWND)lParam != hwnd_ && capture_) {
            TEventUI up;
            up.Type = UIEVENT_BUTTONUP;
            up.pSender = capture_;
            up.ptMouse = {-1, -1};
            CControlUI* target = capture_;
            capture_ = nullptr;
            target->DoEvent(up);
        }
        return false;
    case WM_MOUSEWHEEL: {
        POINT pt = CDuiPoint(lParam);
        // Wheel messages carry screen coordinates, unlike the other mouse messages here.
        ScreenToClient(hwnd_, &pt);
        DispatchMouse(UIEVENT_SCROLLWHEEL, pt, wParam, lParam);
        result = 0;
        return true;
    }
    case WM_SETCURSOR: {
        // Borders and native child windows keep their own cursors. The message carries no
        // position, so it is asked for below.
        if (LOWORD(lParam) != HTCLIENT || (HWND)wParam != hwnd_) return false;
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(hwnd_, &pt);
        CControlUI* hit = FindControl(pt);
        if (!hit) return false;
        TEventUI ev;
        ev.Type = UIEVENT_SETCURSOR;
        ev.pSender = hit;
        ev.ptMouse = pt;
        hit->DoEvent(ev);
        result = TRUE;
        return true;
    }
    }
    return false;
}

// Native child windows (edit boxes): their notifications reach the control
// that hosts them, and they are coloured like the skin.
bool CPaintManagerUI::OnNativeChildMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) {
        HDC dc = (HDC)wParam;
        SetTextColor(dc, RGB(0x2B, 0x33, 0x40));
        SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
        // A stock brush is never deleted, so handing it out on each message leaks nothing.
        result = (LRESULT)GetStockObject(WHITE_BRUSH);
        return true;
    }
    HWND child = (HWND)lParam;
    // Menu and accelerator commands have no child handle and pass on to the window.
    if (!child || !root_) return false;
    CControlUI* owner = root_->FindControl(
        [child](CControlUI* c) {
            auto* host = static_cast<CNativeHostUI*>(c->GetInterface(L"NativeHost"));
            return host && host->GetNativeWindow() == child;
        },
        false);
    if (!owner) return false;
    WORD code = HIWORD(wParam);
    if (code == EN_CHANGE) SendNotify(owner, L"textchanged");
    // Changed text can alter the scroll range as well as the position, so a rich edit host is
    // brought up to date on each of these codes.
    if (code == EN_CHANGE || code == EN_VSCROLL || code == EN_UPDATE) {
        if (auto* rich = static_cast<CRichEditUI*>(owner->GetInterface(L"RichEdit"))) rich->UpdateScrollFromNative();
    }
    // The native window already has the keyboard focus, so only the record is updated.
    if (code == EN_SETFOCUS) focus_ = owner;
    result = 0;
    return true;
}

void CPaintManagerUI::DeliverAsyncNotifications() {
    // The queue is moved out first, so a notification queued by a listener goes into a fresh queue
    // instead of the vector being walked.
    auto pending = std::move(asyncNotify_);
    asyncNotify_.clear();
    for (auto& n : pending) {
        if (!n.pSender) continue;
        // Copied for each notification, so a listener may add or remove listeners, with effect
        // from the next one.
        for (auto* notifier : std::vector<INotifyUI*>(notifiers_)) notifier->Notify(n);
    }
}

}  // namespace toolkit
