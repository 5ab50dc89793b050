/*
 * Draws the test picture with GDI+, from the choice of font to the BMP file, and returns false
 * when a step it checks fails.
 */
#include "test_pictures.h"

#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <memory>

bool DrawTextPicture(const std::wstring& path, const wchar_t* text) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    bool saved = false;
    {
        // Wine finds the host's fonts through fontconfig.
        std::unique_ptr<Gdiplus::FontFamily> family;
        // Stops at the first installed font; if there is none, the last one tried stays and its
        // availability check below gives false.
        for (const wchar_t* name : {L"Arial", L"Liberation Sans", L"DejaVu Sans"}) {
            family = std::make_unique<Gdiplus::FontFamily>(name);
            if (family->IsAvailable()) break;
        }
        Gdiplus::Bitmap bitmap(640, 120, PixelFormat24bppRGB);
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        Gdiplus::Font font(family.get(), 48, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
        CLSID bmp;
        CLSIDFromString(L"{557CF400-1A04-11D3-9A73-0000F81EF32E}", &bmp);  // the BMP encoder
        // The order matters: without a font or a successful draw, no file is saved.
        saved = family->IsAvailable() &&
                g.DrawString(text, -1, &font, Gdiplus::PointF(20, 30), &black) == Gdiplus::Ok &&
                bitmap.Save(path.c_str(), &bmp, nullptr) == Gdiplus::Ok;
    }
    // GDI+ objects must be destroyed before shutdown, which is why they live in the inner block.
    Gdiplus::GdiplusShutdown(token);
    return saved;
}
