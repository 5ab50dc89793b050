/*
 * Draws a combo box and runs its list as a separate popup window. Activate opens the popup and
 * gives it the mouse capture; DropProc finds the combo through the window's user data, turns mouse
 * positions into rows, closes the list and passes the choice to SelectItem, which informs the
 * manager. The combo owns its items and deletes them itself. CloseDropDown cuts the link between
 * popup and combo before the window is destroyed, so late messages no longer reach the combo.
 */
#include <algorithm>

#include "render_win.h"
#include "toolkit/core/attributes.h"
#include "toolkit/core/formatted_text.h"
#include "toolkit/input_controls.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

namespace {
constexpr wchar_t kDropClass[] = L"KovaToolkitDropList";
}

CComboUI::CComboUI() {
    // The 30 on the right keep the text clear of the chevron, which is centred 16 from the right
    // edge. The values are scaled when painting.
    textPadding_ = {10, 0, 30, 0};
    textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
}

CComboUI::~CComboUI() {
    // The popup holds a pointer to this object and paints its items, so it has to go first.
    CloseDropDown();
    for (auto* item : items_) delete item;
}

void* CComboUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"Combo") == 0) return this;
    return CLabelUI::GetInterface(name);
}

CControlUI* CComboUI::GetItemAt(int index) const {
    return index >= 0 && index < (int)items_.size() ? items_[index] : nullptr;
}

// Takes ownership only when it returns true. Null or an item without the ListLabelElement
// interface is refused and stays with the caller.
bool CComboUI::Add(CControlUI* item) {
    auto* label = static_cast<CListLabelElementUI*>(item ? item->GetInterface(L"ListLabelElement") : nullptr);
    if (!label) return false;
    items_.push_back(label);
    label->SetManager(manager_, this, manager_ != nullptr);
    // An item that arrives selected takes the selection over from the others, without a
    // notification.
    if (label->IsSelected()) {
        for (auto* other : items_) if (other != label) other->SetSelected(false);
        curSel_ = (int)items_.size() - 1;
    }
    Invalidate();
    return true;
}

void CComboUI::RemoveAll() {
    for (auto* item : items_) delete item;
    items_.clear();
    curSel_ = -1;
    Invalidate();
}

bool CComboUI::SelectItem(int index, bool sendNotify) {
    if (index < 0 || index >= (int)items_.size()) return false;
    // Choosing the current item again succeeds but sends no notification.
    if (index == curSel_) return true;
    curSel_ = index;
    for (int i = 0; i < (int)items_.size(); ++i) items_[i]->SetSelected(i == index);
    Invalidate();
    // Sent last, so a handler already sees the new selection and text.
    if (sendNotify && manager_) manager_->SendNotify(this, L"itemselect", (WPARAM)index);
    return true;
}

std::wstring CComboUI::GetText() const {
    // Without a selection the label's own text counts. Item texts may carry formatting marks,
    // which painting interprets and callers should not see.
    if (curSel_ < 0) return text_;
    return core::StripFormatting(items_[curSel_]->GetText());
}

void CComboUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // The items get the combo as their parent, not the combo's own parent.
    for (auto* item : items_) item->SetManager(manager, this, init);
    CLabelUI::SetManager(manager, parent, init);
}

void CComboUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    // A value that does not parse gives 30. The height is stored unscaled and scaled where it is
    // used.
    if (name == L"itemheight" || name == L"dropitemheight") dropItemHeight_ = core::ParseInt(value).value_or(30);
    else CLabelUI::SetAttribute(name, value);
}

void CComboUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_MOUSEENTER: hot_ = true; Invalidate(); return;
    case UIEVENT_MOUSELEAVE: hot_ = false; Invalidate(); return;
    // The press does nothing; the list opens on release, and only if the mouse is still over the
    // combo.
    case UIEVENT_BUTTONDOWN: return;
    case UIEVENT_BUTTONUP:
        if (PtInRect(&pos_, event.ptMouse)) Activate();
        return;
    case UIEVENT_SCROLLWHEEL:
        // One wheel message moves one item, upwards towards the first. With 3 items and index 2,
        // wheeling down gives 3, clamped to 2, and SelectItem then changes nothing. An empty list
        // yields index 0, which SelectItem refuses.
        SelectItem(std::clamp(curSel_ + (GET_WHEEL_DELTA_WPARAM(event.wParam) > 0 ? -1 : 1), 0,
                              std::max((int)items_.size() - 1, 0)),
                   true);
        return;
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return;
    default: CLabelUI::DoEvent(event);
    }
}

bool CComboUI::Activate() {
    if (!CControlUI::Activate() || !manager_ || items_.empty()) return false;
    // Activating the combo while its list is open closes it.
    if (dropWindow_) {
        CloseDropDown();
        return true;
    }
    HINSTANCE inst = CPaintManagerUI::GetInstance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The window class is registered on first use and found again afterwards.
    if (!GetClassInfoExW(inst, kDropClass, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DROPSHADOW;
        wc.lpfnWndProc = DropProc;
        wc.hInstance = inst;
        wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
        wc.lpszClassName = kDropClass;
        RegisterClassExW(&wc);
    }
    RECT rc = pos_;
    POINT topLeft{rc.left, rc.bottom + manager_->Scale(2)};
    ClientToScreen(manager_->GetPaintWindow(), &topLeft);
    // The extra 2 make room for the border's top and bottom pixel: 4 rows of 30 need a window of
    // 122 for a client area of 120.
    int h = manager_->Scale(dropItemHeight_) * (int)items_.size() + 2;
    dropHot_ = curSel_;
    // The last argument reaches DropProc in WM_NCCREATE, which is how the window learns its combo.
    dropWindow_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kDropClass, L"", WS_POPUP | WS_BORDER, topLeft.x,
                                  topLeft.y, rc.right - rc.left, h, manager_->GetPaintWindow(), nullptr, inst, this);
    if (!dropWindow_) return false;
    // Shows the list without activating it, so the main window stays active.
    ShowWindow(dropWindow_, SW_SHOWNA);
    // With the capture, presses outside the list also arrive at DropProc, which can then close it.
    SetCapture(dropWindow_);
    manager_->SendNotify(this, L"dropdown");
    return true;
}

