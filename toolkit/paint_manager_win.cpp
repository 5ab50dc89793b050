/*
 * Runs a toolkit window: its control tree, fonts, pictures, timers, tray icon and tooltip. Init
 * ties a manager to a window and lists it process-wide, AttachDialog hands it the tree, and Paint
 * lays the tree out when needUpdate_ is set, then draws it through a back buffer. ReadSkinFile
 * fetches skin files from a ZIP or the disk, and each manager caches the pictures it decodes. dpi_
 * decides font sizes and picture variants, so a new value goes through ApplyDPI, which replaces
 * the fonts. Shared state sits in G() behind one lock.
 */
#include "toolkit/paint_manager.h"

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "render_win.h"
#include "toolkit/control.h"
#include "toolkit/core/attributes.h"
#include "toolkit/core/dpi_scale.h"
#include "toolkit/core/skin_archive.h"
#include "toolkit/input_controls.h"
#include "text_encoding.h"
#include "whole_file.h"

namespace toolkit {

namespace {

// Windows live on the UI thread, but message boxes may open on a worker
// thread (with their own loop): the shared skin source and the list of
// managers are guarded.
struct Globals {
    // Not recursive: code that holds it must not call a method that takes it, such as
    // ReadSkinFile, SetResourceZip or SetAllDPI.
    std::mutex lock;
    HINSTANCE instance = nullptr;
    std::wstring skinExt;
    std::wstring skinPath;
    // While null, ReadSkinFile reads from the disk instead.
    std::unique_ptr<core::SkinArchive> zip;
    // Not owned: Init adds a manager once and the manager's destructor takes it out.
    std::vector<CPaintManagerUI*> managers;
    int allDpi = 0;   // 0: each window at its monitor's DPI
};

Globals& G() {
    static Globals g;
    return g;
}

// Works character by character, so the length stays the same. ReadSkinFile relies on that when it
// matches a prefix in lower case and then cuts it from the original string.
std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = (wchar_t)towlower(c);
    return s;
}

// Skin files above this size are refused.
constexpr size_t kMaxSkinFile = 64 << 20;

// "C:\a\..\b" -> "C:/b"
std::wstring Normalize(const std::wstring& path) { return core::ResolveSkinPath(L"", path); }

// Returns a new bitmap that the caller owns, or null when GDI+ cannot read the bytes. GDI+ must be
// running by then; Init starts it.
Gdiplus::Bitmap* DecodePicture(const std::string& bytes) {
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), (UINT)bytes.size());
    if (!stream) return nullptr;
    Gdiplus::Bitmap* result = nullptr;
    {
        // GDI+ may go back to the stream as long as this bitmap lives, so the inner block ends the
        // bitmap before the stream is released.
        Gdiplus::Bitmap source(stream);
        if (source.GetLastStatus() == Gdiplus::Ok && source.GetWidth() > 0) {
            // A private copy: independent of the stream and fast to draw.
            result = new Gdiplus::Bitmap(source.GetWidth(), source.GetHeight(), PixelFormat32bppPARGB);
            Gdiplus::Graphics g(result);
            // The explicit size makes the copy pixel for pixel; without it GDI+ would scale by the
            // resolution stored in the picture.
            g.DrawImage(&source, 0, 0, source.GetWidth(), source.GetHeight());
        }
    }
    stream->Release();
    return result;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

