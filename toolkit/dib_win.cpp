/*
 * Captures the screen into a GDI bitmap, turns bitmaps into packed DIBs in movable global memory,
 * and paints either kind. BitmapToDIB places the pixel rows after the header and PaletteSize
 * bytes, and PaintDIB finds them by the same sum, so a change to one side must be made to the
 * other. Functions that only read a DIB lock it for the length of the call through Locked.
 * Returned bitmaps and memory blocks belong to the caller.
 */
#include "toolkit/dib.h"

#include <cstring>

namespace toolkit {

namespace {

// Keeps the block locked for one scope, so early returns unlock it too. A null handle or a failed
// lock leaves header null, which users test before reading.
struct Locked {
    explicit Locked(HANDLE h) : handle(h), header(h ? static_cast<BITMAPINFOHEADER*>(GlobalLock(h)) : nullptr) {}
    ~Locked() {
        if (header) GlobalUnlock(handle);
    }
    HANDLE handle;
    BITMAPINFOHEADER* header;
};

}  // namespace

HBITMAP CopyScreenToBitmap(LPRECT rect) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return nullptr;
    HDC screen = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (!screen) return nullptr;
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    if (bitmap) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        // CAPTUREBLT brings layered windows into the copy.
        if (!BitBlt(mem, 0, 0, w, h, screen, rect->left, rect->top, SRCCOPY | CAPTUREBLT)) {
            SelectObject(mem, old);
            DeleteObject(bitmap);
            bitmap = nullptr;
        } else {
            // A bitmap can be selected into only one DC at a time, so it must leave this one
            // before the caller can use it.
            SelectObject(mem, old);
        }
    }
    DeleteDC(mem);
    DeleteDC(screen);
    return bitmap;
}

DWORD PaletteSize(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    DWORD colors = header->biClrUsed;
    // Zero biClrUsed means a full table at 8 bits or less: 8 bits gives 256 entries, 1024 bytes.
    // Above 8 bits it means no table.
    if (colors == 0 && header->biBitCount <= 8) colors = 1u << header->biBitCount;
    DWORD size = colors * sizeof(RGBQUAD);
    if (header->biCompression == BI_BITFIELDS) size += 3 * sizeof(DWORD);
    return size;
}

DWORD BytesPerLine(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    // Rounds the row up to whole 32-bit units. Five pixels at 24 bits are 120 bits: (120 + 31) /
    // 32 = 4 units, so 16 bytes, one of them padding.
    return ((DWORD)header->biWidth * header->biBitCount + 31) / 32 * 4;
}

DWORD BytesPerLine(HANDLE dib) {
    Locked l(dib);
    return BytesPerLine(l.header);
}

HANDLE BitmapToDIB(HBITMAP bitmap, HPALETTE palette) {
    if (!bitmap) return nullptr;
    BITMAP bm{};
    if (!GetObjectW(bitmap, sizeof bm, &bm)) return nullptr;
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = bm.bmWidth;
    bi.biHeight = bm.bmHeight;
    bi.biPlanes = 1;
    WORD bits = (WORD)(bm.bmPlanes * bm.bmBitsPixel);
    // Rounds up to a depth in this list, so a 16-bit bitmap is stored at 24 bits and GetDIBits
    // converts the pixels.
    bi.biBitCount = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 24 ? 24 : 32;
    bi.biCompression = BI_RGB;
    // biClrUsed is still zero here, so room for the full colour table is reserved: 40 + 1024 bytes
    // at 8 bits.
    DWORD headerSize = bi.biSize + PaletteSize(&bi);
    DWORD imageSize = BytesPerLine(&bi) * (DWORD)bm.bmHeight;
    HANDLE dib = GlobalAlloc(GHND, headerSize + imageSize);
    if (!dib) return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    *header = bi;
    header->biSizeImage = imageSize;
    HDC dc = GetDC(nullptr);
    HPALETTE oldPal = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) RealizePalette(dc);
    // Fills both the colour table behind the header and the rows. The positive biHeight asks for
    // bottom-up order.
    int lines = GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, reinterpret_cast<BYTE*>(header) + headerSize,
                          reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
    if (oldPal) SelectPalette(dc, oldPal, FALSE);
    ReleaseDC(nullptr, dc);
    // GetDIBits may rewrite the header; keep the fields callers rely on.
    header->biClrUsed = bi.biBitCount <= 8 ? header->biClrUsed : 0;
    GlobalUnlock(dib);
    // Zero scan lines means failure; the block is already unlocked, so it can be freed.
    if (lines == 0) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

