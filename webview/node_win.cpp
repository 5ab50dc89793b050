// node.dll: the web view engine the proof-read dialog loads. It knows one
// page, the picture page (skin/image.html, whose rules PictureView follows):
// the address names the picture after its first "?", the view shows it
// fitted and zoomed, the script "butt()" turns it a quarter clockwise, and a
// picture larger than the view is moved by dragging and the wheel. Views
// are painted into the caller's device context.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <string>

#include "local/picture_upright_win.h"
#include "page_view.h"

#define NODE_API extern "C" __declspec(dllexport)

namespace {

ULONG_PTR gdiplusToken = 0;

struct View {
    std::wstring url;
    std::wstring picturePath;
    std::unique_ptr<Gdiplus::Bitmap> picture;  // a copy: the file stays free
    webview::PictureView page;                 // size, turns, zoom and move
    int width = 0, height = 0;
};

View* AsView(void* handle) { return static_cast<View*>(handle); }

// Reads the picture into memory so that the file may be moved or deleted
// while the page shows it; as a person sees it (upright by its orientation
// tag, transparency on the background its ink stands out from), as the
// recognizer read it and as the lines' boxes are given.
std::unique_ptr<Gdiplus::Bitmap> LoadPicture(const std::wstring& path) {
    if (path.empty() || !gdiplusToken) return nullptr;
    Gdiplus::Bitmap file(path.c_str());
    if (file.GetLastStatus() != Gdiplus::Ok) return nullptr;
    int w = int(file.GetWidth()), h = int(file.GetHeight());
    if (w <= 0 || h <= 0) return nullptr;
    const unsigned storedTag = kova::local::StoredOrientation(path);
    if (!kova::local::SeenAsStored(file, storedTag)) return kova::local::SeenCopy(file, storedTag);
    auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Graphics g(copy.get());
    g.DrawImage(&file, 0, 0, w, h);
    return copy;
}

}  // namespace

// Starts the engine; settings are not used. Non-zero when it can draw.
NODE_API int wkeInitializeEx(const void* /*settings*/) {
    if (gdiplusToken) return 1;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr) == Gdiplus::Ok ? 1 : 0;
}

NODE_API void* wkeCreateWebView() { return new (std::nothrow) View(); }

NODE_API void wkeDestroyWebView(void* view) { delete AsView(view); }

NODE_API void wkeResize(void* view, int width, int height) {
    if (!view) return;
    View* v = AsView(view);
    v->width = width > 0 ? width : 0;
    v->height = height > 0 ? height : 0;
    v->page.Resize(v->width, v->height);
}

NODE_API void wkeLoadURLW(void* view, const wchar_t* url) {
    if (!view) return;
    View* v = AsView(view);
    v->url = url ? url : L"";
    v->picturePath = webview::PicturePathFromAddress(v->url);
    v->picture = LoadPicture(v->picturePath);
    // A new page starts unturned and centred.
    v->page.Load(v->picture ? int(v->picture->GetWidth()) : 0, v->picture ? int(v->picture->GetHeight()) : 0);
}

// Runs a page script; non-zero when the page knew it.
NODE_API int wkeRunJSW(void* view, const wchar_t* script) {
    if (!view || !script || !webview::IsRotateScript(script)) return 0;
    AsView(view)->page.Rotate();
    return 1;
}

NODE_API void wkeSetZoomFactor(void* view, float factor) {
    if (view) AsView(view)->page.SetZoom(factor);
}

// Mouse messages of the view (WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP at
// view coordinates; flags as the messages' MK_ keys): dragging with the left
// button moves a picture larger than the view. Non-zero when the view
// changed or took the message.
NODE_API int wkeFireMouseEvent(void* view, unsigned message, int x, int y, unsigned flags) {
    if (!view) return 0;
    webview::PictureView& page = AsView(view)->page;
    switch (message) {
    case WM_LBUTTONDOWN: return page.MouseDown(x, y) ? 1 : 0;
    case WM_MOUSEMOVE: return page.MouseMove(x, y, (flags & MK_LBUTTON) != 0) ? 1 : 0;
    case WM_LBUTTONUP: page.MouseUp(); return 1;
    }
    return 0;
}

// The mouse wheel (delta in 120ths of a notch, flags as WM_MOUSEWHEEL's
// keys) moves the picture up and down, with Shift sideways. Ctrl+wheel is
// the host's zoom: the view leaves it alone and answers 0.
NODE_API int wkeFireMouseWheelEvent(void* view, int /*x*/, int /*y*/, int delta, unsigned flags) {
    if (!view) return 0;
    return AsView(view)->page.Wheel(delta, (flags & MK_SHIFT) != 0, (flags & MK_CONTROL) != 0) ? 1 : 0;
}

NODE_API float wkeGetZoomFactor(void* view) { return view ? AsView(view)->page.zoom() : 0.0f; }

NODE_API const wchar_t* wkeGetURLW(void* view) { return view ? AsView(view)->url.c_str() : L""; }

// Quarter turns the page's script made since the page was loaded (0..3).
NODE_API int wkeGetRotation(void* view) { return view ? AsView(view)->page.turns() : 0; }

// Size of the loaded picture; zero when the page has no picture.
NODE_API int wkeGetPictureSize(void* view, int* width, int* height) {
    const Gdiplus::Bitmap* picture = view ? AsView(view)->picture.get() : nullptr;
    if (width) *width = picture ? int(const_cast<Gdiplus::Bitmap*>(picture)->GetWidth()) : 0;
    if (height) *height = picture ? int(const_cast<Gdiplus::Bitmap*>(picture)->GetHeight()) : 0;
    return picture ? 1 : 0;
}

// Paints the view with its top left corner at (x, y) of dc.
NODE_API void wkePaintDC(void* view, HDC dc, int x, int y) {
    View* v = AsView(view);
    if (!v || !dc || !gdiplusToken || v->width <= 0 || v->height <= 0) return;
    Gdiplus::Graphics g(dc);
    Gdiplus::SolidBrush page(Gdiplus::Color(255, 238, 241, 245));
    g.FillRectangle(&page, x, y, v->width, v->height);
    if (!v->picture) return;
    webview::Placement at = v->page.Place();
    if (!at.visible) return;
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetClip(Gdiplus::Rect(x, y, v->width, v->height));
    g.TranslateTransform(Gdiplus::REAL(x + at.x), Gdiplus::REAL(y + at.y));
    g.RotateTransform(Gdiplus::REAL(90 * at.quarterTurns));
    g.DrawImage(v->picture.get(), Gdiplus::RectF(Gdiplus::REAL(-at.width / 2), Gdiplus::REAL(-at.height / 2),
                                                 Gdiplus::REAL(at.width), Gdiplus::REAL(at.height)));
}
