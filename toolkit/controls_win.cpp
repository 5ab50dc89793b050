/*
 * Implements labels, buttons and options as a chain in which each class handles its own attributes
 * and passes the rest to its base. Mouse events on a button set hot_ and pushed_, which the paint
 * methods read to pick colours and pictures. A release inside the button calls the virtual
 * Activate, where options add their selection logic. Options find the rest of their group by
 * searching from the manager's root, so exclusive selection needs an attached manager. Text
 * painting ends in PaintTextIn.
 */
#include "toolkit/controls.h"

#include "render_win.h"
#include "toolkit/core/attributes.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

using core::ParseBool;
using core::ParseColor;
using core::ParseInt;

// ---- CLabelUI ----

void* CLabelUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"Label") == 0) return this;
    return CControlUI::GetInterface(name);
}

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"align") {
        // DT_LEFT is zero, so clearing the flags already means left; "left" and unknown values
        // both end up there.
        textStyle_ &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (value == L"center") textStyle_ |= DT_CENTER;
        else if (value == L"right") textStyle_ |= DT_RIGHT;
    } else if (name == L"valign") {
        // DT_TOP is zero too, so any value other than the two centre spellings and "bottom" aligns
        // to the top.
        textStyle_ &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
        if (value == L"vcenter" || value == L"center") textStyle_ |= DT_VCENTER;
        else if (value == L"bottom") textStyle_ |= DT_BOTTOM;
    } else if (name == L"endellipsis") {
        if (ParseBool(value)) textStyle_ |= DT_END_ELLIPSIS;
        else textStyle_ &= ~DT_END_ELLIPSIS;
    } else if (name == L"multiline" || name == L"wordbreak") {
        if (ParseBool(value)) {
            // The two flags are switched as a pair, so text is either a single line or wrapped,
            // never both.
            textStyle_ &= ~DT_SINGLELINE;
            textStyle_ |= DT_WORDBREAK;
        } else {
            textStyle_ |= DT_SINGLELINE;
            textStyle_ &= ~DT_WORDBREAK;
        }
    } else if (name == L"textcolor") {
        textColor_ = ParseColor(value).value_or(0);
    } else if (name == L"disabledtextcolor") {
        disabledTextColor_ = ParseColor(value).value_or(0);
    } else if (name == L"font") {
        // Text that is not a number gives -1, the same index a label starts with.
        font_ = ParseInt(value).value_or(-1);
    } else if (name == L"textpadding") {
        if (auto r = core::ParseRect(value)) textPadding_ = {r->left, r->top, r->right, r->bottom};
    } else if (name == L"showhtml") {
        showHtml_ = ParseBool(value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

SIZE CLabelUI::EstimateSize(SIZE available) {
    return CControlUI::EstimateSize(available);
}

void CLabelUI::PaintText(HDC hdc) {
    // A colour of 0 means "not set", so the manager's default is used, or opaque black without a
    // manager.
    DWORD color = textColor_ ? textColor_ : (manager_ ? manager_->GetDefaultTextColor() : 0xFF000000);
    if (!IsEnabled()) color = disabledTextColor_ ? disabledTextColor_ : 0xFFAAB0B8;
    PaintTextIn(hdc, pos_, color);
}

// Shrinks the rectangle by the scaled padding before drawing. Unscaled, a span of 0 to 100 with
// padding 8 on the left and 4 on the right leaves 8 to 96. Without a manager nothing is drawn.
void CLabelUI::PaintTextIn(HDC hdc, const RECT& pos, DWORD color) {
    if (text_.empty() || !manager_) return;
    RECT rc = pos;
    rc.left += manager_->Scale(textPadding_.left);
    rc.top += manager_->Scale(textPadding_.top);
    rc.right -= manager_->Scale(textPadding_.right);
    rc.bottom -= manager_->Scale(textPadding_.bottom);
    if (showHtml_) render::DrawFormattedText(hdc, manager_, rc, text_, color, font_, textStyle_);
    else render::DrawText(hdc, manager_, rc, text_, color, font_, textStyle_);
}

// Replaces the label's flags entirely, dropping DT_VCENTER and DT_SINGLELINE, so text starts at
// the top left and wraps.
CTextUI::CTextUI() { textStyle_ = DT_WORDBREAK; }

void* CTextUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"Text") == 0) return this;
    return CLabelUI::GetInterface(name);
}

