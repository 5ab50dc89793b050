/*
 * Draws fills, borders, skin pictures and text for the controls. Plain opaque shapes and pictures
 * that need no smooth scaling use GDI, and GDI+ handles round, translucent or scaled ones, so
 * EnsureGdiplus has to run first. Colours are ARGB with alpha in the top byte. Fonts and pictures
 * are borrowed from the CPaintManagerUI passed in, which also scales skin pixels to the window's
 * DPI. The clip of the DC, set while painting, decides whether a round fill can take the cheap
 * way.
 */
#include "render_win.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <vector>

#include "toolkit/core/attributes.h"
#include "toolkit/core/dpi_scale.h"
#include "toolkit/core/box_layout.h"
#include "toolkit/core/formatted_text.h"
#include "toolkit/paint_manager.h"

namespace toolkit::render {

void EnsureGdiplus() {
    static ULONG_PTR token = 0;
    // The token stays 0 if startup fails, so the next call tries again.
    if (!token) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
}

namespace {

Gdiplus::Color ToColor(DWORD argb) { return Gdiplus::Color(argb); }

// Four quarter circles, clockwise from the top left; GDI+ joins their ends with straight lines.
// With radius 8 each arc fills a 16 by 16 box, so the sides must be at least 16 long for the
// corners not to overlap.
void RoundPath(Gdiplus::GraphicsPath& path, const Gdiplus::RectF& r, float radius) {
    float d = radius * 2;
    path.AddArc(r.X, r.Y, d, d, 180, 90);
    path.AddArc(r.X + r.Width - d, r.Y, d, d, 270, 90);
    path.AddArc(r.X + r.Width - d, r.Y + r.Height - d, d, d, 0, 90);
    path.AddArc(r.X, r.Y + r.Height - d, d, d, 90, 90);
    path.CloseFigure();
}

// True when all the DC still lets through lies inside `rc` shrunk by `margin`
// on every side. Anti-aliased round shapes cost GDI+ (under Wine) their whole
// size however little of them shows; a repaint of a small area well inside
// one (the progress animation inside its card) needs only its inside.
bool VisibleOnlyInside(HDC hdc, const RECT& rc, int margin) {
    RECT box;
    // Gives the bounding box of the clip, so if the box lies inside, the whole region does.
    const int kind = GetClipBox(hdc, &box);
    // Nothing is visible at all, so the caller may take its short way; on an error the full
    // drawing is the safe answer.
    if (kind == NULLREGION) return true;
    if (kind == ERROR) return false;
    return box.left >= rc.left + margin && box.top >= rc.top + margin && box.right <= rc.right - margin &&
           box.bottom <= rc.bottom - margin;
}

}  // namespace

void FillRect(HDC hdc, const RECT& rc, DWORD argb, int radius) {
    // Fully transparent colours and empty rectangles draw nothing.
    if ((argb >> 24) == 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
    // Away from its edges an opaque round rectangle is a plain one.
    if ((argb >> 24) == 0xFF && (radius == 0 || VisibleOnlyInside(hdc, rc, radius + 1))) {
        HBRUSH brush = CreateSolidBrush(ToColorRef(argb));
        ::FillRect(hdc, &rc, brush);
        DeleteObject(brush);
        return;
    }
    Gdiplus::Graphics g(hdc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);   // pixel i covers [i, i+1)
    Gdiplus::SolidBrush brush(ToColor(argb));
    if (radius > 0) {
        Gdiplus::GraphicsPath path;
        RoundPath(path, Gdiplus::RectF((float)rc.left, (float)rc.top, (float)(rc.right - rc.left),
                                       (float)(rc.bottom - rc.top)), (float)radius);
        g.FillPath(&brush, &path);
    } else {
        g.FillRectangle(&brush, (INT)rc.left, (INT)rc.top, (INT)(rc.right - rc.left), (INT)(rc.bottom - rc.top));
    }
}

void DrawBorder(HDC hdc, const RECT& rc, DWORD argb, int size, int radius) {
    if ((argb >> 24) == 0 || size <= 0) return;
    if (radius > 0 && VisibleOnlyInside(hdc, rc, size + 1)) return;  // none of it shows
    if (radius == 0 && (argb >> 24) == 0xFF) {
        HBRUSH brush = CreateSolidBrush(ToColorRef(argb));
        // The strips overlap at the corners. That is harmless for an opaque colour, but a
        // translucent one would be blended twice there, so it goes to the pen below.
        RECT sides[4] = {{rc.left, rc.top, rc.right, rc.top + size},
                         {rc.left, rc.bottom - size, rc.right, rc.bottom},
                         {rc.left, rc.top, rc.left + size, rc.bottom},
                         {rc.right - size, rc.top, rc.right, rc.bottom}};
        for (const RECT& side : sides) ::FillRect(hdc, &side, brush);
        DeleteObject(brush);
        return;
    }
    Gdiplus::Graphics g(hdc);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);   // pixel i covers [i, i+1)
    Gdiplus::Pen pen(ToColor(argb), (float)size);
    // A pen is centred on its path, so moving the path in by half the width keeps the stroke
    // within rc. For a 100 wide rectangle and size 2 the path runs from 1 to 99 and the stroke
    // covers 0 to 2 and 98 to 100.
    float inset = size / 2.0f;
    Gdiplus::RectF r(rc.left + inset, rc.top + inset, rc.right - rc.left - size * 1.0f,
                     rc.bottom - rc.top - size * 1.0f);
    if (radius > 0) {
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        Gdiplus::GraphicsPath path;
        RoundPath(path, r, (float)radius);
        g.DrawPath(&pen, &path);
    } else {
        g.DrawRectangle(&pen, r);
    }
}

// Returns false when nothing was drawn: no manager, a specification that is empty or cannot be
// parsed, a missing picture or an empty area.
bool DrawImage(HDC hdc, CPaintManagerUI* manager, const RECT& rc, const std::wstring& text) {
    if (!manager || text.empty()) return false;
    auto desc = core::ParseImageSpec(text);
    if (!desc || desc->empty()) return false;
    int pictureScale = 100;
    Gdiplus::Bitmap* bitmap = manager->GetImage(desc->file, &pictureScale);
    if (!bitmap) return false;
    // Source areas and corners are given in skin pixels: the 1.5x and 2x
    // pictures have more of their own pixels to each.
    core::Rect source{0, 0, (int)bitmap->GetWidth(), (int)bitmap->GetHeight()};
    if (desc->source) {
        source = core::ScaleRect(*desc->source, pictureScale, 100);
        // Rounding or a too large area in the specification could reach past the picture, and
        // AlphaBlend fails on such a source.
        source.right = std::min(source.right, (int)bitmap->GetWidth());
        source.bottom = std::min(source.bottom, (int)bitmap->GetHeight());
    }
    core::Rect dest{rc.left, rc.top, rc.right, rc.bottom};
    if (desc->dest) {
        // The given area is relative to the top left of rc and in skin pixels, so it is scaled
        // before it is added.
        dest = {rc.left + manager->Scale(desc->dest->left), rc.top + manager->Scale(desc->dest->top),
                rc.left + manager->Scale(desc->dest->right), rc.top + manager->Scale(desc->dest->bottom)};
    }
    if (source.empty() || dest.empty()) return false;
    core::Rect corner = desc->corner;
    corner = {manager->Scale(corner.left), manager->Scale(corner.top), manager->Scale(corner.right),
              manager->Scale(corner.bottom)};
    // Only the target parts of this result are kept for a nine-part picture. Its corners follow
    // the window's DPI.
    core::NinePatch patch = core::SliceNine(source, dest, corner);
    // Without corners the picture is a single part, put in the middle slot; the other eight stay
    // empty and are skipped below.
    if (desc->corner == core::Rect{}) {
        patch = core::NinePatch{};
        patch.src[4] = source;
        patch.dst[4] = dest;
    } else {
        // Source corners follow the scale of the picture file, not of the window: 10 skin pixels
        // are 15 pixels in a 150 picture. Slicing the source onto itself gives parts in the file's
        // own pixels.
        core::NinePatch srcSlices = core::SliceNine(source, source, core::ScaleRect(desc->corner, pictureScale, 100));
        for (int i = 0; i < 9; ++i) patch.src[i] = srcSlices.src[i];
    }

    // Nine-part pictures and pictures shown at their own size are copied
    // exactly with AlphaBlend; only scaled whole pictures go through GDI+.
    bool nine = !(desc->corner == core::Rect{});
    bool sameSize = source.width() == dest.width() && source.height() == dest.height();
    if (nine || sameSize) {
        // Finds the same cached picture as GetImage above, so the coordinates fit. The manager
        // owns the result; it must not be deleted here.
        HBITMAP dib = manager->GetImageBitmap(desc->file);
        if (!dib) return false;
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, dib);
        // AC_SRC_ALPHA expects premultiplied pixels, which GetImageBitmap supplies. The fade is
        // applied on top of them: 128 is about half.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, (BYTE)desc->fade, AC_SRC_ALPHA};
        for (int i = 0; i < 9; ++i) {
            const core::Rect& s = patch.src[i];
            const core::Rect& d = patch.dst[i];
            if (s.empty() || d.empty()) continue;
            AlphaBlend(hdc, d.left, d.top, d.width(), d.height(), mem, s.left, s.top, s.width(), s.height(), blend);
        }
        // A bitmap can be selected into one DC at a time, so it has to be released for the next
        // drawing.
        SelectObject(mem, old);
        DeleteDC(mem);
        return true;
    }
    Gdiplus::Graphics g(hdc);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    Gdiplus::ImageAttributes attributes;
    // Smooth scaling samples beyond the picture's edge. Mirroring it there keeps the border from
    // mixing with transparent pixels.
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    if (desc->fade < 255) {
        // Multiplies alpha alone: a fade of 128 gives 128 / 255, about 0.5.
        Gdiplus::ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0},
                                   {0, 0, 0, desc->fade / 255.0f, 0}, {0, 0, 0, 0, 1}}};
        attributes.SetColorMatrix(&m);
    }
    g.DrawImage(bitmap, Gdiplus::Rect(dest.left, dest.top, dest.width(), dest.height()), source.left, source.top,
                source.width(), source.height(), Gdiplus::UnitPixel, &attributes);
    return true;
}

