/*
 * Gives tests and tools a window that runs a layout and keeps a record of what reaches it.
 * Notifications and custom messages are stored in the public vectors while `Pump` runs the message
 * loop on the calling thread, so a caller acts, pumps and then reads them. `ClickControl` posts
 * mouse messages to the window, and `SaveWindowPng` copies the screen.
 */
#include "skin_windows.h"

#include <objidl.h>
#include <gdiplus.h>

namespace skin_test {

using namespace toolkit;

SkinWindow::SkinWindow(std::wstring skinFolder, std::wstring skinFile, std::wstring className)
    : folder_(std::move(skinFolder)), file_(std::move(skinFile)), className_(std::move(className)) {}

// Records first, then calls `onNotify`, then the base, so the record is complete even when the
// base closes the window. With `passClicksToBase` off, clicks stop before the base; other
// notifications still go on.
void SkinWindow::Notify(TNotifyUI& msg) {
    notifications.push_back({msg.sType, msg.pSender ? msg.pSender->GetName() : L"", msg.wParam});
    if (onNotify) onNotify(msg);
    if (msg.sType != notify::kClick || passClicksToBase) WindowImplBase::Notify(msg);
}

CControlUI* SkinWindow::CreateControl(const wchar_t*) { return nullptr; }

LRESULT SkinWindow::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    if (msg == WM_MENU_COMMAND) {
        auto* cmd = reinterpret_cast<MenuCommand*>(wParam);
        menuCommands.push_back(cmd->szName);
        // wParam carries a pointer that the receiver must free. The name is copied into
        // `menuCommands` first, as `cmd` is gone after this.
        CPaintManagerUI::DeletePtr(cmd);
        handled = TRUE;
        return 0;
    }
    if (msg == WM_TRAY_NOTIFY) customMessages.push_back({msg, lParam});
    // Tray messages are recorded but still reported as unhandled, so normal processing goes on.
    handled = FALSE;
    return 0;
}

void SkinWindow::OnFinalMessage(HWND hwnd) {
    WindowImplBase::OnFinalMessage(hwnd);
    destroyed = true;
    // Must stay last, since no member may be touched afterwards. `deleteOnFinal` is only for
    // windows made with `new`.
    if (deleteOnFinal) delete this;
}

void Pump(DWORD ms, const std::function<bool()>& pred) {
    DWORD start = GetTickCount();
    MSG msg;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    while (GetTickCount() - start < ms) {
        if (pred && pred()) return;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The toolkit sees each message first; one it takes is not dispatched again.
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // Sleeps until input comes, at most 10 ms, so the time and `pred` are checked again
        // without a busy loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool CreateSkinWindow(SkinWindow& w, HWND owner, bool visible) {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (visible) style |= WS_VISIBLE;
    if (!w.Create(owner, L"", style, 0, 0, 0, 0, 0)) return false;
    w.CenterWindow();
    return true;
}

POINT CenterOf(CControlUI* control) {
    const RECT& rc = control->GetPos();
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// True means the clicks were posted, not that the control reacted; a disabled one stays silent.
bool ClickControl(SkinWindow& w, const std::wstring& name) {
    // Brings positions up to date, or the click could land where the control used to be.
    w.PaintManager().UpdateLayout();
    CControlUI* c = w.FindControl(name);
    if (!c) return false;
    POINT pt = CenterOf(c);
    LPARAM lp = MAKELPARAM(pt.x, pt.y);
    PostMessageW(w.GetHWND(), WM_MOUSEMOVE, 0, lp);
    PostMessageW(w.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, lp);
    PostMessageW(w.GetHWND(), WM_LBUTTONUP, 0, lp);
    Pump(80);
    return true;
}

static bool EncoderClsid(const wchar_t* mime, CLSID* clsid) {
    UINT num = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&num, &size);
    if (!size) return false;
    // `size` is in bytes and also covers the strings the entries point to, so it is more than
    // `num` entries need.
    std::vector<BYTE> buf(size);
    auto* info = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
    Gdiplus::GetImageEncoders(num, size, info);
    for (UINT i = 0; i < num; ++i) {
        if (wcscmp(info[i].MimeType, mime) == 0) {
            *clsid = info[i].Clsid;
            return true;
        }
    }
    return false;
}

bool SaveWindowPng(HWND hwnd, const std::wstring& path, int margin, const RECT* area) {
    RECT rc;
    if (area) rc = *area;
    else GetWindowRect(hwnd, &rc);
    InflateRect(&rc, margin, margin);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Trims the area to the primary screen, starting at 0, 0.
    IntersectRect(&rc, &rc, &screen);
    HBITMAP bmp = CopyScreenToBitmap(&rc);
    if (!bmp) return false;
    bool ok = false;
    {
        // The inner block ends the GDI+ image before `DeleteObject` frees the bitmap it was made
        // from.
        Gdiplus::Bitmap image(bmp, nullptr);
        CLSID png;
        ok = EncoderClsid(L"image/png", &png) && image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    DeleteObject(bmp);
    return ok;
}

const std::vector<std::wstring>& AllLayouts() {
    static const std::vector<std::wstring> layouts = {
        L"skin.xml",          L"homepage.xml",         L"picocrpage.xml",        L"licensenpage.xml",
        L"apppage.xml",       L"resultpage.xml",       L"resultokpage.xml",      L"file_list_item.xml",
        L"main_menu.xml",     L"trayicon_menu.xml",    L"dlg_message.xml",       L"dlg_message_exit.xml",
        L"dlg_message_copy.xml", L"dlg_message_merge.xml", L"dlg_copyingimage.xml", L"dlg_about.xml",
        L"dlg_setting.xml",   L"dlg_selectDSM.xml",    L"dlg_diff.xml"};
    return layouts;
}

}  // namespace skin_test
