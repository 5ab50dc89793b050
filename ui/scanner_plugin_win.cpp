// Scanner acquisition as the main window uses it: the TWAIN session lives
// with the main window, its scan command fills the picture list, and the
// pages go to recognition once the scanner's window is closed.
#include "app/app_settings.h"
#include "app/message_box.h"
#include "main_frame.h"
#include "navigation.h"
#include "plugins.h"
#include "prompts.h"
#include "select_dsm_dlg.h"
#include "twain_session.h"

namespace {

class MainWindowScanner : public CMyTwain {
public:
    CMainFrame* frame = nullptr;

    void Scan(CMainFrame& f) {
        frame = &f;
        HWND owner = f.GetHWND();
        if (!DsmLoaded()) {
            ShowMessage(L"ScannerIsInvalid", owner, MB_ICONINFORMATION);
            return;
        }
        // The scanner's window is still open: its pages are on their way.
        if (sourceEnabled()) return;
        f.mode = ScannerOcr;
        EmptyScanFolder();
        if (ownDsm()) {
            if (PickSourceWithDsmDialog() && sourceSelected()) Acquire(1);
            return;
        }
        std::vector<twain::TW_IDENTITY> sources;
        if (!EnumerateSources(sources)) {
            ShowMessage(L"NotFoundDSM", owner, MB_ICONINFORMATION);
            return;
        }
        CSelectDSMDlg chooser(sources);
        chooser.RunModal(owner);
        if (!chooser.confirmed()) return;
        twain::TW_IDENTITY choice = chooser.choice();
        if (!OpenDataSource(&choice) || !sourceSelected()) return;
        ShowCopyingHint(owner);
        if (!Acquire(-1)) CloseCopyingHint();
    }

protected:
    void OnAcquireFinished() override {
        CloseCopyingHint();
        if (storedPages.empty() || !frame) return;
        frame->StartNewList();
        for (const std::wstring& page : storedPages) frame->AddImage(page);
        frame->RefreshIntakePage();
        frame->StartRecognition();
    }
};

}  // namespace

// systemDsmPaths: where the system's manager is looked for, full paths
// only; tests put their stand-in there.
void PlugInScanner(std::vector<std::wstring> systemDsmPaths) {
    static MainWindowScanner scanner;
    ScannerPlugin& plugin = Plugins().scanner;
    if (plugin.scan) return;  // already plugged in (or replaced by a test)
    scanner.systemDsmPaths = std::move(systemDsmPaths);
    plugin.attachWindow = [](HWND window) { scanner.LoadDsm(window, Environment().installFolder); };
    plugin.release = [] {
        scanner.UnloadDsm();
        scanner.EmptyScanFolder();
    };
    plugin.filterMessage = [](const MSG& message) {
        if (scanner.sourceSelected()) scanner.ProcessEvent(message);
        return false;  // the window handles every message as usual
    };
    plugin.scan = [](CMainFrame& frame) { scanner.Scan(frame); };
}

void PlugInScanner() { PlugInScanner(CTwain::SystemDsmCandidates()); }
