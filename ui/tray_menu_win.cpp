// The main window in the notification area: tray icon, popup menus, the
// capture hotkey, the captured picture's hand-over and the close button.
#include "app/app_settings.h"
#include "main_frame.h"
#include "navigation.h"
#include "plugins.h"
#include "prompts.h"
#include "setting_dlg.h"
#include "settings_values.h"

using namespace toolkit;

void CMainFrame::OnTrayNotify(LPARAM mouseMessage) {
    if (mouseMessage == WM_RBUTTONUP) {
        ShowMenu(L"trayicon_menu.xml", nullptr);
    } else if (mouseMessage == WM_LBUTTONUP) {
        ::ShowWindow(hwnd_, SW_SHOW);
        // SW_SHOW makes a hidden window visible but leaves a minimized one minimized, so that
        // state needs its own call.
        if (IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
    }
}

void CMainFrame::ShowMenu(const std::wstring& layout, const POINT* at) {
    // The earlier menu goes first, while menuWindow_ still points to it; the next line overwrites
    // the pointer.
    CMenuWnd::DestroyMenu(menuWindow_);
    menuWindow_ = new CMenuWnd();
    CMenuWnd::GetGlobalContextMenuObserver().SetMenuCheckInfo(&menuChecks_);
    POINT point;
    // A caller without a point, such as the tray icon, gets the menu at the mouse cursor.
    if (at) point = *at;
    else GetCursorPos(&point);
    // Init deletes the menu object itself when its window cannot be made.
    if (!menuWindow_->Init(layout, point, &pm_, &menuChecks_, eMenuAlignment_Left | eMenuAlignment_Top))
        menuWindow_ = nullptr;
}

void CMainFrame::OnMenuCommand(const std::wstring& item) {
    if (item == L"menuAbout") {
        (new CAboutDlg([this](const std::wstring& address) { OpenAddress(address); }))->RunModal(hwnd_);
    } else if (item == L"menuUpdate") {
        if (Plugins().update.manualCheck) Plugins().update.manualCheck(hwnd_, 128);
        else ShowNotInThisBuild(hwnd_);
    } else if (item == L"menuSetting") {
        // Windows hides an owned window while its owner is minimized, so the desktop stands in as
        // owner when the main window is hidden or minimized.
        HWND owner = IsWindowVisible(hwnd_) && !IsIconic(hwnd_) ? hwnd_ : GetDesktopWindow();
        (new CSettingDlg(hwnd_))->RunModal(owner);
    } else if (item == L"menuExit") {
        Close(1);
    } else if (item == L"menuShowMain") {
        ::ShowWindow(hwnd_, SW_SHOW);
    } else if (item == L"menuPasteImage") {
        PasteClipboardPictures(true);
    }
}

void CMainFrame::RegisterCaptureHotkey() {
    // A stored value of 0 means no hotkey, and nothing is registered.
    auto value = uint32_t(Settings().hotKey);
    if (value != 0) RegisterHotKey(hwnd_, kCaptureHotKeyId, HotKeyModifiers(value), HotKeyVirtualKey(value));
}

void CMainFrame::OnHotkey() {
    ScreenCapturePlugin& capture = Plugins().capture;
    // isOpen may be unset, so it is tested before it is called. A running job or an open capture
    // turns the key press into a beep.
    if (IsBusy() || (capture.isOpen && capture.isOpen())) {
        MessageBeep(MB_OK);
        return;
    }
    if (!IsWindowVisible(hwnd_)) ::ShowWindow(hwnd_, SW_SHOW);
    if (IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
    // The mode is set before the capture starts, so it is already in place when StartCapture runs.
    mode = ScreenshotOcr;
    StartCapture();
}

void CMainFrame::OnScreenCutSaved() {
    ScreenCapturePlugin& capture = Plugins().capture;
    std::wstring saved = capture.savedPath ? capture.savedPath() : L"";
    // Without a saved picture there is nothing to recognise.
    if (saved.empty() || IsBusy()) return;
    StartNewList();
    AddImage(saved);
    RefreshIntakePage();
    // Set before the click is sent, because the run may begin inside SendNotify. If IsBusy() is
    // still false afterwards, the flag is taken back; otherwise it stays set for the run.
    captureRun_ = true;
    if (CControlUI* start = Find(L"buttonOCR")) pm_.SendNotify(start, notify::kClick);
    if (!IsBusy()) captureRun_ = false;  // the run did not start
}

void CMainFrame::OnCloseButton() {
    AppSettings& s = Settings();
    // The prompt appears only when closing hides the window and the reminder is on. A false answer
    // leaves the window as it is.
    if (s.hideWhenClose == 1 && s.remindWhenClose == 1) {
        if (!RunExitPrompt(hwnd_)) return;
    }
    // s refers to the settings themselves, so this reads hideWhenClose as it stands after the
    // prompt, not as it was before.
    if (s.hideWhenClose == 1) {
        ::ShowWindow(hwnd_, SW_HIDE);
        return;
    }
    Close(1);
}