// The order matters: the tray icon is removed while hwnd_ still identifies it, and the tree goes
// before the fonts, because native child windows may still hold them. The decoded bitmaps in
// images_ free themselves with the members.
CPaintManagerUI::~CPaintManagerUI() {
    RemoveTrayIcon();
    ReleaseBackBuffer();
    {
        // The lock covers the list alone and is released before the controls are deleted.
        std::lock_guard<std::mutex> guard(G().lock);
        auto& list = G().managers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // With root_ already null, methods that a dying control may call, such as FindControl or
    // UpdateLayout, find no tree instead of a half-deleted one.
    CControlUI* root = root_;
    root_ = nullptr;
    delete root;
    for (auto& [id, f] : fonts_)
        if (f.font) DeleteObject(f.font);
    for (auto& f : adHocFonts_)
        if (f.font) DeleteObject(f.font);
    for (auto& [bitmap, dib] : imageBitmaps_)
        if (dib) DeleteObject(dib);
    // The tooltip is owned by hwnd_, and Windows destroys owned windows with their owner, so it
    // may be gone already.
    if (toolTip_ && IsWindow(toolTip_)) DestroyWindow(toolTip_);
}

// ---- process-wide ----

void CPaintManagerUI::SetInstance(HINSTANCE instance) { G().instance = instance; }

HINSTANCE CPaintManagerUI::GetInstance() {
    return G().instance ? G().instance : GetModuleHandleW(nullptr);
}

// Keeps the trailing backslash: "C:\app\app.exe" gives "C:\app\". If the name cannot be read the
// buffer stays empty, npos + 1 wraps to 0, and the result is an empty string.
std::wstring CPaintManagerUI::GetInstancePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetInstance(), path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

void CPaintManagerUI::SetSkinExt(const std::wstring& ext) { G().skinExt = ext; }
const std::wstring& CPaintManagerUI::GetSkinExt() { return G().skinExt; }

void CPaintManagerUI::SetSkinPath(const std::wstring& folder) {
    G().skinPath = folder;
    // GetSkinPath results are joined to file names directly, so the separator has to be there. An
    // empty folder stays empty, which makes GetSkinPath go back to the default.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') G().skinPath += L'\\';
}

const std::wstring& CPaintManagerUI::GetSkinPath() {
    if (G().skinPath.empty()) G().skinPath = GetInstancePath() + L"skin\\";
    return G().skinPath;
}

// A failed open leaves no archive set, even if one was there before, and ReadSkinFile then turns
// to the disk.
bool CPaintManagerUI::SetResourceZip(const void* data, size_t size) {
    std::lock_guard<std::mutex> guard(G().lock);
    G().zip = core::OpenZipArchive(data, size);
    return G().zip != nullptr;
}

bool CPaintManagerUI::IsResourceZipSet() { return G().zip != nullptr; }

// Looks in one place only: once a ZIP is set, a file missing from it is not looked for on the
// disk.
bool CPaintManagerUI::ReadSkinFile(const std::wstring& path, std::string& bytes) {
    std::wstring full = Normalize(path);
    // Held through the read so that SetResourceZip cannot replace the archive meanwhile.
    // GetSkinPath and GetInstancePath are called under it, so they must not lock.
    std::lock_guard<std::mutex> guard(G().lock);
    if (!G().zip) {
        std::wstring disk = full;
        std::replace(disk.begin(), disk.end(), L'/', L'\\');
        // Only relative names get the skin folder in front; an absolute path is used as it is.
        if (PathIsRelativeW(disk.c_str())) disk = GetSkinPath() + disk;
        return ReadWholeFile(disk, bytes, kMaxSkinFile) == FileRead::kRead;
    }
    // Inside the ZIP, files are named relative to the program folder
    // ("skin/skin.xml", "default/...") or to the skin folder ("skin.xml").
    for (const std::wstring& root : {GetInstancePath(), GetSkinPath()}) {
        std::wstring base = Normalize(root);
        std::wstring rel;
        // A relative name is taken as the archive name directly; a colon marks a path with a
        // drive.
        if (PathIsRelativeW(path.c_str()) && path.find(L':') == std::wstring::npos) {
            rel = full;
        } else {
            // A case-blind "starts with" test; the added slash keeps "C:/app" from matching
            // "C:/application". An absolute path outside this folder can still match the other
            // one.
            if (Lower(full).rfind(Lower(base) + L"/", 0) != 0) continue;
            // For "C:/app/skin/skin.xml" the program folder gives "skin/skin.xml" and, if that is
            // not in the ZIP, the default skin folder gives "skin.xml".
            rel = full.substr(base.size() + 1);
        }
        if (G().zip->Read(WideToUTF8(rel), bytes)) return true;
    }
    return false;
}

// Returns true when a filter has consumed the key, and MessageLoop then neither translates nor
// dispatches it.
bool CPaintManagerUI::TranslateMessage(const MSG* msg) {
    if (msg->message != WM_KEYDOWN || (msg->wParam != VK_ESCAPE && msg->wParam != VK_RETURN)) return false;
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    // Keys sent to the top-level window itself are left to normal dispatch; only those of its
    // child windows are rerouted.
    if (!root || root == msg->hwnd) return false;
    // Esc and Enter typed in a hosted edit box reach the window's filters.
    if (msg->wParam == VK_RETURN && GetPropW(msg->hwnd, L"KovaWantReturn")) return false;
    // Filters run on a copy, without the lock, since a handler may open a window or load a skin
    // file, and both take the lock.
    std::vector<CPaintManagerUI*> managers;
    {
        std::lock_guard<std::mutex> guard(G().lock);
        managers = G().managers;
    }
    for (auto* pm : managers) {
        if (pm->hwnd_ != root) continue;
        // Copied because a handler may add or remove filters while the loop runs.
        for (auto* filter : std::vector<IMessageFilterUI*>(pm->filters_)) {
            bool handled = false;
            filter->MessageHandler(WM_KEYDOWN, msg->wParam, msg->lParam, handled);
            if (handled) return true;
        }
    }
    return false;
}

void CPaintManagerUI::MessageLoop() {
    MSG msg;
    // GetMessage returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void CPaintManagerUI::DeletePtr(void* record) {
    // Records handed out by the toolkit are allocated with new char[].
    delete[] static_cast<char*>(record);
}

namespace {

// A user32 function the oldest supported systems lack, looked up at run time.
template <class Fn>
Fn User32Function(const char* name) {
    // Takes no reference on the module, so there is nothing to free. A null result means this
    // system lacks the function, and callers test for it.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE.
const HANDLE kPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitor = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));

}  // namespace

