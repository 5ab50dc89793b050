/*
 * Turns the view and picture sizes, turns, zoom and pan into a centre and drawn size. PlacePicture
 * is pure arithmetic; PictureView holds the state and calls it through Place, both to answer
 * callers and, in Settle, to write the clamped pan back after a resize, turn, zoom, drag or wheel
 * step. Load does not settle, as it zeroes the pan itself, and it keeps the zoom.
 */
#include "page_view.h"

#include <algorithm>

namespace webview {

std::wstring PicturePathFromAddress(const std::wstring& address) {
    size_t mark = address.find(L'?');
    return mark == std::wstring::npos ? std::wstring() : address.substr(mark + 1);
}

bool IsRotateScript(const std::wstring& script) {
    const wchar_t* blanks = L" \t\r\n";
    size_t first = script.find_first_not_of(blanks);
    if (first == std::wstring::npos) return false;
    std::wstring s = script.substr(first, script.find_last_not_of(blanks) - first + 1);
    if (!s.empty() && s.back() == L';') {
        s.pop_back();
        // For a lone ";" the search gives npos, and npos + 1 wraps to 0, so the erase is still
        // valid on the empty string.
        s.erase(s.find_last_not_of(blanks) + 1);
    }
    return s == L"butt()";
}

Placement PlacePicture(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight, int turns, float zoom,
                       double panX, double panY) {
    Placement p;
    // The second step lifts C++'s negative remainders into 0..3: -1 becomes 3.
    p.quarterTurns = ((turns % 4) + 4) % 4;
    // Written as !(zoom > 0) so that a NaN zoom is refused too.
    if (viewWidth <= 0 || viewHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || !(zoom > 0)) return p;
    // A quarter turn swaps the sides the view has to hold.
    bool sideways = p.quarterTurns % 2 == 1;
    double boxW = sideways ? pictureHeight : pictureWidth;
    double boxH = sideways ? pictureWidth : pictureHeight;
    // An 800x300 picture turned once in a 400x300 view has a 300x800 box, so fit is min(1, 1.33,
    // 0.375) = 0.375.
    double fit = std::min({1.0, viewWidth / boxW, viewHeight / boxH});
    double scale = fit * zoom;
    p.width = pictureWidth * scale;
    p.height = pictureHeight * scale;
    // The turned picture's box decides how far it may move each way.
    double limitX = std::max(0.0, ((sideways ? p.height : p.width) - viewWidth) / 2);
    double limitY = std::max(0.0, ((sideways ? p.width : p.height) - viewHeight) / 2);
    // NaN is the one value unequal to itself; clamp would let it through into the centre.
    p.panX = std::clamp(panX == panX ? panX : 0.0, -limitX, limitX);
    p.panY = std::clamp(panY == panY ? panY : 0.0, -limitY, limitY);
    p.x = viewWidth / 2.0 + p.panX;
    p.y = viewHeight / 2.0 + p.panY;
    p.visible = p.width >= 0.5 && p.height >= 0.5;
    return p;
}

void PictureView::Resize(int width, int height) {
    viewWidth_ = std::max(0, width);
    viewHeight_ = std::max(0, height);
    Settle();
}

void PictureView::Load(int pictureWidth, int pictureHeight) {
    pictureWidth_ = std::max(0, pictureWidth);
    pictureHeight_ = std::max(0, pictureHeight);
    turns_ = 0;
    panX_ = panY_ = 0;
    dragging_ = false;
}

void PictureView::Rotate() {
    turns_ = (turns_ + 1) % 4;
    Settle();
}

void PictureView::SetZoom(float zoom) {
    // The pan grows with the picture, so 50 at zoom 2 becomes 150 at zoom 6. This needs the old
    // zoom_, hence before the assignment; a zero zoom on either side has no usable ratio.
    if (zoom_ > 0 && zoom > 0) {
        panX_ *= double(zoom) / zoom_;
        panY_ *= double(zoom) / zoom_;
    }
    zoom_ = zoom;
    Settle();
}

bool PictureView::MouseDown(int x, int y) {
    dragging_ = true;
    dragX_ = x;
    dragY_ = y;
    dragPanX_ = panX_;
    dragPanY_ = panY_;
    return true;
}

bool PictureView::MouseMove(int x, int y, bool leftButtonHeld) {
    if (!dragging_) return false;
    if (!leftButtonHeld) {  // the button went up elsewhere
        dragging_ = false;
        return false;
    }
    panX_ = dragPanX_ + (x - dragX_);
    panY_ = dragPanY_ + (y - dragY_);
    Settle();
    return true;
}

bool PictureView::Wheel(int delta, bool shift, bool ctrl) {
    if (ctrl || delta == 0) return false;
    // Just the sign of delta counts: 30 and 240 both give one step.
    const double step = delta > 0 ? kWheelStep : -kWheelStep;
    (shift ? panX_ : panY_) += step;
    Settle();
    return true;
}

Placement PictureView::Place() const {
    return PlacePicture(viewWidth_, viewHeight_, pictureWidth_, pictureHeight_, turns_, zoom_, panX_, panY_);
}

// Keeps the move within what the view, turns and zoom allow now, so that a
// drag back from beyond an edge moves the picture at once.
void PictureView::Settle() {
    Placement at = Place();
    panX_ = at.panX;
    panY_ = at.panY;
}

}  // namespace webview
