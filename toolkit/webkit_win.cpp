#include "toolkit/webkit.h"

#include <windows.h>

#include "toolkit/paint_manager.h"

namespace toolkit {

namespace {

struct WebEngine {
    HMODULE module = nullptr;
    wkeWebView (*create)() = nullptr;
    void (*destroy)(wkeWebView) = nullptr;
    void (*resize)(wkeWebView, int, int) = nullptr;
    void (*loadUrl)(wkeWebView, const wchar_t*) = nullptr;
    int (*runScript)(wkeWebView, const wchar_t*) = nullptr;
    void (*setZoom)(wkeWebView, float) = nullptr;
    float (*getZoom)(wkeWebView) = nullptr;
    void (*paint)(wkeWebView, HDC, int, int) = nullptr;
    // Optional: an engine without them shows a picture that cannot be moved.
    int (*mouse)(wkeWebView, unsigned, int, int, unsigned) = nullptr;
    int (*wheel)(wkeWebView, int, int, int, unsigned) = nullptr;
};

WebEngine engine;

template <typename F>
bool Bind(HMODULE module, const char* name, F& target) {
    target = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return target != nullptr;
}

}  // namespace

bool BindWebEngine() {
    HMODULE module = GetModuleHandleW(L"node.dll");
    if (!module) return false;
    if (module == engine.module) return true;
    WebEngine bound;
    bound.module = module;
    bool all = Bind(module, "wkeCreateWebView", bound.create) && Bind(module, "wkeDestroyWebView", bound.destroy) &&
               Bind(module, "wkeResize", bound.resize) && Bind(module, "wkeLoadURLW", bound.loadUrl) &&
               Bind(module, "wkeRunJSW", bound.runScript) && Bind(module, "wkeSetZoomFactor", bound.setZoom) &&
               Bind(module, "wkeGetZoomFactor", bound.getZoom) && Bind(module, "wkePaintDC", bound.paint);
    if (!all) return false;
    Bind(module, "wkeFireMouseEvent", bound.mouse);
    Bind(module, "wkeFireMouseWheelEvent", bound.wheel);
    engine = bound;
    return true;
}

void wkeSetZoomFactor(wkeWebView view, float factor) {
    if (view && BindWebEngine()) engine.setZoom(view, factor);
}

float wkeGetZoomFactor(wkeWebView view) { return view && BindWebEngine() ? engine.getZoom(view) : 0.0f; }

CWkeWebkitUI::~CWkeWebkitUI() {
    // Views belong to the library that made them; it stays loaded once loaded.
    if (view_ && engine.destroy) engine.destroy(view_);
}

void* CWkeWebkitUI::GetInterface(const wchar_t* name) {
    if (wcscmp(name, L"WkeWebkit") == 0) return this;
    return CControlUI::GetInterface(name);
}

wkeWebView CWkeWebkitUI::GetWebView() {
    if (!view_ && BindWebEngine()) {
        view_ = engine.create();
        ResizeView();
    }
    return view_;
}

void CWkeWebkitUI::Navigate(const std::wstring& url) {
    if (wkeWebView view = GetWebView()) {
        engine.loadUrl(view, url.c_str());
        Invalidate();
    }
}

void CWkeWebkitUI::ExecuteJS(const std::wstring& script) {
    if (wkeWebView view = GetWebView()) {
        engine.runScript(view, script.c_str());
        Invalidate();
    }
}

void CWkeWebkitUI::ResizeView() {
    if (view_) engine.resize(view_, pos_.right - pos_.left, pos_.bottom - pos_.top);
}

void CWkeWebkitUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    ResizeView();
}

void CWkeWebkitUI::DoEvent(TEventUI& event) {
    const int x = event.ptMouse.x - pos_.left, y = event.ptMouse.y - pos_.top;
    int changed = 0;
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
        if (view_ && engine.mouse) changed = engine.mouse(view_, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        break;
    case UIEVENT_MOUSEMOVE:
        if (view_ && engine.mouse) changed = engine.mouse(view_, WM_MOUSEMOVE, x, y, unsigned(event.wParam));
        break;
    case UIEVENT_BUTTONUP:
        if (view_ && engine.mouse) changed = engine.mouse(view_, WM_LBUTTONUP, x, y, 0);
        break;
    case UIEVENT_SCROLLWHEEL: {
        const short delta = GET_WHEEL_DELTA_WPARAM(event.wParam);
        const unsigned keys = GET_KEYSTATE_WPARAM(event.wParam);
        if (keys & MK_CONTROL) {
            if (manager_) manager_->SendNotify(this, notify::kZoomWheel, WPARAM(delta));
            return;
        }
        if (view_ && engine.wheel) changed = engine.wheel(view_, x, y, delta, keys);
        break;
    }
    default:
        CControlUI::DoEvent(event);
        return;
    }
    if (changed) Invalidate();
}

void CWkeWebkitUI::DoPaint(HDC hdc, const RECT& rcPaint) {
    RECT clip;
    if (!IntersectRect(&clip, &rcPaint, &pos_)) return;
    CControlUI::DoPaint(hdc, rcPaint);
    if (!view_) return;
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
    engine.paint(view_, hdc, pos_.left, pos_.top);
    RestoreDC(hdc, saved);
}

}  // namespace toolkit
