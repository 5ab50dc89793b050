// Packed DIB and screen helpers used by the capture and scanner code.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/dib.h"

using namespace toolkit;

namespace {

// A 3 x 2 bitmap: top row red, green, blue; bottom row white, black, grey.
const COLORREF kPixels[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)}};

// Builds the sample from kPixels in the screen's own format, so the bit depth depends on the
// display. The caller owns the result and must delete it.
HBITMAP MakeBitmap() {
    HDC screen = GetDC(nullptr);
    // Made from the screen DC: a fresh memory DC holds a 1 x 1 monochrome bitmap, and a bitmap
    // compatible with it would lose the colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 3, 2);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) SetPixel(mem, x, y, kPixels[y][x]);
    // The bitmap has to leave this DC first, because GDI allows a bitmap to be selected into only
    // one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return bmp;
}

// An off-screen surface to paint on and read back with GetPixel.
struct MemoryCanvas {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    MemoryCanvas(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, w, h);
        old = SelectObject(dc, bmp);
        ReleaseDC(nullptr, screen);
    }
    ~MemoryCanvas() {
        // The original bitmap goes back first, since a bitmap should not be deleted while it is
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

}  // namespace

TEST(Dib, BitmapToDibKeepsSizeRowsAndPixels) {
    HBITMAP bmp = MakeBitmap();
    HANDLE dib = BitmapToDIB(bmp, nullptr);
    ASSERT_TRUE(dib);
    EXPECT_EQ(DIBWidth(dib), 3u);
    EXPECT_EQ(DIBHeight(dib), 2u);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    const WORD bits = header->biBitCount;
    const DWORD line = BytesPerLine(header);
    EXPECT_EQ(line % 4, 0u);
    EXPECT_GE(line, 3u * bits / 8);
    // Byte positions are checked only for 24 and 32 bits, where each colour channel has its own
    // byte.
    if (bits == 32 || bits == 24) {
        // Bottom-up: the first stored row is the bottom row (white, black, grey).
        const BYTE* px = reinterpret_cast<BYTE*>(header) + header->biSize + PaletteSize(header);
        EXPECT_EQ(px[0], 255);
        // Blue byte of the third pixel, the grey one: offset 8 at 32 bits, 6 at 24.
        EXPECT_EQ(px[bits / 8 * 2], 128);
        // One full line further, padding included: at 24 bits three pixels take 9 bytes but the
        // line is 12.
        const BYTE* top = px + line;
        EXPECT_EQ(top[2], 255);   // red, stored B G R
        EXPECT_EQ(top[0], 0);
    }
    GlobalUnlock(dib);
    // The handle and header overloads must agree on the line length.
    EXPECT_EQ(BytesPerLine(dib), line);

    // The copy is independent of the original.
    HANDLE copy = CopyHandle(dib);
    ASSERT_TRUE(copy);
    EXPECT_EQ(GlobalSize(copy), GlobalSize(dib));
    auto* c = static_cast<BYTE*>(GlobalLock(copy));
    auto* o = static_cast<BYTE*>(GlobalLock(dib));
    EXPECT_EQ(memcmp(c, o, GlobalSize(dib)), 0);
    // Flipping the copy's last byte shows that the two handles do not share memory.
    c[GlobalSize(copy) - 1] ^= 0xFF;
    EXPECT_NE(c[GlobalSize(copy) - 1], o[GlobalSize(dib) - 1]);
    GlobalUnlock(copy);
    GlobalUnlock(dib);
    EXPECT_TRUE(DestroyDIB(copy));
    EXPECT_TRUE(DestroyDIB(dib));
    DeleteObject(bmp);
}