// Switches the calling thread only, so windows created during the scope are per-monitor aware.
// Where v2 is refused the older mode is tried; if neither works previous_ stays null and the
// destructor changes nothing.
PerMonitorDpiScope::PerMonitorDpiScope() {
    if (auto setThread = User32Function<HANDLE(WINAPI*)(HANDLE)>("SetThreadDpiAwarenessContext")) {
        previous_ = setThread(kPerMonitorV2);
        if (!previous_) previous_ = setThread(kPerMonitor);
    }
}

// Must run on the thread that opened the scope, because the setting belongs to a thread.
PerMonitorDpiScope::~PerMonitorDpiScope() {
    if (!previous_) return;
    if (auto setThread = User32Function<HANDLE(WINAPI*)(HANDLE)>("SetThreadDpiAwarenessContext")) setThread(previous_);
}

void CPaintManagerUI::SetDPIAwareness() {
    // Where the call exists and both fail, the awareness was set already
    // (Wine 8 refuses v2; its processes start per-monitor aware).
    if (auto setContext = User32Function<BOOL(WINAPI*)(HANDLE)>("SetProcessDpiAwarenessContext")) {
        if (!setContext(kPerMonitorV2)) setContext(kPerMonitor);
    } else if (auto setAware = User32Function<BOOL(WINAPI*)()>("SetProcessDPIAware")) {
        setAware();
    }
}

// A null window, or a system without GetDpiForWindow, gets the main monitor's DPI.
int CPaintManagerUI::GetWindowDPI(HWND hwnd) {
    if (auto forWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow")) {
        if (UINT dpi = hwnd ? forWindow(hwnd) : 0) return (int)dpi;
    }
    return GetMainMonitorDPI();
}

int CPaintManagerUI::GetMainMonitorDPI() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// A dpi of 0 returns each window to the DPI of its own monitor; a negative one is ignored. Windows
// created later pick the value up in Init.
void CPaintManagerUI::SetAllDPI(int dpi) {
    if (dpi < 0) return;
    // SetDPI lays windows out and may load pictures, which takes the lock in ReadSkinFile, so the
    // loop works on a copy after the lock is released.
    std::vector<CPaintManagerUI*> managers;
    {
        std::lock_guard<std::mutex> guard(G().lock);
        G().allDpi = dpi;
        managers = G().managers;
    }
    // Windows of this thread only: another thread's windows are not ours to resize.
    DWORD thread = GetCurrentThreadId();
    for (auto* pm : managers)
        if (!pm->hwnd_ || GetWindowThreadProcessId(pm->hwnd_, nullptr) == thread)
            pm->SetDPI(dpi ? dpi : GetWindowDPI(pm->hwnd_));
}

int CPaintManagerUI::GetAllDPI() { return G().allDpi; }

const std::vector<CPaintManagerUI*>& CPaintManagerUI::Managers() { return G().managers; }

// ---- per window ----

