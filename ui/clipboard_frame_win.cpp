// The main window and the clipboard: the text of a recognised capture put on
// it, and pictures pasted from it.
#include "app/app_settings.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "clipboard_access.h"
#include "main_frame.h"
#include "navigation.h"
#include "tray_notice.h"

using namespace toolkit;

void CMainFrame::BeginCaptureResult(bool failed) {
    // The run's text is told apart from the one before by emptying it here;
    // a run without text gets the earlier one back at the end.
    resultBeforeCapture_ = lastResultText;
    lastResultText.clear();
    // Shown before the run's own message about the failure, which waits.
    if (failed && Settings().copyOnCapture == 1) ShowTrayNotice(LookupText(L"CaptureFailed"));
}

void CMainFrame::EndCaptureResult(bool failed) {
    if (IsBusy()) return;  // more results to come
    captureRun_ = false;
    std::wstring text = lastResultText;
    if (text.empty()) lastResultText = resultBeforeCapture_;
    resultBeforeCapture_.clear();
    // A failure's notice is out already.
    if (Settings().copyOnCapture != 1 || failed) return;
    if (text.empty()) ShowTrayNotice(LookupText(L"CaptureNoText"));
    else if (PutClipboardText(hwnd_, text)) ShowTrayNotice(LookupText(L"CaptureCopied"));
    else ShowTrayNotice(LookupText(L"CaptureNotCopied"));
}

std::wstring CMainFrame::PastedPicturesFolder() { return Environment().userDataFolder + L"\\Pasted"; }

void CMainFrame::PasteClipboardPictures(bool recognise) {
    if (IsBusy()) {
        MessageBeep(MB_OK);
        return;
    }
    int page = CurrentPage();
    // Ctrl+V brings pictures where a drop would; the tray command anywhere.
    if (!recognise && ((page != HomePage && page != IntakePage) || mode == IdCardOcr)) {
        MessageBeep(MB_OK);
        return;
    }
    std::vector<std::wstring> paths;
    const std::wstring folder = PastedPicturesFolder();
    switch (TakeClipboardPictures(hwnd_, folder, jobPaths, paths)) {
    case ClipboardPictures::Busy:
        ShowMessage(L"PasteClipboardBusy", hwnd_, 64);
        return;
    case ClipboardPictures::SaveFailed:
        ShowMessageFormatted(L"PasteSaveFailed", folder.c_str(), hwnd_, 16);
        return;
    case ClipboardPictures::Nothing:
        ShowMessage(L"PasteNoPicture", hwnd_, 64);
        return;
    case ClipboardPictures::Files:
    case ClipboardPictures::Saved:
        break;
    }
    if (recognise) {
        ::ShowWindow(hwnd_, SW_SHOW);
        if (IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_RESTORE);
        if (IsResultPage(page)) LeaveResultPages();
        ForgetPictures();
    }
    const size_t before = jobPaths.size();
    AddPictures(paths);
    if (jobPaths.size() == before) {
        // Copied files, none of them a picture (or a folder of pictures).
        if (recognise || page == HomePage) RefreshIntakePage();
        ShowMessage(L"PasteNoPicture", hwnd_, 64);
        return;
    }
    if (recognise || page == HomePage) {
        mode = PicOcr;
        SetUpIntakePage();
        ShowPage(IntakePage);
    }
    RefreshIntakePage();
    if (recognise)
        if (CControlUI* start = Find(L"buttonOCR")) pm_.SendNotify(start, notify::kClick);
}