void DrawText(HDC hdc, CPaintManagerUI* manager, RECT rc, const std::wstring& text, DWORD argb,
              int font, UINT style) {
    if (text.empty() || !manager) return;
    HGDIOBJ old = SelectObject(hdc, manager->GetFont(font));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, ToColorRef(argb));
    if ((style & DT_SINGLELINE) == 0 && (style & DT_VCENTER)) {
        // DrawText centres vertically only single lines: measure and offset.
        RECT calc = rc;
        ::DrawTextW(hdc, text.c_str(), (int)text.size(), &calc, (style & ~DT_VCENTER) | DT_CALCRECT);
        int h = calc.bottom - calc.top;
        // Text 32 high in a rectangle of 60 moves down by 14; text that is too tall stays at the
        // top. rc is a copy, so the caller's rectangle does not change.
        if (h < rc.bottom - rc.top) rc.top += (rc.bottom - rc.top - h) / 2;
    }
    ::DrawTextW(hdc, text.c_str(), (int)text.size(), &rc, style | DT_NOPREFIX);
    // The font belongs to the manager and may be deleted on a DPI change, so it must not stay
    // selected.
    SelectObject(hdc, old);
}

// Works in two steps: the runs are cut into measured pieces and gathered into lines, then the
// lines are drawn. The total size is returned either way, so measuring and drawing agree for the
// same rectangle. With DT_WORDBREAK the width of rc decides the breaks, even when only measuring.
SIZE DrawFormattedText(HDC hdc, CPaintManagerUI* manager, RECT rc, const std::wstring& text, DWORD argb,
                       int font, UINT style, bool measureOnly) {
    SIZE total{0, 0};
    if (!manager) return total;
    auto runs = core::ParseFormattedText(text);
    struct Piece { std::wstring text; HFONT font; DWORD color; SIZE size; int ascent; };
    struct Line { std::vector<Piece> pieces; int width = 0, height = 0, ascent = 0; };
    std::vector<Line> lines(1);
    const int maxWidth = rc.right - rc.left;
    const bool wrap = (style & DT_WORDBREAK) != 0;
    HGDIOBJ old = SelectObject(hdc, manager->GetFont(font));
    // Adds to the last line and raises its height and ascent to those of its largest piece.
    auto addPiece = [&](const std::wstring& s, HFONT f, DWORD color) {
        SelectObject(hdc, f);
        TEXTMETRICW tm{};
        GetTextMetricsW(hdc, &tm);
        SIZE sz{};
        GetTextExtentPoint32W(hdc, s.c_str(), (int)s.size(), &sz);
        Line& line = lines.back();
        line.pieces.push_back({s, f, color, sz, tm.tmAscent});
        line.width += sz.cx;
        line.height = std::max(line.height, (int)sz.cy);
        line.ascent = std::max(line.ascent, (int)tm.tmAscent);
    };
    for (const auto& run : runs) {
        HFONT f;
        if (!run.style.fontFace.empty())
            f = manager->GetFont(run.style.fontFace, run.style.fontSize, run.style.bold, run.style.underline,
                                 run.style.italic);
        else
            f = manager->GetFont(run.style.fontIndex >= 0 ? run.style.fontIndex : font);
        // A colour of 0 means the run sets none, so it takes the default.
        DWORD color = run.style.color ? run.style.color : argb;
        if (run.text == L"\n") {
            // An empty line has no piece to give it a height, so it gets that of the current font.
            // A break at the very end adds no height, as the line it opens stays at 0.
            if (lines.back().height == 0) {
                SelectObject(hdc, f);
                TEXTMETRICW tm{};
                GetTextMetricsW(hdc, &tm);
                lines.back().height = tm.tmHeight;
            }
            lines.emplace_back();
            continue;
        }
        if (!wrap) {
            addPiece(run.text, f, color);
            continue;
        }
        // Wrap by characters: suits Chinese text, acceptable for short Latin text.
        std::wstring rest = run.text;
        while (!rest.empty()) {
            SelectObject(hdc, f);
            int room = maxWidth - lines.back().width;
            int fit = 0;
            SIZE sz{};
            // Counts how many characters fit in what is left of the line. A line already overfull
            // gives a negative room, hence the limit at 0.
            GetTextExtentExPointW(hdc, rest.c_str(), (int)rest.size(), std::max(room, 0), &fit, nullptr, &sz);
            // An empty line takes at least one character, even if too wide; otherwise the loop
            // would never end.
            if (fit <= 0 && lines.back().pieces.empty()) fit = 1;
            // The line is full: open a new one and measure the same text again.
            if (fit <= 0) {
                lines.emplace_back();
                continue;
            }
            addPiece(rest.substr(0, fit), f, color);
            rest.erase(0, fit);
            // If "abcdef" has room for three characters per line, "abc" is added here, a line is
            // opened, and "def" follows in the next pass.
            if (!rest.empty()) lines.emplace_back();
        }
    }
    for (const auto& line : lines) {
        total.cx = std::max(total.cx, (LONG)line.width);
        total.cy += line.height;
    }
    if (!measureOnly) {
        SetBkMode(hdc, TRANSPARENT);
        int y = rc.top;
        // Text taller than the rectangle starts at its top, so the first lines stay visible.
        if (style & DT_VCENTER) y += std::max(0, (int)((rc.bottom - rc.top) - total.cy) / 2);
        else if (style & DT_BOTTOM) y += std::max(0, (int)((rc.bottom - rc.top) - total.cy));
        for (const auto& line : lines) {
            int x = rc.left;
            if (style & DT_CENTER) x += (maxWidth - line.width) / 2;
            else if (style & DT_RIGHT) x += maxWidth - line.width;
            for (const auto& piece : line.pieces) {
                SelectObject(hdc, piece.font);
                SetTextColor(hdc, ToColorRef(piece.color));
                // Lines the pieces up on a common baseline: with a line ascent of 16, a piece with
                // ascent 12 starts 4 pixels lower. Drawing is clipped to the whole of rc, not to
                // this piece.
                RECT pr{x, y + line.ascent - piece.ascent, x + piece.size.cx, y + line.height};
                ::ExtTextOutW(hdc, pr.left, pr.top, ETO_CLIPPED, &rc, piece.text.c_str(), (UINT)piece.text.size(),
                              nullptr);
                x += piece.size.cx;
            }
            y += line.height;
        }
    }
    SelectObject(hdc, old);
    return total;
}

}  // namespace toolkit::render
