// CPaintManagerUI: one per skin window. It owns the control tree, paints it
// double-buffered, routes mouse and keyboard input to controls, keeps the
// window's fonts, pictures, timers, tooltips and tray icon, and sends
// notifications to the window's listeners. Its statics hold the process-wide
// skin source (folder or in-memory ZIP) and the message loop.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "toolkit/ui_types.h"

namespace Gdiplus { class Bitmap; }

namespace toolkit {

// Window message a tray icon reports its mouse messages with (lParam = mouse message).
constexpr UINT WM_TRAY_NOTIFY = 2708;
// The taskbar's "TaskbarCreated" message: a window with a tray icon adds it
// again when it arrives.
UINT TaskbarCreatedMessage();

struct WindowLayoutInfo;   // the attributes of a layout's <Window> element

// While it lives, the calling thread is per-monitor DPI aware (v2 where the
// system has it): windows made meanwhile keep that awareness and see the
// screen in physical pixels, whatever the process declared. A no-op on
// systems without per-thread awareness.
class PerMonitorDpiScope {
public:
    PerMonitorDpiScope();
    ~PerMonitorDpiScope();
    PerMonitorDpiScope(const PerMonitorDpiScope&) = delete;
    PerMonitorDpiScope& operator=(const PerMonitorDpiScope&) = delete;

private:
    HANDLE previous_ = nullptr;
};

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // ---- process-wide ----
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    // Folder of the program module, with a trailing backslash.
    static std::wstring GetInstancePath();
    static void SetSkinExt(const std::wstring& ext);
    static const std::wstring& GetSkinExt();
    // Folder skins are read from when no ZIP is set (and the root that
    // paths inside the ZIP are relative to), with a trailing backslash.
    static void SetSkinPath(const std::wstring& folder);
    static const std::wstring& GetSkinPath();
    // Skin files come from this ZIP image, read in place (not copied).
    // Returns false when the data is not a ZIP archive.
    static bool SetResourceZip(const void* data, size_t size);
    static bool IsResourceZipSet();
    // Reads a skin file given by full path (under the instance path or the
    // skin path), from the ZIP when one is set, else from disk.
    static bool ReadSkinFile(const std::wstring& path, std::string& bytes);
    // Runs the message loop until WM_QUIT.
    static void MessageLoop();
    // Lets the toolkit see a message before dispatch (tooltips, dialog keys).
    static bool TranslateMessage(const MSG* msg);
    // Releases a record the toolkit handed to the program (MenuCommand).
    static void DeletePtr(void* record);
    // DPI: ask for per-monitor DPI awareness (system awareness where the
    // system has no per-monitor mode); call before the first window. DPI of
    // the main monitor. SetAllDPI scales every window of the calling thread
    // (existing and future) to the given DPI (96 = 100%) in place of its
    // monitor's; 0 lets each window follow its monitor again.
    static void SetDPIAwareness();
    static int GetMainMonitorDPI();
    // The DPI of the monitor a window is on (the system DPI where the system
    // cannot tell per monitor).
    static int GetWindowDPI(HWND hwnd);
    static void SetAllDPI(int dpi);
    static int GetAllDPI();

