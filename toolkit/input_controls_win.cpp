/*
 * Places native Windows edit and hot-key windows inside controls that the toolkit paints itself,
 * and implements a selectable text row for lists. DoInit creates the native window once the
 * manager has a paint window; until then values wait in members, and CreateNative starts the
 * window from them. From then on the window holds the live value, and the getters ask it.
 * NativeRect decides where the window sits within the control, and SetPos and SyncNativeWindow
 * apply that, the latter also deciding whether it is shown.
 */
#include "toolkit/input_controls.h"

#include <commctrl.h>

#include <algorithm>

#include "render_win.h"
#include "toolkit/containers.h"
#include "toolkit/core/attributes.h"
#include "toolkit/list.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

namespace {

// Checks every ancestor, not just the nearest tab, so a control in a still tab nested in a moving
// one counts too. SyncNativeWindow keeps the native window hidden while this is true.
bool InsideAnimatingTab(const CControlUI* c) {
    for (const CControlUI* p = c->GetParent(); p; p = p->GetParent()) {
        auto* anim = static_cast<CAnimationTabLayoutUI*>(const_cast<CControlUI*>(p)->GetInterface(L"AnimationTabLayout"));
        if (anim && anim->IsAnimating()) return true;
    }
    return false;
}

// Shrinks a rectangle by padding scaled through the manager, or unscaled without one. Padding too
// large for the space gives an empty rectangle, not an inverted one: width 10 with 8 on each side
// gives left 8 and right 2, which is raised to 8.
RECT Deflate(RECT rc, const RECT& by, const CPaintManagerUI* pm) {
    auto s = [pm](int v) { return pm ? pm->Scale(v) : v; };
    rc.left += s(by.left);
    rc.top += s(by.top);
    rc.right -= s(by.right);
    rc.bottom -= s(by.bottom);
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

}  // namespace

// ---- CNativeHostUI ----

CNativeHostUI::~CNativeHostUI() {
    // Destroying the parent window destroys its children as well, so the handle may already be
    // dead by now.
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

// Typing changes only the native window, so text_ is the answer only until that window exists.
std::wstring CNativeHostUI::GetText() const {
    if (!hwnd_) return text_;
    int n = GetWindowTextLengthW(hwnd_);
    // One extra character leaves room for the terminator that GetWindowTextW writes; the resize
    // then cuts the string to the count really copied.
    std::wstring s(n + 1, L'\0');
    n = GetWindowTextW(hwnd_, s.data(), n + 1);
    s.resize(std::max(n, 0));
    return s;
}

void CNativeHostUI::SetText(const std::wstring& text) {
    // Kept even without a window, because CreateNative passes text_ as the initial content.
    text_ = text;
    if (hwnd_) SetWindowTextW(hwnd_, text.c_str());
    Invalidate();
}

RECT CNativeHostUI::NativeRect() const { return Deflate(pos_, textPadding_, manager_); }

void CNativeHostUI::SetPos(RECT rc, bool needInvalidate) {
    CLabelUI::SetPos(rc, needInvalidate);
    if (hwnd_) {
        RECT r = NativeRect();
        MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
}

void CNativeHostUI::SetEnabled(bool enabled) {
    CLabelUI::SetEnabled(enabled);
    if (hwnd_) EnableWindow(hwnd_, enabled);
}

// Brings position and visibility in line with the control. The window is hidden when the control
// is not shown, when its rectangle is empty, or during a tab animation.
void CNativeHostUI::SyncNativeWindow() {
    if (!hwnd_) return;
    RECT r = NativeRect();
    bool show = IsShown() && r.right > r.left && r.bottom > r.top && !InsideAnimatingTab(this);
    bool shown = IsWindowVisible(hwnd_) != FALSE;
    // Moved before it is shown, so it does not appear at its old place first. A hidden window
    // needs no repaint, hence shown as the repaint flag.
    if (show) MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, shown);
    // SW_SHOWNA shows the window without activating it, and the call is made only when visibility
    // changes.
    if (show != shown) ShowWindow(hwnd_, show ? SW_SHOWNA : SW_HIDE);
}

void CNativeHostUI::DoInit() {
    // Repeated calls do nothing once the window exists, and a call made too early can simply be
    // repeated later.
    if (hwnd_ || !manager_ || !manager_->GetPaintWindow()) return;
    hwnd_ = CreateNative(manager_->GetPaintWindow());
    if (!hwnd_) return;
    // A new native control starts with the system font and enabled, so the font and any earlier
    // SetEnabled are applied here.
    SendMessageW(hwnd_, WM_SETFONT, (WPARAM)manager_->GetFont(font_), FALSE);
    EnableWindow(hwnd_, IsEnabled());
}

void CNativeHostUI::PaintBorder(HDC hdc) {
    DWORD color = borderColor_ ? borderColor_ : 0xFFD5DBE3;
    // Keyboard focus belongs to the native child, so the highlight is decided by asking Windows
    // which window has it.
    if (hwnd_ && GetFocus() == hwnd_) color = 0xFF2F6BFF;
    // borderRound_.cx is used as a diameter: a scaled value of 8 gives radius 4.
    int radius = manager_ ? manager_->Scale(borderRound_.cx) / 2 : 0;
    render::DrawBorder(hdc, pos_, color, manager_ ? manager_->Scale(std::max(borderSize_, 1)) : 1, radius);
}

// ---- CEditUI ----

void* CEditUI::GetInterface(const wchar_t* name) {
    // The result is an untyped pointer, so the caller must cast it to the type that the name
    // stands for.
    if (wcscmp(name, L"Edit") == 0 || wcscmp(name, L"NativeHost") == 0) return this;
    return CLabelUI::GetInterface(name);
}

void CEditUI::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (hwnd_) SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0);
}

