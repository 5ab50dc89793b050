/*
 * Builds a popup window from a menu layout, fits its height to the visible items, keeps it inside
 * the monitor's work area and turns a click on a command row into a record posted to the caller's
 * window. The public Init stores target, point, alignment and check map before it creates the
 * window, because the parameterless Init reads them to place the menu. The constructor and
 * destructor keep a process-wide set of existing menus, which lets a stale pointer be tested. Once
 * the window is gone, the menu object deletes itself.
 */
#include "toolkit/menu.h"

#include <set>

#include "render_win.h"
#include "toolkit/containers.h"
#include "toolkit/controls.h"
#include "toolkit/core/attributes.h"

namespace toolkit {

namespace {

// The set has no lock, so menus have to be created and destroyed on one thread.
std::set<CMenuWnd*>& LiveMenus() {
    static std::set<CMenuWnd*> menus;
    return menus;
}

// One command row of a menu.
class CMenuElementUI : public CButtonUI {
public:
    CMenuElementUI() {
        fixedHeight_ = 36;
        textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
        textPadding_ = {16, 0, 12, 0};
        hotBkColor_ = 0xFFEEF3FF;
        hotTextColor_ = 0xFF2F6BFF;
    }
    std::wstring GetClass() const override { return L"MenuElement"; }
    void* GetInterface(const wchar_t* name) override {
        if (wcscmp(name, L"MenuElement") == 0) return this;
        return CButtonUI::GetInterface(name);
    }
    bool checked = false;

protected:
    void PaintText(HDC hdc) override {
        CButtonUI::PaintText(hdc);
        if (checked && manager_) {
            RECT mark = pos_;
            // The mark takes the last 24 skin pixels of the row, which is 36 pixels at 144 DPI.
            mark.left = mark.right - manager_->Scale(24);
            render::DrawText(hdc, manager_, mark, L"\u2713", 0xFF2F6BFF, font_, DT_SINGLELINE | DT_VCENTER);
        }
    }
};

// A thin line between groups of commands.
class CMenuSeparatorUI : public CControlUI {
public:
    CMenuSeparatorUI() {
        fixedHeight_ = 9;
        mouseEnabled_ = false;
    }
    std::wstring GetClass() const override { return L"MenuSeparator"; }
    void DoPaint(HDC hdc, const RECT& rcPaint) override {
        RECT clip;
        if (!IntersectRect(&clip, &pos_, &rcPaint)) return;
        // A separator from 100 to 109 gets its one-pixel line at y = 104.
        int y = (pos_.top + pos_.bottom) / 2;
        int inset = manager_ ? manager_->Scale(12) : 12;
        RECT line{pos_.left + inset, y, pos_.right - inset, y + 1};
        render::FillRect(hdc, line, bkColor_ ? bkColor_ : 0xFFE3E7ED);
    }
};

}  // namespace

CControlUI* CMenuWnd::CreateControl(const wchar_t* cls) { return CreateMenuControlOfClass(cls); }

CControlUI* CreateMenuControlOfClass(const wchar_t* cls) {
    if (wcscmp(cls, L"Menu") == 0) return new CVerticalLayoutUI();
    if (wcscmp(cls, L"MenuElement") == 0) return new CMenuElementUI();
    if (wcscmp(cls, L"MenuSeparator") == 0) return new CMenuSeparatorUI();
    return nullptr;
}

CMenuWnd::CMenuWnd() { LiveMenus().insert(this); }

CMenuWnd::~CMenuWnd() { LiveMenus().erase(this); }

ContextMenuObserver& CMenuWnd::GetGlobalContextMenuObserver() {
    static ContextMenuObserver observer;
    return observer;
}

// Only the pointer's value is looked up and the object is not touched, so a pointer to a deleted
// menu may be passed.
bool CMenuWnd::IsAlive(CMenuWnd* menu) { return menu && LiveMenus().count(menu) != 0; }

void CMenuWnd::DestroyMenu(CMenuWnd* menu) {
    if (!IsAlive(menu)) return;
    if (menu->hwnd_ && IsWindow(menu->hwnd_)) DestroyWindow(menu->hwnd_);   // deletes itself at the end
    else delete menu;
}

UINT CMenuWnd::GetClassStyle() const { return CS_DBLCLKS | CS_DROPSHADOW; }

bool CMenuWnd::Init(const std::wstring& xmlFile, POINT point, CPaintManagerUI* manager, MenuCheckMap* checks,
                    DWORD alignment) {
    // Without a manager, or with one that has no layout folder, the layout is read from the
    // process-wide skin path.
    folder_ = manager && !manager->GetLayoutFolder().empty() ? manager->GetLayoutFolder()
                                                            : CPaintManagerUI::GetSkinPath();
    file_ = xmlFile;
    target_ = manager ? manager->GetPaintWindow() : nullptr;
    point_ = point;
    alignment_ = alignment;
    // The caller's map wins over the observer's. With neither, no item shows a mark.
    checks_ = checks ? checks : GetGlobalContextMenuObserver().GetMenuCheckInfo();
    if (!Create(target_, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0, 0, 0)) {
        // After a false return the menu no longer exists, so the caller must drop its pointer.
        delete this;
        return false;
    }
    return true;
}

void CMenuWnd::Init() {
    // The layout's height follows its items; the width comes from the layout.
    CControlUI* root = pm_.GetRoot();
    SIZE size = pm_.GetInitSize();
    auto* container = static_cast<CContainerUI*>(root ? root->GetInterface(L"Container") : nullptr);
    if (container) {
        int height = pm_.Scale(container->GetInset().top + container->GetInset().bottom);
        int visible = 0;
        for (int i = 0; i < container->GetCount(); ++i) {
            CControlUI* item = container->GetItemAt(i);
            if (!item->IsVisible()) continue;
            ++visible;
            // Two commands of 36 and a separator of 9, without insets or padding, give 81 at 96
            // DPI; a child padding of 2 adds two gaps, making 85.
            height += pm_.Scale(item->GetFixedHeight() + item->GetPadding().top + item->GetPadding().bottom);
            if (auto* element = dynamic_cast<CMenuElementUI*>(item)) {
                if (checks_) {
                    auto it = checks_->find(item->GetName());
                    // A name missing from the map counts as unchecked.
                    element->checked = it != checks_->end() && it->second;
                }
            }
        }
        if (visible > 1) height += pm_.Scale(container->GetChildPadding()) * (visible - 1);
        size.cy = height;
    }
    int x = point_.x, y = point_.y;
    if (alignment_ & eMenuAlignment_Right) x -= size.cx;
    if (alignment_ & eMenuAlignment_Bottom) y -= size.cy;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromPoint(point_, MONITOR_DEFAULTTONEAREST), &mi);
    // A menu that would overrun the right or bottom edge flips to the other side of the point:
    // with the edge at 1920, x = 1900 and a width of 200, it moves to 1700. The left and top
    // limits come last, so the top left corner stays visible even when the menu is too large.
    if (x + size.cx > mi.rcWork.right) x = point_.x - size.cx;
    if (y + size.cy > mi.rcWork.bottom) y = point_.y - size.cy;
    if (x < mi.rcWork.left) x = mi.rcWork.left;
    if (y < mi.rcWork.top) y = mi.rcWork.top;
    SetWindowPos(hwnd_, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
    ::ShowWindow(hwnd_, SW_SHOW);
    // The menu must become active, since losing activation is what closes it later.
    SetForegroundWindow(hwnd_);
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    if (msg.sType != notify::kClick || !msg.pSender || !msg.pSender->GetInterface(L"MenuElement")) return;
    auto* element = static_cast<CMenuElementUI*>(msg.pSender);
    // The trailing parentheses zero the record. The copies below rely on that, because wcsncpy
    // writes no terminator when the text reaches the limit.
    auto* cmd = reinterpret_cast<MenuCommand*>(new char[sizeof(MenuCommand)]());
    wcsncpy(cmd->szName, element->GetName().c_str(), 255);
    wcsncpy(cmd->szUserData, element->GetUserData().c_str(), 1023);
    wcsncpy(cmd->szText, element->GetText().c_str(), 1023);
    // The record carries the state before the click, and the map then gets the opposite. Names not
    // in the map are not added.
    cmd->bChecked = element->checked;
    if (checks_ && checks_->count(element->GetName())) (*checks_)[element->GetName()] = !element->checked;
    // Copied first, so that nothing after Close reads a member of an object that may be on its way
    // out.
    HWND target = target_;
    Close();
    // A successful post hands the record to the receiver, which releases it with DeletePtr;
    // otherwise it is released here.
    if (!target || !::PostMessageW(target, WM_MENU_COMMAND, (WPARAM)cmd, 0)) CPaintManagerUI::DeletePtr(cmd);
}

LRESULT CMenuWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // A click anywhere else closes the menu.
    if ((msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) || (msg == WM_ACTIVATEAPP && !wParam)) {
        Close();
    }
    handled = FALSE;
    return 0;
}

LRESULT CMenuWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
    if (wParam == VK_ESCAPE) {
        Close();
        return TRUE;
    }
    return FALSE;
}

void CMenuWnd::OnFinalMessage(HWND hwnd) {
    WindowImplBase::OnFinalMessage(hwnd);
    // Must stay the last statement, and it requires every menu to be made with new.
    delete this;
}

}  // namespace toolkit
