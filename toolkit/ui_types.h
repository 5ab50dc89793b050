// Value types and interfaces shared by every part of the skin window toolkit.
#pragma once
#include <windows.h>
#include <string>

namespace toolkit {

class CControlUI;
class CPaintManagerUI;

using CDuiString = std::wstring;

struct CDuiRect : RECT {
    CDuiRect() { left = top = right = bottom = 0; }
    CDuiRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
    CDuiRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    void Empty() { left = top = right = bottom = 0; }
    bool EqualRect(const RECT& r) const {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void Offset(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void Deflate(const RECT& by) { left += by.left; top += by.top; right -= by.right; bottom -= by.bottom; }
    void Normalize() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
};

struct CDuiPoint : POINT {
    CDuiPoint() { x = y = 0; }
    CDuiPoint(LONG px, LONG py) { x = px; y = py; }
    CDuiPoint(const POINT& p) { x = p.x; y = p.y; }
    explicit CDuiPoint(LPARAM lParam) { x = (short)LOWORD(lParam); y = (short)HIWORD(lParam); }
};

struct CDuiSize : SIZE {
    CDuiSize() { cx = cy = 0; }
    CDuiSize(LONG w, LONG h) { cx = w; cy = h; }
};

// Notification types sent through INotifyUI::Notify.
namespace notify {
inline constexpr const wchar_t* kWindowInit = L"windowinit";
inline constexpr const wchar_t* kClick = L"click";
inline constexpr const wchar_t* kSelectChanged = L"selectchanged";
inline constexpr const wchar_t* kItemSelect = L"itemselect";
inline constexpr const wchar_t* kTextChanged = L"textchanged";
inline constexpr const wchar_t* kSetFocus = L"setfocus";
inline constexpr const wchar_t* kKillFocus = L"killfocus";
inline constexpr const wchar_t* kTimer = L"timer";
inline constexpr const wchar_t* kDropDown = L"dropdown";
inline constexpr const wchar_t* kReturn = L"return";
}  // namespace notify

// One notification from a control to the window's listeners.
struct TNotifyUI {
    std::wstring sType;          // one of notify::k...
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees every window message before the toolkit handles it.
class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Lets a window create controls for classes the toolkit does not know.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateControl(const wchar_t* pstrClass) = 0;
};

// Mouse and keyboard events routed to controls.
enum EventType {
    UIEVENT_MOUSEMOVE = 1,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_DBLCLICK,
    UIEVENT_RBUTTONDOWN,
    UIEVENT_SCROLLWHEEL,
    UIEVENT_KEYDOWN,
    UIEVENT_SETFOCUS,
    UIEVENT_KILLFOCUS,
    UIEVENT_TIMER,
    UIEVENT_SETCURSOR,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{};
    TCHAR chKey = 0;
    WORD wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

}  // namespace toolkit