// Rectangles count rows from the top although the DIB stores its bottom row first. A missed flip
// would pick black and grey here instead of green and blue.
TEST(Dib, PaintingTakesTheSourceRectangleFromTheTop) {
    HBITMAP bmp = MakeBitmap();
    HANDLE dib = BitmapToDIB(bmp, nullptr);
    ASSERT_TRUE(dib);
    MemoryCanvas canvas(10, 10);
    // Source: the right two pixels of the top row, drawn 1:1 at (5, 5).
    RECT src{1, 0, 3, 1}, dst{5, 5, 7, 6};
    ASSERT_TRUE(PaintDIB(canvas.dc, &dst, dib, &src, nullptr));
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 6, 5), RGB(0, 0, 255));

    // Bitmap painting, stretched twice: the bottom-left pixel fills 2 x 2.
    RECT bsrc{0, 1, 1, 2}, bdst{0, 0, 2, 2};
    ASSERT_TRUE(PaintBitmap(canvas.dc, &bdst, bmp, &bsrc, nullptr));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(GetPixel(canvas.dc, x, y), RGB(255, 255, 255));

    // A null picture must make both painters return false, even with valid rectangles.
    EXPECT_FALSE(PaintDIB(canvas.dc, &dst, nullptr, &src, nullptr));
    EXPECT_FALSE(PaintBitmap(canvas.dc, &dst, nullptr, &src, nullptr));
    DestroyDIB(dib);
    DeleteObject(bmp);
}

TEST(Dib, PaletteSizes) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biBitCount = 8;
    h.biWidth = 5;
    // With biClrUsed at 0 an 8-bit image has the full 256 entries of 4 bytes; setting it to 16
    // below cuts the table to 16 * 4 = 64 bytes.
    EXPECT_EQ(PaletteSize(&h), 256u * 4);
    // Lines end on 4-byte boundaries: 5 pixels of one byte take 8.
    EXPECT_EQ(BytesPerLine(&h), 8u);
    h.biClrUsed = 16;
    EXPECT_EQ(PaletteSize(&h), 64u);
    h.biBitCount = 24;
    h.biClrUsed = 0;
    EXPECT_EQ(PaletteSize(&h), 0u);
    EXPECT_EQ(BytesPerLine(&h), 16u);   // 15 bytes rounded up
    h.biBitCount = 1;
    h.biWidth = 33;
    // Two colours of 4 bytes each.
    EXPECT_EQ(PaletteSize(&h), 8u);
    // 33 one-bit pixels need a second group of 32 bits, hence 8 bytes; 32 pixels would fit in 4.
    EXPECT_EQ(BytesPerLine(&h), 8u);
    // Null handles are accepted and give 0 or a failure result.
    EXPECT_EQ(DIBWidth(nullptr), 0u);
    EXPECT_FALSE(DestroyDIB(nullptr));
    EXPECT_FALSE(CopyHandle(nullptr));
}

TEST(Dib, ScreenCopyHoldsWhatIsOnScreen) {
    // A plain window of one colour, then a copy of its screen area.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(12, 200, 90));
    wc.lpszClassName = L"KovaDibTestWindow";
    RegisterClassW(&wc);
    // Topmost, so that ordinary windows do not cover the area being copied.
    HWND w = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 50, 60, 80, 40, nullptr,
                             nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(w);
    UpdateWindow(w);
    MSG msg;
    // About 200 ms of message handling gives the window time to be painted and reach the screen
    // before the copy.
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
    }
    // Right and bottom are exclusive: 50 + 80 = 130 and 60 + 40 = 100 cover the window exactly.
    RECT rc{50, 60, 130, 100};
    HBITMAP shot = CopyScreenToBitmap(&rc);
    ASSERT_TRUE(shot);
    BITMAP bm{};
    GetObjectW(shot, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 80);
    EXPECT_EQ(bm.bmHeight, 40);
    MemoryCanvas canvas(1, 1);
    HDC mem = CreateCompatibleDC(canvas.dc);
    HGDIOBJ old = SelectObject(mem, shot);
    // The centre of the 80 x 40 copy, well away from the window's edges.
    EXPECT_EQ(GetPixel(mem, 40, 20), RGB(12, 200, 90));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(shot);
    DestroyWindow(w);

    // Left equals right, so the area has no width. This and a null rectangle must give no bitmap,
    // not a copy of the whole screen.
    RECT empty{10, 10, 10, 30};
    EXPECT_FALSE(CopyScreenToBitmap(&empty));
    EXPECT_FALSE(CopyScreenToBitmap(nullptr));
}
