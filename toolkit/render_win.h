// Drawing helpers shared by the controls: colours, pictures described by
// image descriptions, plain and formatted text. Internal to the toolkit.
#pragma once
#include <windows.h>
#include <string>

namespace toolkit {

class CPaintManagerUI;

namespace render {

inline COLORREF ToColorRef(DWORD argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void EnsureGdiplus();
void FillRect(HDC hdc, const RECT& rc, DWORD argb, int radius = 0);
void DrawBorder(HDC hdc, const RECT& rc, DWORD argb, int size, int radius = 0);
// Draws an image description ("file='..' source='..' corner='..'" or a file name)
// into rc; false when the picture cannot be loaded.
bool DrawImage(HDC hdc, CPaintManagerUI* manager, const RECT& rc, const std::wstring& image);
// Plain text with DrawText flags.
void DrawText(HDC hdc, CPaintManagerUI* manager, RECT rc, const std::wstring& text, DWORD argb,
              int font, UINT style);
// Formatted text; returns the size the text needs (for measuring, pass
// measureOnly).
SIZE DrawFormattedText(HDC hdc, CPaintManagerUI* manager, RECT rc, const std::wstring& text,
                       DWORD argb, int font, UINT style, bool measureOnly = false);

}  // namespace render
}  // namespace toolkit