    // ---- per window ----
    void Init(HWND hwnd);
    HWND GetPaintWindow() const { return hwnd_; }
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_; }
    CControlUI* FindControl(const std::wstring& name) const;
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* parent, const std::wstring& name) const;

    void AddNotifier(INotifyUI* notifier);
    void RemoveNotifier(INotifyUI* notifier);
    void AddMessageFilter(IMessageFilterUI* filter);
    void RemoveMessageFilter(IMessageFilterUI* filter);
    void SendNotify(TNotifyUI& msg, bool async = false);
    void SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam = 0,
                    LPARAM lParam = 0, bool async = false);

    bool SetTimer(CControlUI* control, UINT timerId, UINT elapse);
    bool KillTimer(CControlUI* control, UINT timerId);
    void KillTimers(CControlUI* control);

    // Handles a window message for the controls; true when it was consumed.
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void Invalidate();
    void Invalidate(const RECT& rc);
    void NeedUpdate();           // re-layout before the next paint
    void UpdateLayout();         // re-layout now
    void SetFocus(CControlUI* control);
    CControlUI* GetFocus() const { return focus_; }
    void ReleaseControl(CControlUI* control);  // forget pointers to a control being deleted

    // Attributes of the layout's <Window> element (96-DPI values).
    void SetWindowAttribute(const std::wstring& name, const std::wstring& value);
    SIZE GetInitSize() const;            // scaled
    SIZE GetMinInfo() const;             // scaled
    RECT GetCaptionRect() const;         // scaled; bottom = caption height
    RECT GetSizeBox() const;             // scaled
    int GetShadowSize() const;           // scaled
    const std::wstring& GetTrayTip() const { return trayTip_; }
    UINT GetTrayIconId() const { return trayIcon_; }
    bool IsTrayIconAdded() const { return trayAdded_; }

    // DPI of this window and scaling of skin pixels (the one place a 96-DPI
    // layout number becomes this window's pixels). SetDPI re-makes fonts,
    // re-lays out and resizes the window by the change; the window's
    // WM_DPICHANGED does the same with the rectangle the system suggests.
    int GetDPI() const { return dpi_; }
    void SetDPI(int dpi);
    int Scale(int value) const { return MulDiv(value, dpi_, 96); }
    RECT Scale(const RECT& rc) const {
        return {Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom)};
    }

    // Fonts by the id given in the layout (<Font id=...>); -1 = default.
    void AddFont(int id, const std::wstring& face, int size, bool bold, bool underline,
                 bool italic, bool isDefault);
    HFONT GetFont(int id);
    HFONT GetFont(const std::wstring& face, int size, bool bold, bool underline, bool italic);
    DWORD GetDefaultTextColor() const { return defaultTextColor_; }
    void SetDefaultTextColor(DWORD argb) { defaultTextColor_ = argb; }

    // Pictures by path relative to the layout folder (cached). The skin
    // carries pictures at 1x, 1.5x and 2x ("a.png", "a@1.5x.png",
    // "a@2x.png"): the one nearest to the window's DPI is taken, the 1x one
    // where it is missing. pictureScale receives the scale, in percent, of
    // the picture returned (its pixels per 100 skin pixels).
    Gdiplus::Bitmap* GetImage(const std::wstring& file, int* pictureScale = nullptr);
    // The same picture as a 32-bit premultiplied DIB section (for exact,
    // seam-free copies with AlphaBlend); null when it cannot be loaded.
    HBITMAP GetImageBitmap(const std::wstring& file);
    // Folder of the window's layout file (full path with trailing backslash).
    void SetLayoutFolder(const std::wstring& folder) { layoutFolder_ = folder; }
    const std::wstring& GetLayoutFolder() const { return layoutFolder_; }

    // Native child windows (edit boxes) follow their controls' visibility.
    void SyncNativeWindows();

    static const std::vector<CPaintManagerUI*>& Managers();

private:
    void ApplyDPI(int dpi);
    void OnDpiChanged(WPARAM wParam, LPARAM lParam);
    Gdiplus::Bitmap* LoadImageFile(const std::wstring& resolved);
    void Paint();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void UpdateToolTip(CControlUI* hover);
    void DispatchMouse(int type, POINT pt, WPARAM wParam, LPARAM lParam);
    bool OnTimer(WPARAM winId, LRESULT& result);
    bool OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool OnNativeChildMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void DeliverAsyncNotifications();
    static constexpr UINT kMsgAsyncNotify = WM_APP + 0x2F1;  // posted: deliver the queued notifications

    HWND hwnd_ = nullptr;
    // The back buffer painting happens in, kept from one paint to the next
    // rather than made anew for each (20 a second while the progress
    // animation runs).
    HDC backDc_ = nullptr;
    HBITMAP backBitmap_ = nullptr;
    HGDIOBJ backOld_ = nullptr;
    SIZE backSize_{};
    bool BackBuffer(HDC windowDc, int width, int height);
    void ReleaseBackBuffer();
    CControlUI* root_ = nullptr;
    CControlUI* hover_ = nullptr;
    CControlUI* capture_ = nullptr;
    CControlUI* focus_ = nullptr;
    bool needUpdate_ = true;
    bool mouseTracking_ = false;
    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> filters_;
    struct Timer { CControlUI* control; UINT id; UINT_PTR winId; };
    std::vector<Timer> timers_;
    UINT_PTR nextTimerId_ = 0x1000;
    std::vector<TNotifyUI> asyncNotify_;
    int dpi_ = 96;
    SIZE initSize_{}, minInfo_{};
    RECT caption_{}, sizeBox_{};
    int shadow_ = 0;
    UINT trayIcon_ = 0;
    std::wstring trayTip_;
    bool trayAdded_ = false;
    HWND toolTip_ = nullptr;
    CControlUI* toolTipControl_ = nullptr;
    DWORD defaultTextColor_ = 0xFF333333;
    struct FontInfo { std::wstring face; int size; bool bold, underline, italic; HFONT font; int dpi; };
    std::map<int, FontInfo> fonts_;
    int defaultFontId_ = -1;
    std::vector<FontInfo> adHocFonts_;
    std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> images_;   // by lower-case path of the file read
    std::map<Gdiplus::Bitmap*, HBITMAP> imageBitmaps_;
    std::wstring layoutFolder_;
};

}  // namespace toolkit
