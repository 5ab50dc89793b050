// Drawing primitives of the skin: a repaint of part of a window gives the
// pixels a paint of the whole gives; pictures are drawn from the picture made
// for the window's DPI.
#include <gtest/gtest.h>
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <vector>

#include "test_support.h"
#include "toolkit/paint_manager.h"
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

namespace {

std::wstring SkinFolder() { return testing_support::BinFolder() + L"\\skin\\"; }

// A white canvas with one picture drawn by a window-less manager at dpi.
std::vector<uint32_t> DrawnAt(int dpi, const std::wstring& image, const RECT& area) {
    toolkit::CPaintManagerUI pm;
    pm.SetLayoutFolder(SkinFolder());
    pm.SetDPI(dpi);
    Canvas canvas;
    RECT all{0, 0, Canvas::kWidth, Canvas::kHeight};
    ::FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(toolkit::render::DrawImage(canvas.dc, &pm, area, image));
    GdiFlush();
    return canvas.Pixels();
}

}  // namespace

TEST(Render, EachDpiTakesThePictureMadeForItsScale) {
    toolkit::CPaintManagerUI pm;
    pm.SetLayoutFolder(SkinFolder());
    struct Case { int dpi, scale, width; } cases[] = {{96, 100, 30}, {120, 150, 45}, {144, 150, 45}, {192, 200, 60}};
    for (const Case& c : cases) {
        pm.SetDPI(c.dpi);
        int scale = 0;
        Gdiplus::Bitmap* logo = pm.GetImage(L"../default/images/logo.png", &scale);
        ASSERT_TRUE(logo) << c.dpi;
        EXPECT_EQ(scale, c.scale) << c.dpi;
        EXPECT_EQ((int)logo->GetWidth(), c.width) << c.dpi;
    }
}

TEST(Render, PictureWithoutScaledCopiesIsTheOneXPicture) {
    const std::wstring folder = testing_support::BinFolder() + L"\\dpi_pictures\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(testing_support::WriteFileBytes(
        folder + L"only.png", testing_support::ReadFileBytes(SkinFolder() + L"..\\default\\images\\logo.png")));
    toolkit::CPaintManagerUI pm;
    pm.SetLayoutFolder(folder);
    pm.SetDPI(192);
    int scale = 0;
    Gdiplus::Bitmap* only = pm.GetImage(L"only.png", &scale);
    ASSERT_TRUE(only);
    EXPECT_EQ(scale, 100);
    EXPECT_EQ((int)only->GetWidth(), 30);
    EXPECT_FALSE(pm.GetImage(L"missing.png", &scale));
    testing_support::RemoveTree(folder);
}

// At 150 % a button's first state (skin pixels 0,0-60,36, a nine-part
// picture) and a whole icon come out pixel for pixel as the 1.5x picture
// copied 1:1 at 96 DPI: nothing is stretched from the 1x picture.
TEST(Render, PicturesAtOneAndAHalfAreCopiedCrispFromTheirOwnPicture) {
    const RECT button{5, 5, 95, 59};
    EXPECT_EQ(DrawnAt(144, L"file='../default/button/primary.png' source='0,0,60,36' corner='8,8,8,8'", button),
              DrawnAt(96, L"file='../default/button/primary@1.5x.png' source='0,0,90,54'", button));
    const RECT icon{100, 10, 145, 55};
    EXPECT_EQ(DrawnAt(144, L"../default/images/logo.png", icon),
              DrawnAt(96, L"../default/images/logo@1.5x.png", icon));
    // and the 1x picture stretched would not have given those pixels
    EXPECT_NE(DrawnAt(96, L"../default/images/logo.png", icon), DrawnAt(96, L"../default/images/logo@1.5x.png", icon));
}