void CPaintManagerUI::Init(HWND hwnd) {
    render::EnsureGdiplus();
    hwnd_ = hwnd;
    // Asked even if a common DPI is set; that one wins when it is not 0.
    const int monitorDpi = GetWindowDPI(hwnd);
    std::lock_guard<std::mutex> guard(G().lock);
    dpi_ = G().allDpi ? G().allDpi : monitorDpi;
    // Init may be called again for another window without listing the manager twice.
    if (std::find(G().managers.begin(), G().managers.end(), this) == G().managers.end())
        G().managers.push_back(this);
}

// Takes ownership of root and deletes the previous tree. Returns false and changes nothing for
// null.
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    if (!root) return false;
    delete root_;
    root_ = root;
    root_->SetManager(this, nullptr, true);
    needUpdate_ = true;
    // Shows an icon only if the "trayicon" attribute was set before the tree is attached.
    if (trayIcon_) AddTrayIcon();
    Invalidate();
    return true;
}

// An empty name finds nothing; otherwise every unnamed control would match.
CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
    if (!root_ || name.empty()) return nullptr;
    return root_->FindControl([&name](CControlUI* c) { return c->GetName() == name; }, false);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const { return root_ ? root_->FindControlAt(pt) : nullptr; }

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const {
    if (!parent) return nullptr;
    return parent->FindControl([&name](CControlUI* c) { return c->GetName() == name; }, false);
}

void CPaintManagerUI::AddNotifier(INotifyUI* n) {
    if (std::find(notifiers_.begin(), notifiers_.end(), n) == notifiers_.end()) notifiers_.push_back(n);
}
void CPaintManagerUI::RemoveNotifier(INotifyUI* n) {
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), n), notifiers_.end());
}
void CPaintManagerUI::AddMessageFilter(IMessageFilterUI* f) {
    if (std::find(filters_.begin(), filters_.end(), f) == filters_.end()) filters_.push_back(f);
}
void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* f) {
    filters_.erase(std::remove(filters_.begin(), filters_.end(), f), filters_.end());
}

// Stamps the time and the mouse position in client coordinates now, so an async message carries
// the moment it was sent, not the moment it is handled.
void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
    msg.dwTimestamp = GetTickCount();
    GetCursorPos(&msg.ptMouse);
    if (hwnd_) ScreenToClient(hwnd_, &msg.ptMouse);
    if (async && hwnd_) {
        // The message waits in asyncNotify_ and the posted window message is only a signal.
        // Without a window nothing could be posted, so async messages are then delivered at once.
        asyncNotify_.push_back(msg);
        PostMessageW(hwnd_, CPaintManagerUI::kMsgAsyncNotify, 0, 0);
        return;
    }
    // Iterates over a copy because Notify may add or remove notifiers.
    for (auto* n : std::vector<INotifyUI*>(notifiers_)) n->Notify(msg);
}

void CPaintManagerUI::SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam, LPARAM lParam,
                                 bool async) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