// The first two only store values that CreateNative reads, so they need to be set before DoInit. A
// maxchar that does not parse becomes 0, which leaves the native limit alone.
void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"readonly") readOnly_ = core::ParseBool(value);
    else if (name == L"maxchar") maxChar_ = core::ParseInt(value).value_or(0);
    else CLabelUI::SetAttribute(name, value);
}

HWND CEditUI::CreateNative(HWND parent) {
    // Without WS_VISIBLE and with zero size the window starts unseen; SyncNativeWindow places and
    // shows it.
    DWORD style = WS_CHILD | ES_AUTOHSCROLL | (readOnly_ ? ES_READONLY : 0);
    HWND h = CreateWindowExW(0, L"EDIT", text_.c_str(), style, 0, 0, 0, 0, parent, nullptr,
                             CPaintManagerUI::GetInstance(), nullptr);
    if (h && maxChar_ > 0) SendMessageW(h, EM_SETLIMITTEXT, maxChar_, 0);
    return h;
}

RECT CEditUI::NativeRect() const {
    // One line of text, vertically centred inside the padded field.
    RECT r = Deflate(pos_, textPadding_, manager_);
    RECT inner = r;
    int pad = manager_ ? manager_->Scale(8) : 8;
    // Side padding left at 0 gets a default of 8 scaled units, so text does not touch the border.
    if (textPadding_.left == 0) inner.left += pad;
    if (textPadding_.right == 0) inner.right -= pad;
    int lineHeight = manager_ ? manager_->Scale(22) : 22;
    int h = inner.bottom - inner.top;
    // A field 40 high with a 22 line starts the window (40 - 22) / 2 = 9 below the top. A lower
    // field uses all the height it has.
    if (h > lineHeight) {
        inner.top += (h - lineHeight) / 2;
        inner.bottom = inner.top + lineHeight;
    }
    return inner;
}

// ---- CRichEditUI ----

CRichEditUI::CRichEditUI() {
    // The bar is owned here and deleted in the destructor. It is not in any container, so the
    // manager, position, hit testing and painting are all passed on to it by hand.
    vscroll_ = new CScrollBarUI();
    vscroll_->SetVisible(true);
    vscroll_->SetOwner([this](int pos) {
        if (!hwnd_ || lineHeight_ <= 0) return;
        int target = pos / lineHeight_;
        int first = (int)SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0);
        SendMessageW(hwnd_, EM_LINESCROLL, 0, target - first);
    });
}

CRichEditUI::~CRichEditUI() { delete vscroll_; }

void* CRichEditUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"RichEdit") == 0 || wcscmp(name, L"NativeHost") == 0) return this;
    return CLabelUI::GetInterface(name);
}

void CRichEditUI::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (hwnd_) SendMessageW(hwnd_, EM_SETREADONLY, readOnly, 0);
}

void CRichEditUI::SetText(const std::wstring& text) {
    // The native box wants CR LF line ends.
    std::wstring crlf;
    crlf.reserve(text.size());
    // Adds CR only before a bare LF, so text that already has CR LF is unchanged: "a\nb\r\nc"
    // becomes "a\r\nb\r\nc".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) crlf += L'\r';
        crlf += text[i];
    }
    CNativeHostUI::SetText(crlf);
    // New text changes the line count, so the scroll range must be worked out again.
    UpdateScrollFromNative();
}

void CRichEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"readonly") readOnly_ = core::ParseBool(value);
    else if (name == L"wanttab") wantTab_ = core::ParseBool(value);
    else if (name == L"wantreturn") wantReturn_ = core::ParseBool(value);
    else if (name == L"vscrollbar") vscroll_->SetVisible(core::ParseBool(value));
    else if (name == L"vscrollbarstyle") vscroll_->ApplyAttributeList(value);
    else if (name == L"text") {
        CLabelUI::SetAttribute(name, value);
    } else CLabelUI::SetAttribute(name, value);
}

void CRichEditUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    vscroll_->SetManager(manager, this, init);
    CNativeHostUI::SetManager(manager, parent, init);
    if (hwnd_ && manager_) {
        // GetTextMetricsW measures the font selected into the DC, and GetDC does not supply the
        // control's font, so it is selected first. The height becomes the unit for converting
        // between bar pixels and text lines.
        HDC dc = GetDC(hwnd_);
        HGDIOBJ old = SelectObject(dc, manager_->GetFont(font_));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        if (tm.tmHeight > 0) lineHeight_ = tm.tmHeight;
        vscroll_->SetLineSize(lineHeight_);
    }
}

HWND CRichEditUI::CreateNative(HWND parent) {
    // ES_NOHIDESEL keeps the selection visible when focus moves away. There is no WS_VSCROLL
    // because vscroll_ does that work.
    DWORD style = WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | (readOnly_ ? ES_READONLY : 0) |
                  (wantReturn_ ? ES_WANTRETURN : 0);
    HWND h = CreateWindowExW(0, L"EDIT", text_.c_str(), style, 0, 0, 0, 0, parent, nullptr,
                             CPaintManagerUI::GetInstance(), nullptr);
    if (h) {
        // Raises the typing limit, which is about 32K characters by default.
        SendMessageW(h, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
        if (wantReturn_) SetPropW(h, L"KovaWantReturn", (HANDLE)1);
    }
    return h;
}

RECT CRichEditUI::NativeRect() const {
    RECT r = Deflate(pos_, textPadding_, manager_);
    if (vscroll_->IsVisible()) r.right -= manager_ ? manager_->Scale(vscroll_->GetFixedWidth()) : vscroll_->GetFixedWidth();
    // Deflate clamped before the bar width was taken off, so a narrow box needs clamping again.
    if (r.right < r.left) r.right = r.left;
    return r;
}

void CRichEditUI::SetPos(RECT rc, bool needInvalidate) {
    CNativeHostUI::SetPos(rc, needInvalidate);
    if (vscroll_->IsVisible()) {
        int w = manager_ ? manager_->Scale(vscroll_->GetFixedWidth()) : vscroll_->GetFixedWidth();
        int inset = manager_ ? manager_->Scale(2) : 2;
        vscroll_->SetPos({rc.right - w - inset, rc.top + inset, rc.right - inset, rc.bottom - inset}, false);
    }
    // Comes last because the number of visible lines depends on the new size.
    UpdateScrollFromNative();
}

CControlUI* CRichEditUI::FindControlAt(POINT pt) {
    if (!visible_ || !PtInRect(&pos_, pt)) return nullptr;
    // The bar lies within pos_, so it must be tested before the control itself or it would get no
    // mouse input.
    if (vscroll_->IsVisible() && PtInRect(&vscroll_->GetPos(), pt)) return vscroll_;
    return CNativeHostUI::FindControlAt(pt);
}

void CRichEditUI::DoPaint(HDC hdc, const RECT& rcPaint) {
    CNativeHostUI::DoPaint(hdc, rcPaint);
    if (vscroll_->IsVisible()) vscroll_->DoPaint(hdc, rcPaint);
}

void CRichEditUI::SyncNativeWindow() {
    CNativeHostUI::SyncNativeWindow();
    UpdateScrollFromNative();
}

void CRichEditUI::UpdateScrollFromNative() {
    if (!hwnd_ || lineHeight_ <= 0) return;
    RECT r = NativeRect();
    int visibleLines = std::max<int>((r.bottom - r.top) / lineHeight_, 1);
    int lines = (int)SendMessageW(hwnd_, EM_GETLINECOUNT, 0, 0);
    int first = (int)SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0);
    vscroll_->SetScrollRange(std::max(lines - visibleLines, 0) * lineHeight_);
    vscroll_->SetScrollPos(first * lineHeight_, false);
}

// ---- CHotKeyUI ----

void* CHotKeyUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"HotKey") == 0 || wcscmp(name, L"NativeHost") == 0) return this;
    return CLabelUI::GetInterface(name);
}

