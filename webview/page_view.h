// The rules of the picture page as the web view stand-in applies them: the
// address carries the picture path after its first "?", the picture is
// fitted into the view, turned in quarter steps and scaled by the zoom.
#pragma once
#include <string>

namespace webview {

// Everything after the first "?" of the address, taken as it stands: the
// callers pass paths unescaped, so "#" and spaces belong to the path.
// Empty when the address has no "?".
std::wstring PicturePathFromAddress(const std::wstring& address);

// True for the page's rotation call "butt()" (surrounding blanks and one
// trailing ";" allowed).
bool IsRotateScript(const std::wstring& script);

struct Placement {
    double x = 0, y = 0;            // centre of the picture in the view
    double width = 0, height = 0;   // drawn size before turning
    int quarterTurns = 0;           // 0..3, clockwise
    bool visible = false;
    double panX = 0, panY = 0;      // the move from the centre actually used
};

// Where a picture of pictureWidth x pictureHeight goes in a view of
// viewWidth x viewHeight after `turns` quarter turns: a picture larger than
// the view is shrunk to fit (never enlarged), then scaled by zoom and
// centred. A picture that (zoomed) overflows the view can be moved by
// (panX, panY) from the centre, as far as brings its edge to the view's
// edge and no further; one that fits stays centred. Nothing is drawn for an
// empty view or picture or a zoom <= 0.
Placement PlacePicture(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight, int turns, float zoom,
                       double panX = 0, double panY = 0);

// How far one notch (120 units) of the mouse wheel moves the picture.
constexpr double kWheelStep = 48;

// The picture page as the user works it: a picture in a view, turned by the
// page script, zoomed by the host, moved by dragging with the left button
// and by the wheel. Sizes and positions are view pixels.
class PictureView {
public:
    void Resize(int width, int height);
    // A newly loaded page: unturned and centred (0 x 0 for no picture).
    void Load(int pictureWidth, int pictureHeight);
    void Rotate();  // "butt()"
    // Zooming keeps the picture's point at the view's centre where it is.
    void SetZoom(float zoom);
    float zoom() const { return zoom_; }
    int turns() const { return turns_; }

    // Each gives true when the view changed or took the event.
    bool MouseDown(int x, int y);
    bool MouseMove(int x, int y, bool leftButtonHeld);
    void MouseUp() { dragging_ = false; }
    // delta in 120ths of a notch, positive away from the user; Shift moves
    // sideways; Ctrl is the host's zoom and is left alone (false).
    bool Wheel(int delta, bool shift, bool ctrl);

    Placement Place() const;

private:
    void Settle();

    int viewWidth_ = 0, viewHeight_ = 0, pictureWidth_ = 0, pictureHeight_ = 0;
    int turns_ = 0;
    float zoom_ = 1.0f;
    double panX_ = 0, panY_ = 0;
    bool dragging_ = false;
    int dragX_ = 0, dragY_ = 0;
    double dragPanX_ = 0, dragPanY_ = 0;
};

}  // namespace webview