// Timer ids belong to a control, while Windows needs them unique per window. Each pair of control
// and id therefore gets its own winId: two controls may both use id 1.
bool CPaintManagerUI::SetTimer(CControlUI* control, UINT timerId, UINT elapse) {
    if (!hwnd_) return false;
    for (auto& t : timers_) {
        // Setting a running timer again restarts it with the new interval under the same winId.
        if (t.control == control && t.id == timerId) return ::SetTimer(hwnd_, t.winId, elapse, nullptr) != 0;
    }
    Timer t{control, timerId, nextTimerId_++};
    // Recorded only once Windows has accepted it, so timers_ lists no timer that failed to start.
    if (!::SetTimer(hwnd_, t.winId, elapse, nullptr)) return false;
    timers_.push_back(t);
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT timerId) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->control == control && it->id == timerId) {
            if (hwnd_) ::KillTimer(hwnd_, it->winId);
            timers_.erase(it);
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::KillTimers(CControlUI* control) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->control == control) {
            if (hwnd_) ::KillTimer(hwnd_, it->winId);
            // erase returns the next element, so the iterator must not be advanced as well.
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops each pointer the manager keeps to this control. It has to run before the control is freed.
void CPaintManagerUI::ReleaseControl(CControlUI* control) {
    if (hover_ == control) hover_ = nullptr;
    if (capture_ == control) capture_ = nullptr;
    if (focus_ == control) focus_ = nullptr;
    if (toolTipControl_ == control) toolTipControl_ = nullptr;
    KillTimers(control);
    // Queued messages are still delivered, but without a sender, so their receivers must accept a
    // null pSender.
    for (auto& n : asyncNotify_)
        if (n.pSender == control) n.pSender = nullptr;
}

void CPaintManagerUI::Invalidate() {
    // The test matters: InvalidateRect with a null window would repaint every window on the
    // screen.
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
    if (hwnd_) InvalidateRect(hwnd_, &rc, FALSE);
}

// Only marks the layout as stale. The work waits for the next Paint, so many changes in a row cost
// one layout.
void CPaintManagerUI::NeedUpdate() {
    needUpdate_ = true;
    Invalidate();
}

void CPaintManagerUI::UpdateLayout() {
    // Cleared first, so that a NeedUpdate made during the layout stays set and leads to another
    // pass.
    needUpdate_ = false;
    if (!root_ || !hwnd_) return;
    RECT client;
    GetClientRect(hwnd_, &client);
    root_->SetPos(client, false);
    // Comes after SetPos, since native child windows have to follow the new positions of their
    // controls.
    SyncNativeWindows();
    Invalidate();
}

void CPaintManagerUI::SyncNativeWindows() {
    if (root_) root_->SyncNativeWindow();
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
    if (focus_ == control) return;
    // Recorded before the native call: ::SetFocus sends messages at once, and a call that comes
    // back here for the same control then stops at the test above.
    focus_ = control;
    // The cast relies on a control answering "NativeHost" with a CNativeHostUI pointer and nothing
    // else.
    auto* host = control ? static_cast<CNativeHostUI*>(control->GetInterface(L"NativeHost")) : nullptr;
    if (host && host->GetNativeWindow()) ::SetFocus(host->GetNativeWindow());
}

// Stores sizes in skin pixels, unscaled. A size or rectangle that cannot be parsed leaves the old
// value, as does a colour; a bad "shadowsize" or "trayicon" becomes 0. Unknown names are ignored.
void CPaintManagerUI::SetWindowAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"size") {
        if (auto s = core::ParseSize(value)) initSize_ = {s->cx, s->cy};
    } else if (name == L"mininfo") {
        if (auto s = core::ParseSize(value)) minInfo_ = {s->cx, s->cy};
    } else if (name == L"caption") {
        if (auto r = core::ParseRect(value)) caption_ = {r->left, r->top, r->right, r->bottom};
    } else if (name == L"sizebox") {
        if (auto r = core::ParseRect(value)) sizeBox_ = {r->left, r->top, r->right, r->bottom};
    } else if (name == L"shadowsize") {
        shadow_ = core::ParseInt(value).value_or(0);
    } else if (name == L"trayicon") {
        trayIcon_ = (UINT)core::ParseInt(value).value_or(0);
    } else if (name == L"traytip") {
        trayTip_ = value;
    } else if (name == L"textcolor" || name == L"defaulttextcolor") {
        defaultTextColor_ = core::ParseColor(value).value_or(defaultTextColor_);
    }
}

// These getters scale on each call, so a DPI change needs no update of the stored values.
SIZE CPaintManagerUI::GetInitSize() const { return {Scale(initSize_.cx), Scale(initSize_.cy)}; }
SIZE CPaintManagerUI::GetMinInfo() const { return {Scale(minInfo_.cx), Scale(minInfo_.cy)}; }
RECT CPaintManagerUI::GetCaptionRect() const {
    return {Scale(caption_.left), Scale(caption_.top), Scale(caption_.right), Scale(caption_.bottom)};
}
RECT CPaintManagerUI::GetSizeBox() const {
    return {Scale(sizeBox_.left), Scale(sizeBox_.top), Scale(sizeBox_.right), Scale(sizeBox_.bottom)};
}
int CPaintManagerUI::GetShadowSize() const { return Scale(shadow_); }

