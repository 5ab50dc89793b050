// Drawing primitives of the skin: a repaint of part of a window gives the
// pixels a paint of the whole gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "toolkit/render_win.h"

namespace {

struct Canvas {
    static constexpr int kWidth = 200, kHeight = 150;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* pixels = nullptr;
    Canvas() {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kWidth;
        bi.bmiHeader.biHeight = -kHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        pixels = static_cast<uint32_t*>(bits);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // White where the DC lets through, then a card with a round border.
    void PaintCard() {
        RECT all{0, 0, kWidth, kHeight};
        ::FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const RECT card{10, 10, 190, 140};
        toolkit::render::FillRect(dc, card, 0xFFE0F0FF, 12);
        toolkit::render::DrawBorder(dc, card, 0xFF3366CC, 2, 12);
        GdiFlush();
    }
    // Colours only: the window gets the buffer with BitBlt, which leaves the
    // alpha byte (which GDI and GDI+ fill differently) behind.
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> colours(pixels, pixels + kWidth * kHeight);
        for (uint32_t& c : colours) c &= 0x00FFFFFFu;
        return colours;
    }
};

}  // namespace

// The card is painted whole, then an area of it again with only that area
// let through, as a window repaints what changed: well inside the card, over
// a corner, across a straight edge, and outside it.
TEST(Render, RepaintOfPartOfARoundCardGivesThePixelsOfTheWholePaint) {
    Canvas whole;
    whole.PaintCard();
    const std::vector<uint32_t> expected = whole.Pixels();
    ASSERT_NE(expected[75 * Canvas::kWidth + 100], expected[0]);  // the card is there
    const RECT areas[] = {{60, 50, 120, 100}, {0, 0, 40, 40},       {80, 0, 120, 30},    {150, 60, 200, 90},
                          {11, 40, 40, 60},   {12, 12, 30, 30},    {192, 142, 200, 150}};
    for (const RECT& area : areas) {
        SCOPED_TRACE(testing::Message() << area.left << "," << area.top << "-" << area.right << "," << area.bottom);
        Canvas part;
        part.PaintCard();
        const int saved = SaveDC(part.dc);
        IntersectClipRect(part.dc, area.left, area.top, area.right, area.bottom);
        part.PaintCard();
        RestoreDC(part.dc, saved);
        GdiFlush();
        const std::vector<uint32_t> got = part.Pixels();
        int differing = 0;
        for (size_t i = 0; i < got.size(); ++i) differing += got[i] != expected[i];
        EXPECT_EQ(differing, 0);
    }
}
