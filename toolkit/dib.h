// Screen and device-independent bitmap helpers. A packed DIB is a movable
// global memory block holding a BITMAPINFOHEADER, the colour table and the
// pixel rows (bottom-up, rows aligned to 4 bytes).
#pragma once
#include <windows.h>

namespace toolkit {

// A device-dependent bitmap of the screen rectangle; null on failure.
HBITMAP CopyScreenToBitmap(LPRECT rect);
// A packed DIB of the bitmap at its own colour depth (palette: none = default).
HANDLE BitmapToDIB(HBITMAP bitmap, HPALETTE palette);
// A copy of a global memory block; null on failure.
HANDLE CopyHandle(HANDLE handle);
// Bytes per pixel row of a packed DIB, aligned to 4.
DWORD BytesPerLine(HANDLE dib);
DWORD BytesPerLine(const BITMAPINFOHEADER* header);
// Bytes of the colour table that follows the header.
DWORD PaletteSize(const BITMAPINFOHEADER* header);
bool DestroyDIB(HANDLE dib);
DWORD DIBWidth(HANDLE dib);
DWORD DIBHeight(HANDLE dib);
// Copies the source rectangle of a packed DIB / bitmap into the destination
// rectangle of a device context (stretched when the sizes differ).
bool PaintDIB(HDC hdc, LPRECT dest, HANDLE dib, LPRECT source, HPALETTE palette);
bool PaintBitmap(HDC hdc, LPRECT dest, HBITMAP bitmap, LPRECT source, HPALETTE palette);

}  // namespace toolkit