void CPaintManagerUI::SetDPI(int dpi) {
    if (dpi <= 0 || dpi == dpi_) return;
    // Kept because ApplyDPI overwrites dpi_, and the window grows by the ratio of the two.
    const int old = dpi_;
    ApplyDPI(dpi);
    RECT rc;
    if (hwnd_ && GetWindowRect(hwnd_, &rc)) {
        // From 96 to 144 DPI a window 800 wide becomes 1200. The top left corner stays in place.
        SetWindowPos(hwnd_, nullptr, 0, 0, MulDiv(rc.right - rc.left, dpi, old), MulDiv(rc.bottom - rc.top, dpi, old),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UpdateLayout();
}

// The window moved to a monitor of another DPI (or the user changed it):
// take the rectangle the system suggests, re-make the fonts, re-lay out.
// A DPI set for all windows (SetAllDPI) stays in force.
void CPaintManagerUI::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    // The low word holds the new DPI. ApplyDPI is used rather than SetDPI, which would resize the
    // window by its own reckoning before the suggested rectangle is applied.
    if (G().allDpi == 0) ApplyDPI(LOWORD(wParam));
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    if (suggested && hwnd_) {
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    UpdateLayout();
}

void CPaintManagerUI::ApplyDPI(int dpi) {
    if (dpi <= 0 || dpi == dpi_) return;
    dpi_ = dpi;
    // Fonts are made again at the new size on first use. Native children
    // hold one of the old fonts: each gets the same font at the new size
    // before the old one is deleted.
    std::vector<FontInfo> old;
    for (auto& [id, f] : fonts_) {
        if (f.font) old.push_back(f);
        // Clearing the handle makes GetFont(id) build the font again at the new DPI.
        f.font = nullptr;
    }
    for (auto& f : adHocFonts_)
        if (f.font) old.push_back(f);
    // Must be emptied before the loop below: GetFont would otherwise find the old entry and return
    // the very handle that is about to be deleted.
    adHocFonts_.clear();
    if (root_) {
        root_->FindControl(
            [&](CControlUI* c) {
                auto* host = static_cast<CNativeHostUI*>(c->GetInterface(L"NativeHost"));
                HWND native = host ? host->GetNativeWindow() : nullptr;
                // A control without a native window gives null, which matches no entry, as old
                // holds only real handles.
                HFONT current = native ? reinterpret_cast<HFONT>(SendMessageW(native, WM_GETFONT, 0, 0)) : nullptr;
                for (const FontInfo& f : old) {
                    if (f.font != current) continue;
                    HFONT remade = GetFont(f.face, f.size, f.bold, f.underline, f.italic);
                    SendMessageW(native, WM_SETFONT, reinterpret_cast<WPARAM>(remade), FALSE);
                    break;
                }
                // Returning false keeps the search going, so it visits the tree instead of
                // stopping at a match.
                return false;
            },
            false);
    }
    for (const FontInfo& f : old) DeleteObject(f.font);
    Invalidate();
}

// ---- fonts ----

void CPaintManagerUI::AddFont(int id, const std::wstring& face, int size, bool bold, bool underline, bool italic,
                              bool isDefault) {
    auto& f = fonts_[id];
    // Adding a font under a used id replaces it and deletes its handle. The new one is made on
    // first use, by GetFont.
    if (f.font) DeleteObject(f.font);
    f = FontInfo{face, size, bold, underline, italic, nullptr, 0};
    // While the default id is negative the next font added becomes the default. That also replaces
    // the built-in fallback, whose id is -1000.
    if (isDefault || defaultFontId_ < 0) defaultFontId_ = id;
}

static HFONT MakeFont(const std::wstring& face, int pixelSize, bool bold, bool underline, bool italic) {
    LOGFONTW lf{};
    // Negative means the height of the characters without internal leading; a positive value would
    // be the height of the whole cell.
    lf.lfHeight = -pixelSize;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = underline;
    lf.lfItalic = italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    // Copies one character less than the field holds; the zeroed structure supplies the
    // terminator.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

// Tries the id, then the default font, then adds a built-in one, so an unknown id still gets a
// font. The handle stays with the manager: callers must not delete it, and ApplyDPI ends its life.
HFONT CPaintManagerUI::GetFont(int id) {
    auto it = fonts_.find(id);
    if (it == fonts_.end()) it = fonts_.find(defaultFontId_);
    if (it == fonts_.end()) {
        AddFont(-1000, L"微软雅黑", 12, false, false, false, false);
        it = fonts_.find(-1000);
    }
    auto& f = it->second;
    if (!f.font) f.font = MakeFont(f.face, Scale(f.size), f.bold, f.underline, f.italic);
    return f.font;
}

HFONT CPaintManagerUI::GetFont(const std::wstring& face, int size, bool bold, bool underline, bool italic) {
    // Sizes are compared unscaled. That is enough because ApplyDPI empties the list, so all
    // entries belong to the current DPI.
    for (auto& f : adHocFonts_) {
        if (f.face == face && f.size == size && f.bold == bold && f.underline == underline && f.italic == italic)
            return f.font;
    }
    adHocFonts_.push_back({face, size, bold, underline, italic, MakeFont(face, Scale(size), bold, underline, italic),
                           dpi_});
    return adHocFonts_.back().font;
}

// ---- pictures ----

Gdiplus::Bitmap* CPaintManagerUI::GetImage(const std::wstring& file, int* pictureScale) {
    // Names are relative to the layout's folder if one is set, otherwise to the skin folder.
    std::wstring base = layoutFolder_.empty() ? GetSkinPath() : layoutFolder_;
    std::wstring resolved = core::ResolveSkinPath(base, file);
    int scale = core::NearestPictureScale(dpi_);
    // A variant drawn for the window's DPI is tried first, then the plain picture. Each variant is
    // cached under its own name, so a DPI change needs no flush. pictureScale tells the caller
    // which one it got, for converting skin pixels to picture pixels.
    Gdiplus::Bitmap* bitmap = scale == 100 ? nullptr : LoadImageFile(core::PictureNameAtScale(resolved, scale));
    if (!bitmap) {
        scale = 100;
        bitmap = LoadImageFile(resolved);
    }
    if (pictureScale) *pictureScale = scale;
    return bitmap;
}

// Reads and decodes one picture file once; a file that cannot be read is
// remembered as missing.
Gdiplus::Bitmap* CPaintManagerUI::LoadImageFile(const std::wstring& resolved) {
    // File names differing only in case share one entry.
    std::wstring key = Lower(resolved);
    auto it = images_.find(key);
    if (it != images_.end()) return it->second.get();
    std::string bytes;
    Gdiplus::Bitmap* bitmap = nullptr;
    std::wstring path = resolved;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (ReadSkinFile(path, bytes)) bitmap = DecodePicture(bytes);
    // Stores null as well, so a missing file costs one attempt and not one per paint. images_ owns
    // the bitmap; callers only borrow it.
    images_[key].reset(bitmap);
    return bitmap;
}

HBITMAP CPaintManagerUI::GetImageBitmap(const std::wstring& file) {
    Gdiplus::Bitmap* bitmap = GetImage(file);
    if (!bitmap) return nullptr;
    // Keyed by the bitmap's address, which stays valid because images_ keeps the bitmap.
    auto it = imageBitmaps_.find(bitmap);
    if (it != imageBitmaps_.end()) return it->second;
    const UINT w = bitmap->GetWidth(), h = bitmap->GetHeight();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = (LONG)w;
    // Negative height makes a top-down bitmap, so row 0 is the top row as in the GDI+ data.
    bi.bmiHeader.biHeight = -(LONG)h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib) {
        Gdiplus::BitmapData data{};
        Gdiplus::Rect all(0, 0, (INT)w, (INT)h);
        if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) == Gdiplus::Ok) {
            // Copied row by row because GDI+ may use a stride other than w * 4, while 32-bit DIB
            // rows have no padding. The premultiplied format is what AlphaBlend needs.
            for (UINT y = 0; y < h; ++y)
                memcpy(static_cast<BYTE*>(bits) + y * w * 4, static_cast<BYTE*>(data.Scan0) + y * data.Stride, w * 4);
            bitmap->UnlockBits(&data);
        } else {
            DeleteObject(dib);
            dib = nullptr;
        }
    }
    // A failed conversion is remembered as null and not tried again.
    imageBitmaps_[bitmap] = dib;
    return dib;
}

