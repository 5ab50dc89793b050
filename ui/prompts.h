// The main window's prompts and notices: the close prompt, the copy notice,
// the merge prompt, the acquisition hint and the about dialog.
#pragma once
#include <functional>
#include <string>

#include "small_dialog.h"

// Asks what the close button does; caller-deleted, "cancelled" until confirmed.
class CMessageExitDlg : public CSmallDialog {
public:
    CMessageExitDlg() : CSmallDialog(L"dlg_message_exit.xml", false) {}
    bool cancelled = true;
protected:
    void OnWindowInit() override;
    void OnClick(toolkit::TNotifyUI& msg) override;
};

// "Copied" notice with its "do not remind" box; deletes itself.
class CMessageCopyDlg : public CSmallDialog {
public:
    CMessageCopyDlg() : CSmallDialog(L"dlg_message_copy.xml", true) {}
protected:
    void OnClick(toolkit::TNotifyUI& msg) override;
};

// One file per picture or everything merged; caller-deleted.
class CMessageMerge : public CSmallDialog {
public:
    CMessageMerge() : CSmallDialog(L"dlg_message_merge.xml", false) {}
    bool merge = false;
protected:
    void OnClick(toolkit::TNotifyUI& msg) override;
};

// "Copying pictures from the device" while a scanner hands pages over;
// shown without a modal loop, found again by its own window class.
class CCopyingHintDlg : public CSmallDialog {
public:
    static constexpr const wchar_t* kClassName = L"KovaOCRCopyDialogClass";
    CCopyingHintDlg() : CSmallDialog(L"dlg_copyingimage.xml", true, kClassName) {}
protected:
    void OnClick(toolkit::TNotifyUI& msg) override;
};

class CAboutDlg : public CSmallDialog {
public:
    explicit CAboutDlg(std::function<void(const std::wstring&)> openAddress)
        : CSmallDialog(L"dlg_about.xml", true), openAddress_(std::move(openAddress)) {}
protected:
    void OnWindowInit() override;
    void OnClick(toolkit::TNotifyUI& msg) override;
private:
    std::function<void(const std::wstring&)> openAddress_;
};

// Runs the merge prompt; true when the user chose to merge.
bool RunMergePrompt(HWND owner);
// Runs the close prompt; true when the user confirmed it.
bool RunExitPrompt(HWND owner);
void RunCopyNotice(HWND owner);
// Shows the acquisition hint unless one is open; CloseCopyingHint closes it.
void ShowCopyingHint(HWND owner);
void CloseCopyingHint();
