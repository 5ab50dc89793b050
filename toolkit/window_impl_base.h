// CWindowWnd wraps one Win32 window; WindowImplBase is a skin window whose
// content comes from a layout file and whose controls report to Notify.
#pragma once
#include <string>
#include "toolkit/dialog_builder.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return hwnd_; }
    operator HWND() const { return hwnd_; }

    HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT,
                int cy = CW_USEDEFAULT, HMENU menu = nullptr);
    HWND Create(HWND parent, const wchar_t* name, DWORD style, DWORD exStyle, const RECT& rc,
                HMENU menu = nullptr);
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Shows the window and runs a message loop until it is destroyed; the
    // owner is disabled meanwhile. Returns the value given to Close.
    UINT ShowModal();
    // Asks the window to close (WM_CLOSE with wParam = ret).
    void Close(UINT ret = IDOK);
    // Centres on the owner, or on the work area when there is none or it is hidden.
    void CenterWindow();
    void SetIcon(UINT resourceId);
    void ResizeClient(int cx = -1, int cy = -1);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual const wchar_t* GetWindowClassName() const = 0;
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND hwnd) {}

    bool RegisterWindowClass();
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);

    HWND hwnd_ = nullptr;
    UINT* modalSlot_ = nullptr;   // result of a running ShowModal
};

// Notification record of a popup menu command (WM_MENU_COMMAND). Owned by
// the toolkit; the receiver releases it with CPaintManagerUI::DeletePtr.
struct MenuCommand {
    wchar_t szName[256];
    wchar_t szUserData[1024];
    wchar_t szText[1024];
    BOOL bChecked;
};

class WindowImplBase : public CWindowWnd,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    // Called after the layout is built, during creation.
    virtual void Init() {}
    // "click" goes to OnClick; other types are ignored here.
    void Notify(TNotifyUI& msg) override;
    // Default buttons: "btnClose" closes, "btnMin" minimises, "btnMax"
    // maximises, "btnRestore" restores.
    virtual void OnClick(TNotifyUI& msg);
    CControlUI* CreateControl(const wchar_t* pstrClass) override { return nullptr; }
    // Message filter: Esc and Enter go to ResponseDefaultKeyEvent.
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Esc closes the window; Enter does nothing. Return non-zero when handled.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);

    CPaintManagerUI& PaintManager() { return pm_; }
    CControlUI* FindControl(const std::wstring& name) const { return pm_.FindControl(name); }

    // Fades the window in or out (AnimateWindow flags such as AW_HIDE | AW_BLEND).
    void FadeInOut(DWORD milliseconds, DWORD flags);
    // Moves the window left and right a few pixels, times times.
    void ShakeWindow(int times);

protected:
    virtual std::wstring GetSkinFolder() = 0;   // full path with trailing backslash
    virtual std::wstring GetSkinFile() = 0;
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    void OnFinalMessage(HWND hwnd) override;

    virtual LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnSize(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnNcHitTest(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // Messages not handled above; set handled to stop the toolkit's handling.
    virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    CPaintManagerUI pm_;
    CDialogBuilder builder_;
    bool layoutLoaded_ = false;
};

}  // namespace toolkit