void CComboUI::CloseDropDown() {
    HWND w = dropWindow_;
    // Cleared before anything else, because releasing the capture and destroying the window send
    // messages back into DropProc. With the user data at 0 those go to the default handling. A
    // second call finds no window and does nothing; IsWindow covers a popup already destroyed
    // along with its owner.
    dropWindow_ = nullptr;
    if (w && IsWindow(w)) {
        SetWindowLongPtrW(w, GWLP_USERDATA, 0);
        if (GetCapture() == w) ReleaseCapture();
        DestroyWindow(w);
    }
}

void CComboUI::PaintDrop(HDC hdc, const RECT& rc, int hotIndex) {
    render::FillRect(hdc, rc, 0xFFFFFFFF);
    int ih = manager_->Scale(dropItemHeight_);
    for (int i = 0; i < (int)items_.size(); ++i) {
        // Rows are spaced by the same scaled height that DropProc divides by, so the two must stay
        // in step.
        RECT item{rc.left, rc.top + i * ih, rc.right, rc.top + (i + 1) * ih};
        if (i == hotIndex) render::FillRect(hdc, item, 0xFFE8F0FF);
        RECT text = item;
        text.left += manager_->Scale(10);
        DWORD color = i == curSel_ ? 0xFF2F6BFF : 0xFF2B3340;
        render::DrawFormattedText(hdc, manager_, text, items_[i]->GetText(), color, font_, DT_VCENTER | DT_SINGLELINE);
    }
}

LRESULT CALLBACK CComboUI::DropProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTW*)lParam)->lpCreateParams);
    auto* self = reinterpret_cast<CComboUI*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE or after CloseDropDown find no combo here.
    if (!self || !self->manager_) return DefWindowProcW(hwnd, msg, wParam, lParam);
    int ih = self->manager_->Scale(self->dropItemHeight_);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Painted into a bitmap and copied in one go, so the list does not flicker.
        HDC mem = CreateCompatibleDC(hdc);
        HBITMAP bmp = CreateCompatibleBitmap(hdc, rc.right, rc.bottom);
        HGDIOBJ old = SelectObject(mem, bmp);
        self->PaintDrop(mem, rc, self->dropHot_);
        BitBlt(hdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEMOVE: {
        // The cast to short keeps the sign: under capture the mouse can be above the window. With
        // rows of 30, a y of 65 gives row 2. The lower bound of 1 prevents a division by zero.
        int hot = (short)HIWORD(lParam) / std::max(ih, 1);
        if (hot != self->dropHot_) {
            self->dropHot_ = hot;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        RECT rc;
        GetClientRect(hwnd, &rc);
        int index = PtInRect(&rc, pt) ? pt.y / std::max(ih, 1) : -1;
        // A release outside the list closes it without a choice. Closing comes before selecting,
        // so the notification handler runs with the popup already gone.
        self->CloseDropDown();
        if (index >= 0) self->SelectItem(index, true);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (!PtInRect(&rc, pt)) self->CloseDropDown();   // a press outside closes the list
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) self->CloseDropDown();
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture. The close is posted, so the popup is not destroyed in
        // the middle of the capture change.
        if ((HWND)lParam != hwnd) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        // Goes through CloseDropDown because the default handling would destroy the window and
        // leave dropWindow_ set.
        self->CloseDropDown();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CComboUI::PaintStatusImage(HDC hdc) {
    RECT rc = pos_;
    render::FillRect(hdc, rc, 0xFFFFFFFF, manager_ ? manager_->Scale(4) : 4);
    // Chevron at the right.
    if (!manager_) return;
    int cx = rc.right - manager_->Scale(16), cy = (rc.top + rc.bottom) / 2;
    int s = manager_->Scale(4);
    HPEN pen = CreatePen(PS_SOLID, manager_->Scale(2) / 1, render::ToColorRef(0xFF6B7585));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, cx - s, cy - s / 2, nullptr);
    LineTo(hdc, cx, cy + s / 2);
    // LineTo leaves out its end point, so the right arm is drawn one step further to match the
    // left.
    LineTo(hdc, cx + s + 1, cy - s / 2 - 1);
    // The old pen goes back first, since a pen still selected into a device context must not be
    // deleted.
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void CComboUI::PaintText(HDC hdc) {
    if (curSel_ < 0 || !manager_) return;
    RECT rc = pos_;
    rc.left += manager_->Scale(textPadding_.left);
    rc.right -= manager_->Scale(textPadding_.right);
    // A text colour of 0 means none was set, and the manager's default applies.
    DWORD color = textColor_ ? textColor_ : manager_->GetDefaultTextColor();
    render::DrawFormattedText(hdc, manager_, rc, items_[curSel_]->GetText(), color, font_, DT_VCENTER | DT_SINGLELINE);
}

void CComboUI::PaintBorder(HDC hdc) {
    // The highlight colour wins while the mouse is over the combo or its list is open; otherwise a
    // border colour of 0 falls back to the grey.
    DWORD color = (hot_ || dropWindow_) ? 0xFF2F6BFF : (borderColor_ ? borderColor_ : 0xFFD5DBE3);
    render::DrawBorder(hdc, pos_, color, manager_ ? manager_->Scale(1) : 1, manager_ ? manager_->Scale(4) : 4);
}

}  // namespace toolkit
