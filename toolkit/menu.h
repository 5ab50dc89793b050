// Popup menus built from a menu layout ("<Menu>" with "<MenuElement>"s and
// "<MenuSeparator>"s). A chosen item is posted to the window of the given
// paint manager as WM_MENU_COMMAND with a MenuCommand record.
#pragma once
#include <map>
#include <string>
#include "toolkit/window_impl_base.h"

namespace toolkit {

constexpr UINT WM_MENU_COMMAND = WM_USER + 121;   // 1145

enum MenuAlignment {
    eMenuAlignment_Left = 1 << 1,
    eMenuAlignment_Top = 1 << 2,
    eMenuAlignment_Right = 1 << 3,
    eMenuAlignment_Bottom = 1 << 4,
};

// The menu layout's own classes ("Menu", "MenuElement", "MenuSeparator");
// null for any other name.
CControlUI* CreateMenuControlOfClass(const wchar_t* className);

// Check marks of menu items by item name, shared by the program's menus.
using MenuCheckMap = std::map<std::wstring, bool>;

class ContextMenuObserver {
public:
    void SetMenuCheckInfo(MenuCheckMap* checks) { checks_ = checks; }
    MenuCheckMap* GetMenuCheckInfo() const { return checks_; }
private:
    MenuCheckMap* checks_ = nullptr;
};

class CMenuWnd : public WindowImplBase {
public:
    CMenuWnd();
    ~CMenuWnd() override;
    static ContextMenuObserver& GetGlobalContextMenuObserver();

    // Builds the menu from xmlFile (in the manager's layout folder), places
    // it at point (screen coordinates) per alignment (the corner of the menu
    // that sits at the point) and shows it. Commands go to manager's window.
    bool Init(const std::wstring& xmlFile, POINT point, CPaintManagerUI* manager,
              MenuCheckMap* checks = nullptr, DWORD alignment = eMenuAlignment_Left | eMenuAlignment_Top);
    // Destroys a menu if it still exists (safe with a menu already gone).
    static void DestroyMenu(CMenuWnd* menu);
    static bool IsAlive(CMenuWnd* menu);

    void Notify(TNotifyUI& msg) override;
    CControlUI* CreateControl(const wchar_t* pstrClass) override;

protected:
    const wchar_t* GetWindowClassName() const override { return L"KovaToolkitMenu"; }
    UINT GetClassStyle() const override;
    std::wstring GetSkinFolder() override { return folder_; }
    std::wstring GetSkinFile() override { return file_; }
    void OnFinalMessage(HWND hwnd) override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
    void Init() override;

private:
    std::wstring folder_, file_;
    HWND target_ = nullptr;
    POINT point_{};
    DWORD alignment_ = 0;
    MenuCheckMap* checks_ = nullptr;
};

}  // namespace toolkit
