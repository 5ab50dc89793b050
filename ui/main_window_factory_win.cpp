// The main window as kovaOCR.exe creates it (see app/main_window.h).
#include "app/app_settings.h"
#include "app/main_window.h"
#include "cloud_settings.h"
#include "diff_dlg.h"
#include "main_frame.h"
#include "plugins.h"
#include "screen_cutting.h"

void PlugInUpdateService();  // update_plugin_win.cpp
void PlugInScanner();        // scanner_plugin_win.cpp

using namespace toolkit;

namespace {

// The start-up hands the skin to the toolkit; a start-up that has not done
// so yet gets it here, from the same resource and folder.
void EnsureSkinConfigured(HINSTANCE instance) {
    if (CPaintManagerUI::IsResourceZipSet()) return;
    CPaintManagerUI::SetInstance(instance);
    CPaintManagerUI::SetSkinExt(L".skin");
    CPaintManagerUI::SetSkinPath(Environment().installFolder + L"\\skin\\");
    HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(201), L"DATA");
    HGLOBAL data = info ? LoadResource(instance, info) : nullptr;
    if (const void* zip = data ? LockResource(data) : nullptr)
        CPaintManagerUI::SetResourceZip(zip, SizeofResource(instance, info));
}

// The capture overlay of the main window; it lives until the program ends,
// when it takes its pictures with it.
void PlugInScreenCapture() {
    static CScreenCutting cutter;
    ScreenCapturePlugin& capture = Plugins().capture;
    if (capture.start) return;  // already plugged in (or replaced by a test)
    capture.start = [](HWND owner) { cutter.StartCapture(owner); };
    capture.isOpen = [] { return cutter.IsOpen(); };
    capture.savedPath = [] { return cutter.savedPath(); };
}

// The proof-read dialog for results and list rows.
void PlugInProofread() {
    if (Plugins().proofread) return;  // already plugged in (or replaced by a test)
    Plugins().proofread = RunProofreadDialog;
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance) {
    EnsureSkinConfigured(instance);
    LoadCloudSettings();
    PlugInScreenCapture();
    PlugInUpdateService();
    PlugInScanner();
    PlugInProofread();
    auto* frame = new CMainFrame();
    // A window that fails to build has deleted its object already.
    return frame->Create(nullptr, kMainWindowTitle, WS_POPUPWINDOW, 0, 0, 0, 0, 0);
}
