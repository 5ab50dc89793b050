/*
 * Implements the behaviour that concrete controls inherit: attribute text, hit testing, painting
 * and event fallback. ApplyAttributeList splits a list into pairs for the virtual SetAttribute,
 * which writes fields directly, whereas setters such as SetText compare first and then request a
 * repaint. DoPaint runs a fixed sequence of paint steps that derived controls replace one at a
 * time. Window work goes through manager_, which may be null, so its uses are guarded and a
 * detached control only keeps state.
 */
#include "toolkit/control.h"

#include "render_win.h"
#include "toolkit/containers.h"
#include "toolkit/core/attributes.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

using core::ParseBool;
using core::ParseColor;
using core::ParseInt;
using core::ParseRect;

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    // Derived parts are already destroyed here, so virtual calls made on this pointer during the
    // call reach only the CControlUI versions.
    if (manager_) manager_->ReleaseControl(this);
}

// Doubles as a type test: derived classes answer their own name and pass other names down to here,
// where an unknown one ends as null.
void* CControlUI::GetInterface(const wchar_t* name) {
    return wcscmp(name, L"Control") == 0 ? this : nullptr;
}

void CControlUI::SetText(const std::wstring& text) {
    if (text_ == text) return;
    text_ = text;
    Invalidate();
}

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    // A layout update is requested because Invalidate() does nothing once visible_ is false, so it
    // could not cover hiding.
    NeedParentUpdate();
}

bool CControlUI::IsShown() const {
    for (const CControlUI* c = this; c; c = c->parent_) {
        if (!c->visible_) return false;
        CControlUI* parent = c->parent_;
        if (parent && parent->GetInterface(L"TabLayout")) {
            auto* tab = static_cast<CTabLayoutUI*>(parent);
            // A tab layout shows one page at a time, so an unselected page counts as hidden even
            // with visible_ true. The cast relies on the name test above.
            if (tab->GetItemAt(tab->GetCurSel()) != c) return false;
        }
    }
    return true;
}

void CControlUI::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Invalidate();
}

bool CControlUI::IsFocused() const { return manager_ && manager_->GetFocus() == this; }

void CControlUI::SetFocus() {
    if (manager_) manager_->SetFocus(this);
}

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
    // Both rectangles are invalidated: the old one so the vacated area is redrawn, then the new
    // one after pos_ changes.
    if (needInvalidate) Invalidate();
    pos_ = rc;
    if (needInvalidate) Invalidate();
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    manager_ = manager;
    parent_ = parent;
    if (init && manager_) DoInit();
}

CControlUI* CControlUI::FindControl(const std::function<bool(CControlUI*)>& pred, bool visibleOnly) {
    if (visibleOnly && !visible_) return nullptr;
    return pred(this) ? this : nullptr;
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
    // PtInRect leaves out the right and bottom edges, so a control spanning 0 to 10 is hit at 9
    // but not at 10. Adjacent controls therefore never both match.
    if (!visible_ || !PtInRect(&pos_, pt)) return nullptr;
    return mouseEnabled_ ? this : nullptr;
}

