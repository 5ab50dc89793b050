/*
 * Implements controls that own child controls, place them inside their own rectangle and pass
 * painting, hit testing and searches down to them. SetPos drives layout: it works out the child
 * area, has LayoutChildren place the children, and compares the returned content height with the
 * view to decide whether the scroll bar appears. State changes such as adding a child, scrolling
 * or selecting a page store the new value and request an update, and the next layout pass applies
 * it. Tab layouts reuse this path but place only the selected page, and the animated kind shifts
 * that page by an offset that shrinks with each timer event.
 */
#include "toolkit/containers.h"

#include <algorithm>

#include "toolkit/controls.h"
#include "toolkit/core/attributes.h"
#include "toolkit/core/box_layout.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

namespace {
// Identifies the slide timer, so that DoEvent can pass other timer events on to the base class.
constexpr UINT kAnimationTimer = 0x7A01;

// True for every child of an ordinary container, but only for the selected page of a tab layout.
// Painting, hit testing and visible-only searches share this test, so an unselected page is
// skipped even though its own visible flag may be set.
bool IsChildShownIn(const CContainerUI* container, CControlUI* child) {
    if (auto* tab = const_cast<CContainerUI*>(container)->GetInterface(L"TabLayout")) {
        // GetInterface returned a CTabLayoutUI pointer as void*, so it must be cast back to
        // exactly that type.
        auto* t = static_cast<CTabLayoutUI*>(tab);
        return t->GetItemAt(t->GetCurSel()) == child;
    }
    return true;
}
}  // namespace

CContainerUI::CContainerUI() = default;

// The container owns its children and its scroll bar. The bar's callback captures this container,
// so the bar must not outlive it.
CContainerUI::~CContainerUI() {
    for (auto* item : items_) delete item;
    delete vscroll_;
}

void* CContainerUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"Container") == 0) return this;
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= (int)items_.size()) return nullptr;
    return items_[index];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    auto it = std::find(items_.begin(), items_.end(), control);
    return it == items_.end() ? -1 : (int)(it - items_.begin());
}

// AddAt is virtual, so a derived override also handles children added here.
bool CContainerUI::Add(CControlUI* control) { return AddAt(control, (int)items_.size()); }

// Takes ownership only on success; after false the caller still holds the control. An index equal
// to the current count appends.
bool CContainerUI::AddAt(CControlUI* control, int index) {
    if (!control || index < 0 || index > (int)items_.size()) return false;
    items_.insert(items_.begin() + index, control);
    // Without a manager yet, the child gets a null one and no init; SetManager on this container
    // hands the real one down later.
    control->SetManager(manager_, this, manager_ != nullptr);
    NeedUpdate();
    return true;
}

// Deletes the control, so the caller's pointer is dead after true. A control that is not a direct
// child is left alone.
bool CContainerUI::Remove(CControlUI* control) {
    int index = GetItemIndex(control);
    if (index < 0) return false;
    items_.erase(items_.begin() + index);
    delete control;
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    // The list is emptied before the children are deleted, so nothing reached from their
    // destructors can find half-deleted items here. The clear is needed because a moved-from
    // vector has no guaranteed content.
    auto items = std::move(items_);
    items_.clear();
    for (auto* item : items) delete item;
    scrollPos_ = 0;
    NeedUpdate();
}

void CContainerUI::EnableScrollBar(bool vertical) {
    if (vertical && !vscroll_) {
        vscroll_ = new CScrollBarUI();
        vscroll_->SetManager(manager_, this, manager_ != nullptr);
        // The bar reports its new position here. It is stored directly rather than through
        // SetScrollPos, which would send it back to the bar.
        vscroll_->SetOwner([this](int pos) {
            scrollPos_ = pos;
            NeedUpdate();
        });
    } else if (!vertical && vscroll_) {
        delete vscroll_;
        vscroll_ = nullptr;
        scrollPos_ = 0;
    }
    NeedUpdate();
}