// ---- tray icon ----

// Broadcast by the taskbar when it is created again (Explorer restarted):
// the notification area is new and empty then.
UINT TaskbarCreatedMessage() {
    // Registered once; the system gives the same number to everyone who registers this name.
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void CPaintManagerUI::AddTrayIcon() {
    // Needs a window to receive the icon's messages, and adds the icon only once.
    if (!hwnd_ || trayAdded_) return;
    // An elevated program must let the taskbar's message through.
    ChangeWindowMessageFilterEx(hwnd_, TaskbarCreatedMessage(), MSGFLT_ALLOW, nullptr);
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd_;
    // Window and id together name the icon; RemoveTrayIcon must pass the same pair.
    nid.uID = 1;
    nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    nid.uCallbackMessage = WM_TRAY_NOTIFY;
    nid.hIcon = LoadIconW(GetInstance(), MAKEINTRESOURCEW(trayIcon_));
    if (!nid.hIcon) nid.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wcsncpy(nid.szTip, trayTip_.c_str(), ARRAYSIZE(nid.szTip) - 1);
    // Stays false if the shell refuses, so a later call can try again.
    trayAdded_ = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
}

void CPaintManagerUI::RemoveTrayIcon() {
    if (!trayAdded_) return;
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd_;
    nid.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &nid);
    trayAdded_ = false;
}

