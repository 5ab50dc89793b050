/*
 * Runs one screen capture from snapshot to saved picture, driven by the messages of a popup
 * window. StartCapture creates the window, and OnCreate runs inside that call, before the overlay
 * is on screen, to collect the snap rectangles and copy the screen. Mouse moves then repaint
 * either the window under the cursor or the dragged band, taking bright pixels from the snapshot
 * and the rest from its dimmed copy. Releasing the button saves the selection and posts a message
 * to the owner. Release, right click and Esc all end in DestroyWindow, where OnDestroy frees the
 * pictures and shows the owner again.
 */
#include "screen_cutting.h"

#include <shlobj.h>

#include <cstdlib>
#include <cwchar>
#include <memory>

#include "app/file_tree.h"
#include "capture_rules.h"
#include "jpeg_save.h"
#include "toolkit/dib.h"
#include "toolkit/paint_manager.h"

using toolkit::CDuiPoint;
using toolkit::CDuiRect;

namespace {

const wchar_t kClassName[] = L"ScreenCuttingWnd";

capture::Rect ToRect(const RECT& r) { return {int(r.left), int(r.top), int(r.right), int(r.bottom)}; }
CDuiRect FromRect(const capture::Rect& r) { return CDuiRect(r.left, r.top, r.right, r.bottom); }

// True for folders as well as files; SaveSelection uses it for both.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A memory device context with a bitmap of the given size selected in.
struct BackBuffer {
    // Members are initialised in the order declared here, and old needs dc and bitmap to exist
    // already.
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    // The bitmap is made from the window's context because a fresh memory context holds a 1 x 1
    // monochrome bitmap, and one compatible with that would have no colour.
    BackBuffer(HDC window, int width, int height)
        : dc(CreateCompatibleDC(window)), bitmap(CreateCompatibleBitmap(window, width, height)),
          old(SelectObject(dc, bitmap)) {}
    ~BackBuffer() {
        // GDI does not delete a bitmap that is still selected, so the old one goes back in first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

}  // namespace

CScreenCutting::CScreenCutting() {
    crossCursor_ = LoadCursorW(nullptr, IDC_CROSS);
}

// The highlight and the size label at the overlay's monitor's DPI.
void CScreenCutting::MakePenAndFont(int dpi) {
    // Pen and font outlive an overlay and are replaced when the next one opens, which may be at
    // another DPI.
    if (highlightPen_) DeleteObject(highlightPen_);
    if (labelFont_) DeleteObject(labelFont_);
    dpi_ = dpi;
    // MulDiv rounds to the nearest whole number: the pen is 5 pixels wide at 96 dpi and 8 at 144.
    highlightPen_ = CreatePen(PS_SOLID, MulDiv(5, dpi, 96), RGB(0, 122, 204));
    // 110/720 is 11 points of 72 to the inch: 15 pixels at 96 dpi, 22 at 144. The minus sign asks
    // for character height, not cell height.
    labelFont_ = CreateFontW(-MulDiv(dpi, 110, 720), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
}

CScreenCutting::~CScreenCutting() {
    // Must come first: DestroyWindow runs OnDestroy through WindowProc before it returns, and that
    // still uses the members.
    if (hwnd_) DestroyWindow(hwnd_);
    // The picture lasts no longer than this object, so an owner that wants to keep it must have
    // read or copied it by now.
    if (!savedPath_.empty()) DeleteFileW(savedPath_.c_str());
    DeleteFilesBelow(CaptureFolder());
    if (labelFont_) DeleteObject(labelFont_);
    if (highlightPen_) DeleteObject(highlightPen_);
}

std::wstring CScreenCutting::CaptureFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kovaOCR\\screencut";
}

void CScreenCutting::StartCapture(HWND owner) {
    ShowWindow(owner, SW_HIDE);
    Sleep(100);  // let the owner leave the screen before the snapshot
    ownerWindow_ = owner;
    // The overlay and the snapshot are in the screen's own pixels, even in a
    // process that is not DPI aware (no virtualised coordinates).
    toolkit::PerMonitorDpiScope physicalPixels;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
    // rcMonitor is the whole monitor with its taskbar, unlike rcWork.
    screenRect_ = monitor.rcMonitor;

    // The class is registered once per process. A failure is remembered too, and each later
    // capture then just shows the owner again.
    static const bool registered = [] {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    if (registered)
        CreateWindowExW(WS_EX_TOPMOST, kClassName, nullptr, WS_POPUP | WS_VISIBLE, screenRect_.left, screenRect_.top,
                        screenRect_.Width(), screenRect_.Height(), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    // Without an overlay the owner must not stay hidden.
    if (!hwnd_ && IsWindow(ownerWindow_)) ShowWindow(ownerWindow_, SW_SHOW);
}

LRESULT CALLBACK CScreenCutting::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CScreenCutting*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The object's pointer arrives with this message. Storing hwnd_ here, and not from the result
    // of CreateWindowExW, lets OnCreate use it while that call is still running.
    if (message == WM_NCCREATE) {
        self = static_cast<CScreenCutting*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when there is no object
    // yet.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = self->HandleMessage(message, wParam, lParam);
    // This is the window's last message. hwnd_ is cleared only after HandleMessage, which still
    // passes it to DefWindowProcW, and from here on IsOpen is false.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

LRESULT CScreenCutting::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SETCURSOR:
        SetCursor(crossCursor_);
        // TRUE stops further handling, which would put the class's arrow back.
        return TRUE;
    case WM_ERASEBKGND:
        // Claims the background as erased: Paint covers the whole window, and erasing first would
        // flicker.
        return TRUE;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_MOUSEMOVE: {
        // The point is in client coordinates but is tested against snap rectangles in screen
        // coordinates. The two agree as long as the overlay's corner is at 0,0.
        CDuiPoint p(lParam);
        if (dragging_) {
            DrawBand(p);
        } else {
            CDuiRect hit = HitTest(p);
            // Repaints only when the cursor enters another rectangle, since each repaint composes
            // the full screen.
            if (!hit.EqualRect(highlightRect_)) {
                highlightRect_ = hit;
                InvalidateRect(hwnd_, nullptr, FALSE);
            }
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        pressPoint_ = CDuiPoint(lParam);
        // With the mouse captured, moves and the release still arrive when the cursor leaves the
        // overlay.
        SetCapture(hwnd_);
        dragging_ = true;
        return 0;
    case WM_LBUTTONUP: {
        // A release without a press on the overlay, as when the button was already down when it
        // opened, closes it and saves nothing.
        if (dragging_) {
            CDuiPoint p(lParam);
            std::vector<capture::Rect> snaps;
            for (const SnapEntry& e : snapList_) snaps.push_back(ToRect(e.rect));
            // Has to happen before DestroyWindow, because OnDestroy frees the snapshot and empties
            // the snap list.
            SaveSelection(FromRect(capture::SelectionOnRelease(pressPoint_.x, pressPoint_.y, p.x, p.y, snaps)));
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler
            // would otherwise take this for an interrupted drag.
            dragging_ = false;
            ReleaseCapture();
        }
        DestroyWindow(hwnd_);
        return 0;
    }
    case WM_RBUTTONDOWN:
        DestroyWindow(hwnd_);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hwnd_);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse in mid-drag: the band is dropped and the overlay goes back
        // to highlighting.
        if (dragging_) {
            dragging_ = false;
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void CScreenCutting::OnCreate() {
    // The earlier picture goes as soon as a new overlay opens, so after a cancelled capture
    // savedPath() is empty.
    if (!savedPath_.empty()) {
        DeleteFileW(savedPath_.c_str());
        savedPath_.clear();
    }
    MakePenAndFont(toolkit::CPaintManagerUI::GetWindowDPI(hwnd_));
    BuildSnapList();
    screenBitmap_ = toolkit::CopyScreenToBitmap(&screenRect_);
    if (screenBitmap_) {
        if (HANDLE dib = toolkit::BitmapToDIB(screenBitmap_, nullptr)) {
            dimmedImage_ = toolkit::CopyHandle(dib);
            if (dimmedImage_) {
                auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dimmedImage_));
                if (header->biBitCount <= 8) {
                    // Zero in biClrUsed means a full palette: 16 colours at 4 bits, 256 at 8.
                    // Greying the palette changes the picture without touching its pixels.
                    size_t colours = header->biClrUsed ? header->biClrUsed : size_t(1) << header->biBitCount;
                    capture::GreyPalette(reinterpret_cast<uint8_t*>(header) + header->biSize, colours);
                } else {
                    // Above 8 bits the pixels are taken to start right behind the header. biHeight
                    // is negative for rows stored top first, hence the abs.
                    capture::DimPixelRows(reinterpret_cast<uint8_t*>(header) + header->biSize, header->biBitCount,
                                          header->biWidth, std::abs(header->biHeight),
                                          toolkit::BytesPerLine(header));
                }
                GlobalUnlock(dimmedImage_);
            }
            toolkit::DestroyDIB(dib);
        }
    }
    POINT cursor;
    GetCursorPos(&cursor);
    // Needs the finished snap list; it lets the first paint show a highlight before the mouse
    // moves.
    highlightRect_ = HitTest(cursor);
}

void CScreenCutting::OnDestroy() {
    snapList_.clear();
    screenRect_.Empty();
    highlightRect_.Empty();
    pressPoint_ = CDuiPoint();
    // Still set when Esc or a right click ends the overlay in mid-drag.
    if (dragging_) {
        dragging_ = false;
        ReleaseCapture();
    }
    if (screenBitmap_) DeleteObject(screenBitmap_);
    screenBitmap_ = nullptr;
    if (dimmedImage_) toolkit::DestroyDIB(dimmedImage_);
    dimmedImage_ = nullptr;
    // The owner may have been destroyed while the overlay was up.
    if (IsWindow(ownerWindow_)) ShowWindow(ownerWindow_, SW_SHOW);
}

void CScreenCutting::BuildSnapList() {
    snapList_.clear();
    EnumWindows(
        [](HWND w, LPARAM self) -> BOOL {
            auto* me = reinterpret_cast<CScreenCutting*>(self);
            if (!IsWindowEnabled(w) || !IsWindowVisible(w) || IsIconic(w)) return TRUE;
            // Descendants go in before their window, and EnumWindows runs from front to back, so
            // the first match in HitTest is the innermost window in front.
            me->AddDescendants(w);
            RECT outer, client;
            GetWindowRect(w, &outer);
            GetClientRect(w, &client);
            // The count of 2 treats the rectangle as two corner points and moves both from client
            // to screen coordinates.
            MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
            me->snapList_.push_back({w, FromRect(capture::TopLevelSnapRect(ToRect(outer), ToRect(client),
                                                                            ToRect(me->screenRect_)))});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
}

// Visible children, each after its own visible descendants. EnumChildWindows
// walks the whole subtree, so only direct children are taken from it.
void CScreenCutting::AddDescendants(HWND parent) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // A hidden child is skipped with its whole subtree, as nothing below it can be seen.
        if (!IsWindowVisible(child)) continue;
        AddDescendants(child);
        RECT r;
        GetWindowRect(child, &r);
        snapList_.push_back({child, CDuiRect(r)});
    }
}

CDuiRect CScreenCutting::HitTest(POINT p) const {
    // List order decides between overlapping rectangles. With no match the empty rectangle
    // returned makes Paint leave out the highlight.
    for (const SnapEntry& e : snapList_)
        if (e.rect.PtInRect(p)) return e.rect;
    return CDuiRect();
}

void CScreenCutting::Paint() {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even with nothing to draw; without them the window stays invalid
    // and WM_PAINT keeps coming.
    HDC dc = BeginPaint(hwnd_, &ps);
    if (screenBitmap_ && dimmedImage_) {
        CDuiRect all(0, 0, screenRect_.Width(), screenRect_.Height());
        BackBuffer buffer(dc, all.Width(), all.Height());
        CDuiRect source = all;
        toolkit::PaintDIB(buffer.dc, &all, dimmedImage_, &source, nullptr);
        if (!highlightRect_.IsRectEmpty()) {
            CDuiRect r = highlightRect_;
            // The same rectangle serves as target and source, so the bright piece lands exactly
            // over its dimmed copy.
            toolkit::PaintBitmap(buffer.dc, &r, screenBitmap_, &r, nullptr);
            HGDIOBJ oldPen = SelectObject(buffer.dc, highlightPen_);
            // Rectangle fills its inside with the current brush, and the default white one would
            // hide the picture.
            HGDIOBJ oldBrush = SelectObject(buffer.dc, GetStockObject(NULL_BRUSH));
            Rectangle(buffer.dc, r.left, r.top, r.right, r.bottom);
            SelectObject(buffer.dc, oldBrush);
            SelectObject(buffer.dc, oldPen);
        }
        BitBlt(dc, 0, 0, all.Width(), all.Height(), buffer.dc, 0, 0, SRCCOPY);
    }
    EndPaint(hwnd_, &ps);
}

void CScreenCutting::DrawBand(POINT current) {
    if (!screenBitmap_ || !dimmedImage_) return;
    // Draws straight to the window without waiting for WM_PAINT. The whole frame is composed anew
    // on each move, so the previous band needs no erasing.
    HDC dc = GetDC(hwnd_);
    {
        CDuiRect all(0, 0, screenRect_.Width(), screenRect_.Height());
        BackBuffer buffer(dc, all.Width(), all.Height());
        CDuiRect source = all;
        toolkit::PaintDIB(buffer.dc, &all, dimmedImage_, &source, nullptr);
        CDuiRect band = FromRect(capture::Spanned(pressPoint_.x, pressPoint_.y, current.x, current.y));
        // Before the mouse has moved from the press point there is no area, and only the dimmed
        // screen is shown.
        if (!band.IsRectEmpty()) {
            toolkit::PaintBitmap(buffer.dc, &band, screenBitmap_, &band, nullptr);
            HPEN pen = CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0));
            HGDIOBJ oldPen = SelectObject(buffer.dc, pen);
            HGDIOBJ oldBrush = SelectObject(buffer.dc, GetStockObject(NULL_BRUSH));
            Rectangle(buffer.dc, band.left, band.top, band.right, band.bottom);
            SelectObject(buffer.dc, oldBrush);
            SelectObject(buffer.dc, oldPen);
            DeleteObject(pen);

            wchar_t label[64];
            swprintf(label, 64, L"%d\u00D7%d", band.Width(), band.Height());
            RECT labelRect = FromRect(capture::SizeLabelRect(ToRect(band), dpi_));
            HGDIOBJ oldFont = SelectObject(buffer.dc, labelFont_);
            SetTextColor(buffer.dc, RGB(255, 255, 255));
            SetBkColor(buffer.dc, RGB(0, 0, 0));
            // The solid black behind the white text keeps the size readable over any picture.
            SetBkMode(buffer.dc, OPAQUE);
            DrawTextW(buffer.dc, label, -1, &labelRect, DT_VCENTER);
            SelectObject(buffer.dc, oldFont);
        }
        BitBlt(dc, 0, 0, all.Width(), all.Height(), buffer.dc, 0, 0, SRCCOPY);
    }
    ReleaseDC(hwnd_, dc);
}

void CScreenCutting::SaveSelection(const CDuiRect& selection) {
    // Nothing is saved for an empty selection; the caller closes the overlay all the same.
    if (selection.IsRectEmpty() || !screenBitmap_) return;
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, selection.Width(), selection.Height());
    HGDIOBJ oldSource = SelectObject(source, screenBitmap_);
    HGDIOBJ oldTarget = SelectObject(target, picture);
    // Copied from the undimmed snapshot, so neither frame nor label gets into the picture.
    BitBlt(target, 0, 0, selection.Width(), selection.Height(), source, selection.left, selection.top, SRCCOPY);
    // Takes the picture out of the context, so that it can be read by the JPEG writer and deleted
    // afterwards.
    SelectObject(target, oldTarget);
    SelectObject(source, oldSource);
    DeleteDC(target);
    DeleteDC(source);
    ReleaseDC(nullptr, screen);

    const std::wstring folder = CaptureFolder();
    // SHCreateDirectoryExW also creates the missing folders in between.
    if (!FileExists(folder)) SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    const std::wstring path = capture::NextCapturePath(folder, FileExists);
    const bool saved = capture::SaveBitmapAsJpeg(picture, path, 60);
    DeleteObject(picture);
    // After a failed save the path stays empty and no message is posted; the owner just reappears.
    if (!saved) return;
    savedPath_ = path;
    // Posted, not sent, and after savedPath_ is set: an owner on this thread handles it once the
    // release handler has closed the overlay, and finds the new path.
    PostMessageW(ownerWindow_, capture::kScreenCutSaved, 0, 0);
}