HANDLE CopyHandle(HANDLE handle) {
    if (!handle) return nullptr;
    SIZE_T size = GlobalSize(handle);
    HANDLE copy = GlobalAlloc(GHND, size);
    if (!copy) return nullptr;
    void* src = GlobalLock(handle);
    void* dst = GlobalLock(copy);
    if (src && dst) memcpy(dst, src, size);
    if (src) GlobalUnlock(handle);
    if (dst) GlobalUnlock(copy);
    // If either lock fails the copy is freed, while the source stays with the caller.
    if (!src || !dst) {
        GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

// GlobalFree returns null on success; a null handle gives false.
bool DestroyDIB(HANDLE dib) { return dib && GlobalFree(dib) == nullptr; }

DWORD DIBWidth(HANDLE dib) {
    Locked l(dib);
    return l.header ? (DWORD)l.header->biWidth : 0;
}

DWORD DIBHeight(HANDLE dib) {
    Locked l(dib);
    // biHeight is negative for top-down DIBs, so the sign is dropped to get the row count.
    return l.header ? (DWORD)std::abs(l.header->biHeight) : 0;
}

bool PaintDIB(HDC hdc, LPRECT dest, HANDLE dib, LPRECT source, HPALETTE palette) {
    if (!hdc || !dest || !dib || !source) return false;
    Locked l(dib);
    if (!l.header) return false;
    BYTE* bits = reinterpret_cast<BYTE*>(l.header) + l.header->biSize + PaletteSize(l.header);
    HPALETTE oldPal = palette ? SelectPalette(hdc, palette, TRUE) : nullptr;
    if (palette) RealizePalette(hdc);
    SetStretchBltMode(hdc, COLORONCOLOR);
    int dw = dest->right - dest->left, dh = dest->bottom - dest->top;
    int sw = source->right - source->left, sh = source->bottom - source->top;
    // With height 100 and source rows 10 to 30, a bottom-up DIB gets sy = 100 - 30 = 70, while a
    // top-down one gets 10.
    int height = std::abs(l.header->biHeight);
    // StretchDIBits takes the source origin from the bottom for bottom-up DIBs.
    int sy = l.header->biHeight > 0 ? height - source->bottom : source->top;
    int lines = StretchDIBits(hdc, dest->left, dest->top, dw, dh, source->left, sy, sw, sh, bits,
                              reinterpret_cast<BITMAPINFO*>(l.header), DIB_RGB_COLORS, SRCCOPY);
    if (oldPal) SelectPalette(hdc, oldPal, TRUE);
    return lines != 0 && lines != (int)GDI_ERROR;
}

bool PaintBitmap(HDC hdc, LPRECT dest, HBITMAP bitmap, LPRECT source, HPALETTE palette) {
    if (!hdc || !dest || !bitmap || !source) return false;
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem) return false;
    HPALETTE oldPal = palette ? SelectPalette(hdc, palette, TRUE) : nullptr;
    HGDIOBJ old = SelectObject(mem, bitmap);
    SetStretchBltMode(hdc, COLORONCOLOR);
    int dw = dest->right - dest->left, dh = dest->bottom - dest->top;
    int sw = source->right - source->left, sh = source->bottom - source->top;
    // Equal sizes need no scaling, so a plain BitBlt does; otherwise StretchBlt uses the mode set
    // above.
    BOOL ok = (dw == sw && dh == sh)
                  ? BitBlt(hdc, dest->left, dest->top, dw, dh, mem, source->left, source->top, SRCCOPY)
                  : StretchBlt(hdc, dest->left, dest->top, dw, dh, mem, source->left, source->top, sw, sh, SRCCOPY);
    SelectObject(mem, old);
    if (oldPal) SelectPalette(hdc, oldPal, TRUE);
    DeleteDC(mem);
    return ok != FALSE;
}

}  // namespace toolkit