void CContainerUI::SetScrollPos(int pos) {
    // The range comes from the last layout that overflowed, so before any such layout every
    // position is clamped to 0.
    pos = std::clamp(pos, 0, std::max(scrollRange_, 0));
    if (pos == scrollPos_) return;
    scrollPos_ = pos;
    if (vscroll_) vscroll_->SetScrollPos(pos, false);
    NeedUpdate();
}

// Passes the manager through the whole subtree, with this container as the parent of its children
// and of the scroll bar.
void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    for (auto* item : items_) item->SetManager(manager, this, init);
    if (vscroll_) vscroll_->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

CControlUI* CContainerUI::FindControl(const std::function<bool(CControlUI*)>& pred, bool visibleOnly) {
    // A hidden container ends a visible-only search for its whole subtree, before the predicate
    // sees it.
    if (visibleOnly && !visible_) return nullptr;
    if (pred(this)) return this;
    for (auto* item : items_) {
        if (visibleOnly && !IsChildShownIn(this, item)) continue;
        if (auto* found = item->FindControl(pred, visibleOnly)) return found;
    }
    return nullptr;
}

// The sign of sepWidth_ picks the edge. Without a manager and with pos_ running from 100 to 300,
// -4 gives 100 to 104 and 4 gives 296 to 300.
RECT CContainerUI::SeparatorRect() const {
    RECT rc = pos_;
    int w = manager_ ? manager_->Scale(std::abs(sepWidth_)) : std::abs(sepWidth_);
    if (sepWidth_ < 0) rc.right = rc.left + w;
    else rc.left = rc.right - w;
    return rc;
}

