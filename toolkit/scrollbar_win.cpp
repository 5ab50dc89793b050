/*
 * Keeps a vertical scroll position between 0 and a range, and turns mouse input into changes of
 * it. The clicks, thumb drags and wheel steps in DoEvent go through SetScrollPos, which clamps,
 * repaints and, if asked, reports to onScroll_. GetThumbRect derives the thumb from range and
 * position each time, so painting and hit testing agree.
 */
#include <algorithm>

#include "render_win.h"
#include "toolkit/controls.h"
#include "toolkit/core/attributes.h"
#include "toolkit/paint_manager.h"

namespace toolkit {

CScrollBarUI::CScrollBarUI() {
    fixedWidth_ = 10;
    visible_ = false;
}

void* CScrollBarUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"ScrollBar") == 0) return this;
    return CControlUI::GetInterface(name);
}

void CScrollBarUI::SetScrollRange(int range) {
    range_ = std::max(range, 0);
    // A shrinking range pulls the position down without calling onScroll_: at position 80, a new
    // range of 50 leaves 50 and the owner is not told.
    if (scrollPos_ > range_) scrollPos_ = range_;
    Invalidate();
}

void CScrollBarUI::SetScrollPos(int pos, bool notifyOwner) {
    pos = std::clamp(pos, 0, range_);
    // An unchanged position causes neither a repaint nor a callback, so a handler that sets the
    // same position again does not loop.
    if (pos == scrollPos_) return;
    scrollPos_ = pos;
    Invalidate();
    if (notifyOwner && onScroll_) onScroll_(scrollPos_);
}

RECT CScrollBarUI::GetThumbRect() const {
    RECT track = pos_;
    int button = pos_.right - pos_.left;
    if (showButton1_) track.top += button;
    if (showButton2_) track.bottom -= button;
    int trackHeight = track.bottom - track.top;
    int view = pos_.bottom - pos_.top;
    // With nothing to scroll the thumb fills the track; this exit also keeps range_ from being a
    // zero divisor below.
    if (range_ <= 0 || trackHeight <= 0) return track;
    // The thumb takes the visible share of the content, but at least 24 pixels or the whole track.
    // A 10 x 220 bar with both buttons and range 780 has a 200-pixel track and a thumb of 200 *
    // 220 / 1000 = 44; position 390 puts it 156 * 390 / 780 = 78 below the track's top.
    int thumb = std::max((int)((long long)trackHeight * view / (view + range_)), std::min(24, trackHeight));
    int top = track.top + (int)((long long)(trackHeight - thumb) * scrollPos_ / range_);
    return {track.left, top, track.right, top + thumb};
}

void CScrollBarUI::DoEvent(TEventUI& event) {
    RECT thumb = GetThumbRect();
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
        int button = pos_.right - pos_.left;
        if (showButton1_ && event.ptMouse.y < pos_.top + button) {
            SetScrollPos(scrollPos_ - lineSize_);
        } else if (showButton2_ && event.ptMouse.y >= pos_.bottom - button) {
            SetScrollPos(scrollPos_ + lineSize_);
        } else if (PtInRect(&thumb, event.ptMouse)) {
            dragging_ = true;
            // Moves are measured from this press, not from the previous move, so rounding does not
            // add up during a drag.
            dragStartY_ = event.ptMouse.y;
            dragStartPos_ = scrollPos_;
        } else {
            int page = pos_.bottom - pos_.top;
            SetScrollPos(scrollPos_ + (event.ptMouse.y < thumb.top ? -page : page));
        }
        Invalidate();
        return;
    }
    case UIEVENT_MOUSEMOVE:
        if (dragging_) {
            RECT track = pos_;
            int button = pos_.right - pos_.left;
            if (showButton1_) track.top += button;
            if (showButton2_) track.bottom -= button;
            // Pixels the thumb can travel. With 156 free and range 780, a 10-pixel drag scrolls by
            // 50.
            int free = (track.bottom - track.top) - (thumb.bottom - thumb.top);
            if (free > 0)
                SetScrollPos(dragStartPos_ + (int)((long long)(event.ptMouse.y - dragStartY_) * range_ / free));
        }
        return;
    case UIEVENT_BUTTONUP:
        dragging_ = false;
        Invalidate();
        return;
    case UIEVENT_MOUSEENTER:
        thumbHot_state_ = true;
        Invalidate();
        return;
    case UIEVENT_MOUSELEAVE:
        thumbHot_state_ = false;
        Invalidate();
        return;
    case UIEVENT_SCROLLWHEEL:
        // Only the sign of the wheel delta counts: each message moves two lines, however large the
        // delta.
        SetScrollPos(scrollPos_ + (GET_WHEEL_DELTA_WPARAM(event.wParam) > 0 ? -lineSize_ : lineSize_) * 2);
        return;
    default:
        CControlUI::DoEvent(event);
    }
}

void CScrollBarUI::DoPaint(HDC hdc, const RECT& rcPaint) {
    RECT clip;
    if (!IntersectRect(&clip, &pos_, &rcPaint)) return;
    PaintBkColor(hdc);
    PaintBkImage(hdc);
    int button = pos_.right - pos_.left;
    if (showButton1_) {
        RECT b{pos_.left, pos_.top, pos_.right, pos_.top + button};
        render::FillRect(hdc, b, 0xFFE8ECF2);
    }
    if (showButton2_) {
        RECT b{pos_.left, pos_.bottom - button, pos_.right, pos_.bottom};
        render::FillRect(hdc, b, 0xFFE8ECF2);
    }
    if (range_ <= 0) return;
    RECT thumb = GetThumbRect();
    const std::wstring* image = &thumbNormal_;
    // The pushed picture falls back to the hot one, and that to the normal one, when its name is
    // empty.
    if (dragging_ && !thumbPushed_.empty()) image = &thumbPushed_;
    else if ((thumbHot_state_ || dragging_) && !thumbHot_.empty()) image = &thumbHot_;
    if (image->empty() || !DrawImage(hdc, *image, &thumb)) {
        RECT r = thumb;
        InflateRect(&r, -2, 0);
        render::FillRect(hdc, r, dragging_ ? 0xFF8A94A6 : 0xFFC3CAD5, (r.right - r.left) / 2);
    }
}

void CScrollBarUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"showbutton1") showButton1_ = core::ParseBool(value);
    else if (name == L"showbutton2") showButton2_ = core::ParseBool(value);
    else if (name == L"thumbnormalimage") thumbNormal_ = value;
    else if (name == L"thumbhotimage") thumbHot_ = value;
    else if (name == L"thumbpushedimage") thumbPushed_ = value;
    else if (name == L"linesize") lineSize_ = core::ParseInt(value).value_or(24);
    else if (name == L"visible") {}  // shown by its owner when needed
    else CControlUI::SetAttribute(name, value);
}

}  // namespace toolkit