HWND CHotKeyUI::CreateNative(HWND parent) {
    // Registers the hot-key window class; creating the window would fail without it.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&icc);
    HWND h = CreateWindowExW(0, HOTKEY_CLASSW, L"", WS_CHILD, 0, 0, 0, 0, parent, nullptr,
                             CPaintManagerUI::GetInstance(), nullptr);
    if (h) {
        // The field draws inside the toolkit's own border.
        SetWindowLongW(h, GWL_EXSTYLE, GetWindowLongW(h, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
        // Windows caches frame styles, so SWP_FRAMECHANGED is needed for the removed edge to take
        // effect.
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    // Applies a value set before the window existed. The key goes in the low byte and the
    // modifiers in the high byte; the control's own flags have Shift as 1 and Alt as 4, the
    // reverse of the MOD_ values, hence the conversion.
    if (h && (vk_ || modifiers_))
        SendMessageW(h, HKM_SETHOTKEY, MAKEWORD(vk_, core::ModifiersToHotkeyField(modifiers_)), 0);
    return h;
}

RECT CHotKeyUI::NativeRect() const {
    RECT r = Deflate(pos_, textPadding_, manager_);
    int pad = manager_ ? manager_->Scale(6) : 6;
    int lineHeight = manager_ ? manager_->Scale(22) : 22;
    r.left += pad;
    r.right -= pad;
    int h = r.bottom - r.top;
    if (h > lineHeight) {
        r.top += (h - lineHeight) / 2;
        r.bottom = r.top + lineHeight;
    }
    return r;
}

void CHotKeyUI::SetHotKey(WORD virtualKey, WORD modifiers) {
    // Both values must fit one byte of the message word; the second mask keeps just the four MOD_
    // flags named in the header.
    vk_ = virtualKey & 0xFF;
    modifiers_ = modifiers & 0x0F;
    if (hwnd_) SendMessageW(hwnd_, HKM_SETHOTKEY, MAKEWORD(vk_, core::ModifiersToHotkeyField(modifiers_)), 0);
}

void CHotKeyUI::GetHotKey(WORD& virtualKey, WORD& modifiers) const {
    // The user's typing is not copied back to vk_ and modifiers_, so the window is asked while
    // there is one.
    if (hwnd_) {
        LRESULT r = SendMessageW(hwnd_, HKM_GETHOTKEY, 0, 0);
        virtualKey = LOBYTE(LOWORD(r));
        modifiers = (WORD)core::HotkeyFieldToModifiers(HIBYTE(LOWORD(r)));
        return;
    }
    virtualKey = vk_;
    modifiers = modifiers_;
}

WORD CHotKeyUI::GetHotKeyCode() const {
    WORD vk, mods;
    GetHotKey(vk, mods);
    return vk;
}

WORD CHotKeyUI::GetHotKeyModifiers() const {
    WORD vk, mods;
    GetHotKey(vk, mods);
    return mods;
}

std::wstring CHotKeyUI::GetText() const {
    WORD vk, mods;
    GetHotKey(vk, mods);
    // Modifiers without a key give an empty text.
    if (!vk) return L"";
    std::wstring s;
    if (mods & MOD_CONTROL) s += L"Ctrl + ";
    if (mods & MOD_SHIFT) s += L"Shift + ";
    if (mods & MOD_ALT) s += L"Alt + ";
    if (mods & MOD_WIN) s += L"Win + ";
    wchar_t name[64] = {};
    UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // GetKeyNameTextW expects the scan code from bit 16 up, as in a key message: A has scan code
    // 0x1E, passed as 0x1E0000. A key without a name is shown as its decimal code.
    if (GetKeyNameTextW((LONG)(scan << 16), name, 64) > 0) s += name;
    else s += std::to_wstring(vk);
    return s;
}

// ---- CListLabelElementUI ----

CListLabelElementUI::CListLabelElementUI() {
    fixedHeight_ = 30;
    textPadding_ = {10, 0, 10, 0};
}

void* CListLabelElementUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"ListLabelElement") == 0 || wcscmp(name, L"ListItem") == 0) return this;
    return CLabelUI::GetInterface(name);
}

void CListLabelElementUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    // Changes just this row's highlight; the list's current selection is not touched.
    if (name == L"selected") selected_ = core::ParseBool(value);
    else CLabelUI::SetAttribute(name, value);
}

void CListLabelElementUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_MOUSEENTER: hot_ = true; Invalidate(); return;
    case UIEVENT_MOUSELEAVE: hot_ = false; Invalidate(); return;
    case UIEVENT_BUTTONDOWN: return;
    case UIEVENT_BUTTONUP:
        // Selection happens on release, and only inside the row, so dragging off before letting go
        // cancels it.
        if (PtInRect(&pos_, event.ptMouse)) {
            // Stops at the nearest list, so an outer list around it is not affected.
            for (CControlUI* p = parent_; p; p = p->GetParent()) {
                if (auto* list = static_cast<CListUI*>(p->GetInterface(L"List"))) {
                    list->SelectItem(list->GetItemIndex(this), true);
                    break;
                }
            }
        }
        return;
    default: CLabelUI::DoEvent(event);
    }
}

void CListLabelElementUI::PaintBkColor(HDC hdc) {
    // Selected wins over hot, and hot over the row's own colour.
    DWORD color = bkColor_;
    if (selected_) color = 0xFFE8F0FF;
    else if (hot_) color = 0xFFF3F6FA;
    render::FillRect(hdc, pos_, color);
}

}  // namespace toolkit