// The order matters: the drag zone overlaps the children, so it is tested first or they would take
// its mouse events.
CControlUI* CContainerUI::FindControlAt(POINT pt) {
    if (!visible_ || !PtInRect(&pos_, pt)) return nullptr;
    if (sepWidth_ != 0) {
        RECT sep = SeparatorRect();
        if (PtInRect(&sep, pt)) return this;
    }
    if (vscroll_ && vscroll_->IsVisible()) {
        if (auto* hit = vscroll_->FindControlAt(pt)) return hit;
    }
    // Children scrolled partly out of the child area must not be hit where they are clipped away.
    RECT area = ChildArea();
    if (PtInRect(&area, pt)) {
        // Later children paint on top, so they are hit first.
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            if (!IsChildShownIn(this, *it)) continue;
            if (auto* hit = (*it)->FindControlAt(pt)) return hit;
        }
    }
    // A mouse-disabled container still lets its children be hit; only its own empty space returns
    // null.
    return mouseEnabled_ ? this : nullptr;
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"inset") {
        // An unreadable inset keeps the old one, whereas the integer attributes below fall back to
        // 0.
        if (auto r = core::ParseRect(value)) inset_ = {r->left, r->top, r->right, r->bottom};
    } else if (name == L"sepwidth") {
        sepWidth_ = core::ParseInt(value).value_or(0);
    } else if (name == L"childpadding") {
        childPadding_ = core::ParseInt(value).value_or(0);
    } else if (name == L"vscrollbar") {
        EnableScrollBar(core::ParseBool(value));
    } else if (name == L"vscrollbarstyle") {
        // Creates the bar if there is none, so the pointer used next is valid; an existing bar is
        // kept.
        EnableScrollBar(true);
        vscroll_->ApplyAttributeList(value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

RECT CContainerUI::ChildArea() const {
    RECT rc = pos_;
    auto s = [this](int v) { return manager_ ? manager_->Scale(v) : v; };
    rc.left += s(inset_.left);
    rc.top += s(inset_.top);
    rc.right -= s(inset_.right);
    rc.bottom -= s(inset_.bottom);
    if (vscroll_ && vscroll_->IsVisible()) rc.right -= s(vscroll_->GetFixedWidth());
    // Insets larger than the control collapse the area to zero size instead of inverting it. With
    // a width of 10 from 0 and insets of 8 on both sides, left is 8 and right is 2, so right
    // becomes 8.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

int CContainerUI::LayoutChildren(RECT rc) {
    std::vector<core::BoxItem> boxes;
    boxes.reserve(items_.size());
    // Hidden children get a box too, because the results are matched to items_ by index.
    for (auto* item : items_) {
        core::BoxItem b;
        b.visible = item->IsVisible();
        b.floating = item->IsFloat();
        const RECT& fp = item->GetFloatPos();
        b.floatPos = {fp.left, fp.top, fp.right, fp.bottom};
        b.fixedWidth = item->GetFixedWidth();
        b.fixedHeight = item->GetFixedHeight();
        b.minWidth = item->GetMinWidth();
        b.maxWidth = item->GetMaxWidth();
        b.minHeight = item->GetMinHeight();
        b.maxHeight = item->GetMaxHeight();
        const RECT& p = item->GetPadding();
        b.padding = {p.left, p.top, p.right, p.bottom};
        boxes.push_back(b);
    }
    // Sizes go in unscaled together with the DPI, unlike the rectangle, which is already in window
    // pixels.
    core::BoxResult result = core::LayoutBox({rc.left, rc.top, rc.right, rc.bottom}, boxes, childPadding_,
                                             IsVerticalLayout(), scrollPos_, manager_ ? manager_->GetDPI() : 96);
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto& r = result.rects[i];
        if (!items_[i]->IsVisible()) continue;
        items_[i]->SetPos({r.left, r.top, r.right, r.bottom}, false);
    }
    return result.contentExtent;
}

// Limits the position to what the content allows: content 1000 in a view of 400 gives a range of
// 600, and an old position of 700 drops to 600.
void CContainerUI::UpdateScrollBar(int contentHeight, int viewHeight) {
    if (!vscroll_) return;
    scrollRange_ = std::max(contentHeight - viewHeight, 0);
    vscroll_->SetScrollRange(scrollRange_);
    if (scrollPos_ > scrollRange_) scrollPos_ = scrollRange_;
    vscroll_->SetScrollPos(scrollPos_, false);
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    // ChildArea leaves room for a visible bar, so hiding it first lets the children be measured at
    // full width.
    if (vscroll_) vscroll_->SetVisible(false);
    RECT area = ChildArea();
    int content = LayoutChildren(area);
    if (vscroll_) {
        int view = area.bottom - area.top;
        if (content > view && IsVerticalLayout()) {
            vscroll_->SetVisible(true);
            // The visible bar narrows the area, so the children are laid out again. The view
            // height measured above still holds, since the bar takes only width.
            area = ChildArea();
            content = LayoutChildren(area);
            UpdateScrollBar(content, view);
            int w = manager_ ? manager_->Scale(vscroll_->GetFixedWidth()) : vscroll_->GetFixedWidth();
            vscroll_->SetPos({area.right, area.top, area.right + w, area.bottom}, false);
            if (scrollPos_ != vscroll_->GetScrollPos()) LayoutChildren(area);
        } else {
            // Everything fits or the layout is horizontal, so an old scroll offset must not shift
            // the next layout.
            scrollPos_ = 0;
            scrollRange_ = 0;
        }
    }
}

void CContainerUI::DoPaint(HDC hdc, const RECT& rcPaint) {
    RECT clip;
    if (!IntersectRect(&clip, &pos_, &rcPaint)) return;
    PaintBkColor(hdc);
    PaintBkImage(hdc);
    PaintStatusImage(hdc);
    PaintText(hdc);
    RECT area = ChildArea();
    // Children stay inside their container by layout; only scrolled content
    // and sliding tab pages need a clip. (A clip edge through a child's own
    // border would also cut that border off with GDI+ anti-aliasing.)
    const bool clipChildren = vscroll_ != nullptr || GetInterface(L"TabLayout") != nullptr;
    RECT childClip;
    if (IntersectRect(&childClip, clipChildren ? &area : &pos_, &clip)) {
        // The clip is saved and restored around the children, so that it does not cut off the
        // scroll bar, the border or controls painted later.
        int saved = clipChildren ? SaveDC(hdc) : 0;
        if (clipChildren) IntersectClipRect(hdc, childClip.left, childClip.top, childClip.right, childClip.bottom);
        for (auto* item : items_) {
            if (!item->IsVisible() || !IsChildShownIn(this, item)) continue;
            RECT tmp;
            if (!IntersectRect(&tmp, &item->GetPos(), &childClip)) continue;
            // Nested containers get the narrowed rectangle, so they can skip whatever is clipped
            // here.
            item->DoPaint(hdc, clipChildren ? childClip : rcPaint);
        }
        if (clipChildren) RestoreDC(hdc, saved);
    }
    if (vscroll_ && vscroll_->IsVisible()) vscroll_->DoPaint(hdc, rcPaint);
    PaintBorder(hdc);   // over the children, so that they cannot hide it
}

// Handles separator dragging, then the wheel, and leaves the rest to the base class. Events the
// separator does not use fall out of the switch and continue below.
void CContainerUI::DoEvent(TEventUI& event) {
    if (sepWidth_ != 0) {
        RECT sep = SeparatorRect();
        switch (event.Type) {
        case UIEVENT_SETCURSOR:
            if (PtInRect(&sep, event.ptMouse)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
                return;
            }
            break;
        case UIEVENT_BUTTONDOWN:
            if (PtInRect(&sep, event.ptMouse)) {
                sepDragging_ = true;
                sepStartX_ = event.ptMouse.x;
                sepStartWidth_ = pos_.right - pos_.left;
                return;
            }
            break;
        case UIEVENT_MOUSEMOVE:
            // Tests the drag flag and not the pointer position, so a drag goes on after the
            // pointer leaves the narrow zone.
            if (sepDragging_ && manager_) {
                int dx = event.ptMouse.x - sepStartX_;
                // On the left edge, moving left widens the container: a start width of 200 and dx
                // of -30 give 230. On the right edge the same move gives 170.
                int width = sepStartWidth_ + (sepWidth_ < 0 ? -dx : dx);
                // The fixed width is kept in 96-DPI pixels, so the window width is converted back:
                // 250 at 120 DPI becomes 200.
                int unscaled = MulDiv(width, 96, manager_->GetDPI());
                if (minWidth_ > 0) unscaled = std::max(unscaled, minWidth_);
                if (maxWidth_ > 0) unscaled = std::min(unscaled, maxWidth_);
                // At least 1, because a fixed width of 0 means sharing the free space. The maximum
                // is applied after the minimum, so it wins if they conflict.
                SetFixedWidth(std::max(unscaled, 1));
                return;
            }
            break;
        case UIEVENT_BUTTONUP:
            if (sepDragging_) {
                sepDragging_ = false;
                return;
            }
            break;
        }
    }
    if (event.Type == UIEVENT_SCROLLWHEEL && vscroll_ && vscroll_->IsVisible()) {
        int delta = GET_WHEEL_DELTA_WPARAM(event.wParam);
        int step = manager_ ? manager_->Scale(40) : 40;
        // A positive delta means the wheel turned forward, which scrolls up. Each event moves one
        // step whatever the size of its delta, and SetScrollPos clamps the ends.
        SetScrollPos(scrollPos_ + (delta > 0 ? -step : step));
        return;
    }
    CControlUI::DoEvent(event);
}

void CContainerUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
}

void CContainerUI::SyncNativeWindow() {
    // Unselected tab pages are visited too, so that native windows on them can be updated as well.
    for (auto* item : items_) item->SyncNativeWindow();
}

void* CVerticalLayoutUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"VerticalLayout") == 0) return this;
    return CContainerUI::GetInterface(name);
}

void* CHorizontalLayoutUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"HorizontalLayout") == 0) return this;
    return CContainerUI::GetInterface(name);
}

// ---- tab layouts ----

void* CTabLayoutUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"TabLayout") == 0) return this;
    return CContainerUI::GetInterface(name);
}

// Selecting the current page succeeds without a new layout. An unknown page arrives as index -1
// and is refused.
bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    if (index == curSel_) return true;
    curSel_ = index;
    NeedUpdate();
    if (manager_) manager_->Invalidate(pos_);
    return true;
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    // The first page becomes the selection, unless "selectedid" has already chosen an index.
    if (curSel_ < 0) curSel_ = 0;
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
    // Must be read before the base class deletes the control and closes the gap.
    int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control)) return false;
    if (GetCount() == 0) curSel_ = -1;
    else if (index < curSel_ || curSel_ >= GetCount()) curSel_ = std::max(curSel_ - 1, 0);
    return true;
}

void CTabLayoutUI::RemoveAll() {
    CContainerUI::RemoveAll();
    curSel_ = -1;
}

void CTabLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"selectedid") {
        int index = core::ParseInt(value).value_or(0);
        // The index may lie beyond the pages present; until that page is added, GetItemAt gives
        // null and no page is shown.
        if (index >= 0) curSel_ = index;   // applied to the pages added after it
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

// Only the selected page is placed; the others keep their old rectangle until selected. Returning
// the full view height means the content never exceeds the view, so SetPos shows no scroll bar.
int CTabLayoutUI::LayoutChildren(RECT rc) {
    for (int i = 0; i < GetCount(); ++i) {
        if (i == curSel_) items_[i]->SetPos(rc, false);
    }
    return rc.bottom - rc.top;
}

CAnimationTabLayoutUI::CAnimationTabLayoutUI() = default;

void* CAnimationTabLayoutUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"AnimationTabLayout") == 0) return this;
    return CTabLayoutUI::GetInterface(name);
}