// ---- CButtonUI ----

CButtonUI::CButtonUI() { textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

void* CButtonUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"Button") == 0) return this;
    return CLabelUI::GetInterface(name);
}

void CButtonUI::SetEnabled(bool enabled) {
    // Clearing pushed_ cancels a press in progress: the later release finds it false and does not
    // activate. Clearing hot_ keeps an old highlight from returning when the button is enabled
    // again.
    if (!enabled) hot_ = pushed_ = false;
    CLabelUI::SetEnabled(enabled);
}

bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) return false;
    if (manager_) manager_->SendNotify(this, L"click");
    return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) { hot_ = true; Invalidate(); }
        return;
    case UIEVENT_MOUSELEAVE:
        hot_ = false;
        Invalidate();
        return;
    case UIEVENT_BUTTONDOWN:
    // A double click counts as another press, so the release after it still finds pushed_ set and
    // activates the button again.
    case UIEVENT_DBLCLICK:
        if (IsEnabled()) { pushed_ = true; Invalidate(); }
        return;
    case UIEVENT_MOUSEMOVE:
        return;
    case UIEVENT_BUTTONUP:
        if (pushed_) {
            // Cleared before Activate, so a "click" handler already sees the button released. A
            // release outside the rectangle only ends the press.
            pushed_ = false;
            Invalidate();
            if (PtInRect(&pos_, event.ptMouse)) Activate();
        }
        return;
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IsEnabled() ? IDC_HAND : IDC_ARROW));
        return;
    default:
        // Wheel events take this path to CControlUI, which forwards them to the parent.
        CLabelUI::DoEvent(event);
    }
}

void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"normalimage") normalImage_ = value;
    else if (name == L"hotimage") hotImage_ = value;
    else if (name == L"pushedimage") pushedImage_ = value;
    else if (name == L"disabledimage") disabledImage_ = value;
    else if (name == L"foreimage") foreImage_ = value;
    else if (name == L"hottextcolor") hotTextColor_ = ParseColor(value).value_or(0);
    else if (name == L"pushedtextcolor") pushedTextColor_ = ParseColor(value).value_or(0);
    else if (name == L"hotbkcolor") hotBkColor_ = ParseColor(value).value_or(0);
    else if (name == L"pushedbkcolor") pushedBkColor_ = ParseColor(value).value_or(0);
    else if (name == L"disabledbkcolor") disabledBkColor_ = ParseColor(value).value_or(0);
    else CLabelUI::SetAttribute(name, value);
}

void CButtonUI::PaintBkColor(HDC hdc) {
    DWORD color = bkColor_;
    // Disabled wins over pushed, and pushed over hot, but a state counts only if its colour is
    // set. With pushedBkColor_ 0 and hotBkColor_ 0xFF112233, a pushed button is filled with
    // 0xFF112233.
    if (!IsEnabled() && disabledBkColor_) color = disabledBkColor_;
    else if (pushed_ && pushedBkColor_) color = pushedBkColor_;
    else if ((hot_ || pushed_) && hotBkColor_) color = hotBkColor_;
    render::FillRect(hdc, pos_, color, manager_ ? manager_->Scale(borderRound_.cx) / 2 : 0);
}

void CButtonUI::PaintStatusImage(HDC hdc) {
    const std::wstring* image = &normalImage_;
    // Pictures follow the same priority and fall back to normalImage_ when a state has none.
    // foreImage_ is then drawn on top in every state.
    if (!IsEnabled() && !disabledImage_.empty()) image = &disabledImage_;
    else if (pushed_ && !pushedImage_.empty()) image = &pushedImage_;
    else if ((hot_ || pushed_) && !hotImage_.empty()) image = &hotImage_;
    if (!image->empty()) DrawImage(hdc, *image);
    if (!foreImage_.empty()) DrawImage(hdc, foreImage_);
}