// ---- tooltips ----

void CPaintManagerUI::UpdateToolTip(CControlUI* hover) {
    // Mouse moves within one control end here, so its tip is not rebuilt each time.
    if (hover == toolTipControl_) return;
    toolTipControl_ = hover;
    if (!toolTip_) {
        // The tooltip window is created only when a control first has text to show.
        if (!hover || hover->GetToolTip().empty()) return;
        toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                   GetInstance(), nullptr);
        // Setting a maximum width also lets the tip break into several lines.
        SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd_;
    ti.uId = 1;
    // A single tool serves the whole window, so the old one is removed before another control's is
    // added. A control without text leaves none.
    SendMessageW(toolTip_, TTM_DELTOOLW, 0, (LPARAM)&ti);
    if (!hover || hover->GetToolTip().empty()) return;
    // Lets the tooltip watch the window's mouse messages itself, so none need to be relayed.
    ti.uFlags = TTF_SUBCLASS;
    ti.rect = hover->GetPos();
    ti.hinst = GetInstance();
    ti.lpszText = const_cast<wchar_t*>(hover->GetToolTip().c_str());
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, (LPARAM)&ti);
}

// ---- painting and input ----

bool CPaintManagerUI::BackBuffer(HDC windowDc, int width, int height) {
    // Kept between paints and rebuilt only when the client size changes. Returns false, with
    // nothing left allocated, if GDI cannot supply it.
    if (backDc_ && backSize_.cx == width && backSize_.cy == height) return true;
    ReleaseBackBuffer();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    backDc_ = CreateCompatibleDC(windowDc);
    backBitmap_ = backDc_ ? CreateDIBSection(windowDc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!backBitmap_) {
        ReleaseBackBuffer();
        return false;
    }
    backOld_ = SelectObject(backDc_, backBitmap_);
    backSize_ = SIZE{width, height};
    return true;
}

void CPaintManagerUI::ReleaseBackBuffer() {
    // A bitmap cannot be deleted while selected into a DC, so the original goes back first. Also
    // handles a half-built buffer.
    if (backDc_ && backOld_) SelectObject(backDc_, backOld_);
    if (backBitmap_) DeleteObject(backBitmap_);
    if (backDc_) DeleteDC(backDc_);
    backDc_ = nullptr, backBitmap_ = nullptr, backOld_ = nullptr, backSize_ = SIZE{};
}

void CPaintManagerUI::Paint() {
    // Done before BeginPaint, so that the whole window counts as invalid and the new layout is
    // painted in this pass.
    if (needUpdate_) {
        UpdateLayout();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even with nothing to draw: they validate the window, without
    // which WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    int w = client.right - client.left, h = client.bottom - client.top;
    if (w > 0 && h > 0 && root_ && BackBuffer(hdc, w, h)) {
        HDC mem = backDc_;
        const int saved = SaveDC(mem);
        RECT area = ps.rcPaint;
        HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
        ::FillRect(mem, &area, white);
        // Keeps drawing inside the invalid area. The render functions also read this clip to
        // choose cheaper ways to draw.
        IntersectClipRect(mem, area.left, area.top, area.right, area.bottom);
        root_->DoPaint(mem, area);
        RestoreDC(mem, saved);  // the clip and whatever the controls selected
        // Copies just the repainted area; the rest of the window already shows its pixels.
        BitBlt(hdc, area.left, area.top, area.right - area.left, area.bottom - area.top, mem, area.left, area.top,
               SRCCOPY);
    }
    EndPaint(hwnd_, &ps);
}

}  // namespace toolkit