bool CAnimationTabLayoutUI::SelectItem(int index) {
    // Saved before the base class overwrites it, to find the slide direction.
    int old = curSel_;
    if (!CTabLayoutUI::SelectItem(index)) return false;
    // No slide when the page did not change, there was no page before, no manager can run a timer,
    // or frames are set to 0. The selection itself still counts as done.
    if (old == index || old < 0 || !manager_ || frames_ <= 0) return true;
    fromRight_ = index > old;
    // A selection made during a slide starts again with the full number of frames.
    frame_ = frames_;
    manager_->SetTimer(this, kAnimationTimer, elapse_);
    SyncNativeWindow();
    return true;
}

void CAnimationTabLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"animation_frames") frames_ = std::max(core::ParseInt(value).value_or(10), 0);
    else if (name == L"animation_elapse") elapse_ = std::max(core::ParseInt(value).value_or(15), 1);
    else CTabLayoutUI::SetAttribute(name, value);
}

void CAnimationTabLayoutUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_TIMER && event.wParam == kAnimationTimer) {
        // Each timer event uses up one frame. The update requested below makes LayoutChildren
        // place the page for the new count, and at 0 the timer stops with the page at rest.
        if (frame_ > 0) --frame_;
        if (frame_ == 0 && manager_) {
            manager_->KillTimer(this, kAnimationTimer);
        }
        NeedUpdate();
        if (manager_) manager_->Invalidate(pos_);
        // The page has stopped moving, so the native windows are brought into line once more.
        if (frame_ == 0 && manager_) manager_->SyncNativeWindows();
        return;
    }
    CTabLayoutUI::DoEvent(event);
}

int CAnimationTabLayoutUI::LayoutChildren(RECT rc) {
    if (frame_ > 0 && frames_ > 0) {
        int width = rc.right - rc.left;
        // Ease out: the page moves fast at first and settles gently.
        double t = (double)frame_ / frames_;
        // The offset shrinks with the square of the remaining share. With a width of 400 and 5 of
        // 10 frames left, t is 0.5 and the page sits 100 pixels to the right, or 100 to the left
        // when coming from that side.
        int offset = (int)(width * t * t) * (fromRight_ ? 1 : -1);
        rc.left += offset;
        rc.right += offset;
    }
    return CTabLayoutUI::LayoutChildren(rc);
}

void CAnimationTabLayoutUI::SyncNativeWindow() { CTabLayoutUI::SyncNativeWindow(); }

}  // namespace toolkit
