// CWkeWebkitUI ("WkeWebkit" in skins): a web view drawn by the engine in
// node.dll. The engine's entry points are bound when the library is loaded
// (the window that uses the control loads it); without it the control draws
// only its background and every call does nothing.
#pragma once
#include <string>
#include "toolkit/control.h"

namespace toolkit {

struct WkeWebViewTag;
using wkeWebView = WkeWebViewTag*;

// Binds the entry points of the loaded "node.dll"; true when all were
// found. Cheap once bound.
bool BindWebEngine();

// Page zoom of a view (1.0 = as the page lays itself out). Nothing happens
// for a null view or while the engine is not bound; 0 is read back then.
void wkeSetZoomFactor(wkeWebView view, float factor);
float wkeGetZoomFactor(wkeWebView view);

namespace notify {
// Ctrl+mouse wheel over a web view: the host zooms (wParam: the wheel delta
// as a signed short).
inline constexpr wchar_t kZoomWheel[] = L"zoomwheel";
}  // namespace notify

class CWkeWebkitUI : public CControlUI {
public:
    ~CWkeWebkitUI() override;
    std::wstring GetClass() const override { return L"WkeWebkit"; }
    void* GetInterface(const wchar_t* name) override;

    // The control's view, created on first use; null without the engine.
    wkeWebView GetWebView();
    void Navigate(const std::wstring& url);
    // Runs a script in the loaded page.
    void ExecuteJS(const std::wstring& script);

    void SetPos(RECT rc, bool needInvalidate = true) override;
    void DoPaint(HDC hdc, const RECT& rcPaint) override;
    // Left-button drags and the wheel go to the view; Ctrl+wheel is
    // reported to the window as notify::kZoomWheel.
    void DoEvent(TEventUI& event) override;

private:
    void ResizeView();
    wkeWebView view_ = nullptr;
};

}  // namespace toolkit