// Fields are set without a repaint. Unknown names are ignored, and a number or colour that does
// not parse becomes 0, while a malformed rectangle or size keeps the old value.
void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"name") name_ = value;
    else if (name == L"text") text_ = value;
    else if (name == L"tooltip") toolTip_ = value;
    else if (name == L"userdata") userData_ = value;
    else if (name == L"bkimage") bkImage_ = value;
    else if (name == L"visible") visible_ = ParseBool(value);
    else if (name == L"enabled") enabled_ = ParseBool(value);
    else if (name == L"mouse") mouseEnabled_ = ParseBool(value);
    else if (name == L"float") float_ = ParseBool(value);
    else if (name == L"bordersize") borderSize_ = ParseInt(value).value_or(0);
    else if (name == L"width") fixedWidth_ = ParseInt(value).value_or(0);
    else if (name == L"height") fixedHeight_ = ParseInt(value).value_or(0);
    else if (name == L"minwidth") minWidth_ = ParseInt(value).value_or(0);
    else if (name == L"maxwidth") maxWidth_ = ParseInt(value).value_or(0);
    else if (name == L"minheight") minHeight_ = ParseInt(value).value_or(0);
    else if (name == L"maxheight") maxHeight_ = ParseInt(value).value_or(0);
    else if (name == L"bkcolor") bkColor_ = ParseColor(value).value_or(0);
    else if (name == L"bordercolor") {
        borderColor_ = ParseColor(value).value_or(0);
        // A colour alone gives a visible border of width 1. Order matters: a later bordersize of 0
        // removes the border again.
        if (borderSize_ == 0) borderSize_ = 1;
    } else if (name == L"borderround") {
        auto s = core::ParseSize(value);
        if (s) borderRound_ = {s->cx, s->cy};
    } else if (name == L"padding") {
        if (auto r = ParseRect(value)) padding_ = {r->left, r->top, r->right, r->bottom};
    } else if (name == L"pos") {
        if (auto r = ParseRect(value)) {
            floatPos_ = {r->left, r->top, r->right, r->bottom};
            // A position with extent also fixes the size: "10,20,110,50" gives 100 by 30. With
            // "10,20,0,0" the earlier width and height stay.
            if (r->right > r->left) fixedWidth_ = r->right - r->left;
            if (r->bottom > r->top) fixedHeight_ = r->bottom - r->top;
        }
    }
}

void CControlUI::ApplyAttributeList(const std::wstring& list) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && iswspace(list[i])) ++i;
        size_t eq = list.find(L'=', i);
        if (eq == std::wstring::npos) break;
        std::wstring name = list.substr(i, eq - i);
        while (!name.empty() && iswspace(name.back())) name.pop_back();
        size_t open = list.find_first_of(L"\"'", eq);
        if (open == std::wstring::npos) break;
        // The closing quote must match the opening one, so a value in double quotes may contain
        // single quotes. A missing quote ends parsing, but pairs applied before it stay in force.
        size_t close = list.find(list[open], open + 1);
        if (close == std::wstring::npos) break;
        SetAttribute(name, list.substr(open + 1, close - open - 1));
        i = close + 1;
    }
}

SIZE CControlUI::EstimateSize(SIZE) {
    // Scaling happens on each query, so fixedWidth_ and fixedHeight_ keep their unscaled values.
    // The available size is not used here.
    return {manager_ ? manager_->Scale(fixedWidth_) : fixedWidth_,
            manager_ ? manager_->Scale(fixedHeight_) : fixedHeight_};
}

void CControlUI::DoPaint(HDC hdc, const RECT& rcPaint) {
    RECT clip;
    if (!IntersectRect(&clip, &pos_, &rcPaint)) return;
    // Later steps draw over earlier ones, so the border stays on top of pictures and text.
    PaintBkColor(hdc);
    PaintBkImage(hdc);
    PaintStatusImage(hdc);
    PaintText(hdc);
    PaintBorder(hdc);
}

void CControlUI::PaintBkColor(HDC hdc) {
    render::FillRect(hdc, pos_, bkColor_, manager_ ? manager_->Scale(borderRound_.cx) / 2 : 0);
}

void CControlUI::PaintBkImage(HDC hdc) {
    if (!bkImage_.empty()) DrawImage(hdc, bkImage_);
}

void CControlUI::PaintBorder(HDC hdc) {
    if (borderSize_ > 0 && borderColor_)
        render::DrawBorder(hdc, pos_, borderColor_, manager_ ? manager_->Scale(borderSize_) : borderSize_,
                           manager_ ? manager_->Scale(borderRound_.cx) / 2 : 0);
}

bool CControlUI::DrawImage(HDC hdc, const std::wstring& image, const RECT* rc) {
    return render::DrawImage(hdc, manager_, rc ? *rc : pos_, image);
}

void CControlUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_SETCURSOR) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return;
    }
    // The wheel event climbs from parent to parent until an override handles it; other events end
    // here.
    if (event.Type == UIEVENT_SCROLLWHEEL && parent_) parent_->DoEvent(event);
}

bool CControlUI::Activate() { return visible_ && enabled_; }

void CControlUI::Invalidate() {
    if (manager_ && visible_) manager_->Invalidate(pos_);
}

void CControlUI::NeedUpdate() {
    if (manager_) manager_->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    if (manager_) manager_->NeedUpdate();
}

}  // namespace toolkit