void CButtonUI::PaintText(HDC hdc) {
    DWORD color = textColor_ ? textColor_ : (manager_ ? manager_->GetDefaultTextColor() : 0xFF000000);
    // Unlike the background, disabled text always changes colour, using a fixed grey when none was
    // set.
    if (!IsEnabled()) color = disabledTextColor_ ? disabledTextColor_ : 0xFFAAB0B8;
    else if (pushed_ && pushedTextColor_) color = pushedTextColor_;
    else if ((hot_ || pushed_) && hotTextColor_) color = hotTextColor_;
    PaintTextIn(hdc, pos_, color);
}

// ---- COptionUI ----

COptionUI::~COptionUI() = default;

void* COptionUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"Option") == 0) return this;
    return CButtonUI::GetInterface(name);
}

void COptionUI::SetGroup(const std::wstring& group) {
    group_ = group;
    if (selected_) Selected(true, false);
}

void COptionUI::Selected(bool selected, bool sendNotify) {
    // Setting the current state again does nothing, so handlers get no repeated "selectchanged".
    if (selected_ == selected) return;
    selected_ = selected;
    if (selected_ && !group_.empty() && manager_ && manager_->GetRoot()) {
        // One selected option per group in the window.
        manager_->GetRoot()->FindControl(
            [this](CControlUI* c) {
                if (c != this && c->GetInterface(L"Option")) {
                    auto* other = static_cast<COptionUI*>(c);
                    if (other->group_ == group_ && other->selected_) {
                        // The field is written directly and the notification sent here, so a
                        // deselected option reports its change even when sendNotify is false. By
                        // then the newly selected option already has selected_ true.
                        other->selected_ = false;
                        other->Invalidate();
                        if (other->manager_) other->manager_->SendNotify(other, L"selectchanged");
                    }
                }
                // Returning false keeps the search going, so it visits further options instead of
                // stopping at the first match. The false passed for visibleOnly includes hidden
                // options.
                return false;
            },
            false);
    }
    Invalidate();
    if (sendNotify && manager_) manager_->SendNotify(this, L"selectchanged");
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    CButtonUI::SetManager(manager, parent, init);
}

bool COptionUI::Activate() {
    // Calls the CControlUI check directly because CButtonUI::Activate would send a second "click".
    if (!CControlUI::Activate()) return false;
    // The click is reported while the option still has its old state.
    if (manager_) manager_->SendNotify(this, L"click");
    // A click can only switch a grouped option on. Clicking one that is already selected sends
    // "click" but no "selectchanged", because Selected returns early.
    if (!group_.empty()) Selected(true);
    else Selected(!selected_);
    return true;
}

void COptionUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"group") group_ = value;
    else if (name == L"selected") selected_ = ParseBool(value);
    else if (name == L"selectedimage") selectedImage_ = value;
    else if (name == L"selectedhotimage") selectedHotImage_ = value;
    else if (name == L"selectedtextcolor") selectedTextColor_ = ParseColor(value).value_or(0);
    else if (name == L"selectedbkcolor") selectedBkColor_ = ParseColor(value).value_or(0);
    else CButtonUI::SetAttribute(name, value);
}

void COptionUI::PaintStatusImage(HDC hdc) {
    if (selected_) {
        // This step runs after PaintBkColor and PaintBkImage, so the selected colour covers both.
        if (selectedBkColor_) render::FillRect(hdc, pos_, selectedBkColor_);
        const std::wstring& image = (hot_ && !selectedHotImage_.empty()) ? selectedHotImage_ : selectedImage_;
        if (!image.empty()) {
            DrawImage(hdc, image);
            if (!foreImage_.empty()) DrawImage(hdc, foreImage_);
            // Returning here keeps the button pictures from covering the selected one. Without a
            // selected picture, they are drawn over the selected colour instead.
            return;
        }
    }
    CButtonUI::PaintStatusImage(hdc);
}

void COptionUI::PaintText(HDC hdc) {
    // The selected colour beats the hot and pushed ones. A disabled option goes to the base method
    // to get its disabled colour.
    if (selected_ && selectedTextColor_ && IsEnabled()) {
        PaintTextIn(hdc, pos_, selectedTextColor_);
        return;
    }
    CButtonUI::PaintText(hdc);
}

// Through the chain a check box also answers to "Option", "Button", "Label" and "Control", so the
// group search in COptionUI::Selected finds it.
void* CCheckBoxUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"CheckBox") == 0) return this;
    return COptionUI::GetInterface(name);
}

}  // namespace toolkit
