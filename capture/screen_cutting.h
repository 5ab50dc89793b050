// The screen capture overlay: freezes the primary monitor, shows it dimmed in
// a topmost window, and lets the user snap to a window or drag a rectangle.
// The selection is saved as a JPEG picture in the capture folder and the
// owner is told with WM_SCREENCUT_SAVED. Esc or a right click cancels.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/ui_types.h"

namespace capture {
// Posted to the owner after a picture was saved (WM_SCREENCUT_SAVED).
constexpr UINT kScreenCutSaved = WM_USER + 7;
}  // namespace capture

class CScreenCutting {
public:
    CScreenCutting();
    ~CScreenCutting();
    CScreenCutting(const CScreenCutting&) = delete;
    CScreenCutting& operator=(const CScreenCutting&) = delete;

    // Hides the owner, waits for it to leave the screen and opens the overlay.
    // Must not be called while the overlay is open.
    void StartCapture(HWND owner);

    bool IsOpen() const { return hwnd_ != nullptr; }
    HWND window() const { return hwnd_; }
    // The picture of the last capture; empty before the first one.
    const std::wstring& savedPath() const { return savedPath_; }

    // "kovaOCR\screencut" in the system temporary folder.
    static std::wstring CaptureFolder();

private:
    struct SnapEntry {
        HWND window;
        toolkit::CDuiRect rect;
    };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    void MakePenAndFont(int dpi);
    void OnDestroy();
    void BuildSnapList();
    void AddDescendants(HWND parent);
    toolkit::CDuiRect HitTest(POINT p) const;
    void Paint();
    void DrawBand(POINT current);
    void SaveSelection(const toolkit::CDuiRect& selection);

    HWND hwnd_ = nullptr;
    HWND ownerWindow_ = nullptr;
    HBITMAP screenBitmap_ = nullptr;
    HANDLE dimmedImage_ = nullptr;
    toolkit::CDuiRect screenRect_;
    toolkit::CDuiRect highlightRect_;
    HCURSOR crossCursor_ = nullptr;
    HPEN highlightPen_ = nullptr;
    HFONT labelFont_ = nullptr;
    int dpi_ = 96;
    toolkit::CDuiPoint pressPoint_;
    bool dragging_ = false;
    std::wstring savedPath_;
    std::vector<SnapEntry> snapList_;
};
