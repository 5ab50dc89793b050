/*
 * Implements a list as two stacked children, a header and a scrolling body, while its row methods
 * deal with the body alone. A click on a row climbs the parent chain to the list and calls
 * SelectItem, which stores the index, updates the row highlights and can notify the manager. The
 * selection is a position, not a pointer, so removing rows has to adjust it.
 */
#include "toolkit/list.h"

#include "render_win.h"
#include "toolkit/core/attributes.h"
#include "toolkit/input_controls.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

namespace {
// The search starts at the parent, so a list passed in would find the list around it, not itself.
// Returns null outside any list.
CListUI* OwningList(CControlUI* c) {
    for (CControlUI* p = c->GetParent(); p; p = p->GetParent())
        if (auto* list = static_cast<CListUI*>(p->GetInterface(L"List"))) return list;
    return nullptr;
}
}  // namespace

CListHeaderItemUI::CListHeaderItemUI() {
    textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    textPadding_ = {12, 0, 8, 0};
}

void* CListHeaderItemUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"ListHeaderItem") == 0) return this;
    return CLabelUI::GetInterface(name);
}

CListHeaderUI::CListHeaderUI() { fixedHeight_ = 32; }

void* CListHeaderUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"ListHeader") == 0) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

void* CListContainerElementUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"ListContainerElement") == 0 || wcscmp(name, L"ListItem") == 0) return this;
    return CHorizontalLayoutUI::GetInterface(name);
}

int CListContainerElementUI::GetIndex() const {
    auto* self = const_cast<CListContainerElementUI*>(this);
    CListUI* list = OwningList(self);
    return list ? list->GetItemIndex(self) : -1;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_MOUSEENTER: hot_ = true; Invalidate(); return;
    case UIEVENT_MOUSELEAVE: hot_ = false; Invalidate(); return;
    case UIEVENT_BUTTONDOWN: return;
    // Releasing outside the row leaves the selection as it was.
    case UIEVENT_BUTTONUP:
        if (PtInRect(&pos_, event.ptMouse)) {
            if (CListUI* list = OwningList(this)) list->SelectItem(list->GetItemIndex(this), true);
        }
        return;
    default: CHorizontalLayoutUI::DoEvent(event);
    }
}

void CListContainerElementUI::DoPaint(HDC hdc, const RECT& rcPaint) {
    RECT clip;
    if (!IntersectRect(&clip, &pos_, &rcPaint)) return;
    // Painted before the base class call, so the row's controls are drawn over the highlight.
    if (selected_) render::FillRect(hdc, pos_, 0xFFEEF3FF);
    else if (hot_) render::FillRect(hdc, pos_, 0xFFF6F8FB);
    CHorizontalLayoutUI::DoPaint(hdc, rcPaint);
}

CListUI::CListUI() {
    header_ = new CListHeaderUI();
    body_ = new CVerticalLayoutUI();
    body_->EnableScrollBar(true);
    // The qualified call is needed: the list's own AddAt would put the control into body_ as a
    // row.
    CContainerUI::AddAt(header_, 0);
    CContainerUI::AddAt(body_, 1);
}

void* CListUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"List") == 0) return this;
    return CVerticalLayoutUI::GetInterface(name);
}

// These count and index rows only; the header and body themselves are reached through the
// CContainerUI versions.
int CListUI::GetCount() const { return body_->GetCount(); }
CControlUI* CListUI::GetItemAt(int index) const { return body_->GetItemAt(index); }
int CListUI::GetItemIndex(CControlUI* row) const { return body_->GetItemIndex(row); }

bool CListUI::Add(CControlUI* control) {
    if (!control) return false;
    if (control->GetInterface(L"ListHeader")) {
        // A header from the layout replaces the default one.
        int index = CContainerUI::GetItemIndex(header_);
        // The old position is read before removal, since it cannot be looked up afterwards.
        // Columns already added to the old header are not carried over, so a replacement header
        // should come before its separate header items.
        CContainerUI::Remove(header_);
        header_ = static_cast<CListHeaderUI*>(control);
        return CContainerUI::AddAt(header_, index < 0 ? 0 : index);
    }
    if (control->GetInterface(L"ListHeaderItem")) return header_->Add(control);
    return body_->Add(control);
}

bool CListUI::AddAt(CControlUI* control, int index) {
    if (!control) return false;
    // Header parts go through Add, which ignores the index given here.
    if (control->GetInterface(L"ListHeader") || control->GetInterface(L"ListHeaderItem")) return Add(control);
    return body_->AddAt(control, index);
}

// Removes a row and keeps curSel_ on the same row. With row 4 selected, removing row 2 makes it 3,
// removing row 4 makes it -1, and removing row 6 changes nothing. No notification is sent, and a
// control that is not a row gives false.
bool CListUI::Remove(CControlUI* control) {
    int index = body_->GetItemIndex(control);
    if (index < 0) return false;
    if (index == curSel_) curSel_ = -1;
    else if (index < curSel_) --curSel_;
    return body_->Remove(control);
}

void CListUI::RemoveAll() {
    // Only rows go; the header and its columns stay.
    curSel_ = -1;
    body_->RemoveAll();
}

bool CListUI::SelectItem(int index, bool sendNotify) {
    // An index outside the rows changes nothing, so passing -1 does not clear the selection.
    if (index < 0 || index >= GetCount()) return false;
    curSel_ = index;
    // Every row is visited, which also clears the previous highlight. Rows of other types can be
    // selected but get no highlight here.
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* row = GetItemAt(i);
        if (auto* c = static_cast<CListContainerElementUI*>(row->GetInterface(L"ListContainerElement")))
            c->SetSelected(i == index);
        else if (auto* l = static_cast<CListLabelElementUI*>(row->GetInterface(L"ListLabelElement")))
            l->SetSelected(i == index);
    }
    // Sent last, so a handler that asks for the current selection finds the new one. Selecting the
    // same row again notifies again.
    if (sendNotify && manager_) manager_->SendNotify(this, L"itemselect", (WPARAM)index);
    return true;
}

CScrollBarUI* CListUI::GetVerticalScrollBar() const { return body_->GetVerticalScrollBar(); }

void CListUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    // Any value other than "hidden" or "false" shows the header.
    if (name == L"header") header_->SetVisible(value != L"hidden" && value != L"false");
    else if (name == L"headerbkcolor") header_->SetBkColor(core::ParseColor(value).value_or(0));
    else if (name == L"headerheight") header_->SetFixedHeight(core::ParseInt(value).value_or(32));
    else if (name == L"vscrollbar") body_->EnableScrollBar(core::ParseBool(value));
    else if (name == L"vscrollbarstyle") {
        // The bar is switched on first because the next line uses it without a null check.
        body_->EnableScrollBar(true);
        body_->GetVerticalScrollBar()->ApplyAttributeList(value);
    } else if (name == L"itemchildpadding" || name == L"bodychildpadding") {
        // Applies to the spacing of rows in the body, not to the gap between header and body.
        body_->SetChildPadding(core::ParseInt(value).value_or(0));
    } else {
        CVerticalLayoutUI::SetAttribute(name, value);
    }
}

}  // namespace toolkit
