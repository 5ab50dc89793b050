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
        s.erase(s.find_last_not_of(blanks) + 1);
    }
    return s == L"butt()";
}

Placement PlacePicture(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight, int turns, float zoom) {
    Placement p;
    p.quarterTurns = ((turns % 4) + 4) % 4;
    if (viewWidth <= 0 || viewHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || !(zoom > 0)) return p;
    // A quarter turn swaps the sides the view has to hold.
    bool sideways = p.quarterTurns % 2 == 1;
    double boxW = sideways ? pictureHeight : pictureWidth;
    double boxH = sideways ? pictureWidth : pictureHeight;
    double fit = std::min({1.0, viewWidth / boxW, viewHeight / boxH});
    double scale = fit * zoom;
    p.width = pictureWidth * scale;
    p.height = pictureHeight * scale;
    p.x = viewWidth / 2.0;
    p.y = viewHeight / 2.0;
    p.visible = p.width >= 0.5 && p.height >= 0.5;
    return p;
}

}  // namespace webview
