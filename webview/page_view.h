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
};

// Where a picture of pictureWidth x pictureHeight goes in a view of
// viewWidth x viewHeight after `turns` quarter turns: a picture larger than
// the view is shrunk to fit (never enlarged), then scaled by zoom and
// centred. Nothing is drawn for an empty view or picture or a zoom <= 0.
Placement PlacePicture(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight, int turns, float zoom);

}  // namespace webview
