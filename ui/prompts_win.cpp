/*
 * Small dialogs that ask about closing and merging, give notice of a copy, show a hint and show
 * the program's version, followed by the functions that open some of them. The exit and merge
 * handlers put the answer in a field of the dialog before closing it, and the Run function reads
 * that field once RunModal has returned. Choices to be remembered go to Settings() for this run
 * and through WriteSetting for later ones.
 */
#include "prompts.h"

#include "app/app_settings.h"

using namespace toolkit;

void CMessageExitDlg::OnWindowInit() {
    Check(Settings().hideWhenClose == 1 ? L"optHide" : L"optExit", true);
}

void CMessageExitDlg::OnClick(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") {
        cancelled = true;
        Close(IDCANCEL);
    } else if (name == L"btnYes") {
        AppSettings& s = Settings();
        // Both choices are stored only on this branch, so leaving by btnClose changes no setting.
        if (IsChecked(L"checkNotRemind")) {
            s.remindWhenClose = 0;
            WriteSetting(L"General", L"RemindWhenClose", 0);
        }
        int hide = IsChecked(L"optHide") ? 1 : 0;
        if (hide != s.hideWhenClose) {
            s.hideWhenClose = hide;
            WriteSetting(L"General", L"HideWhenClose", hide);
        }
        cancelled = false;
        Close(IDOK);
    }
}

void CMessageCopyDlg::OnClick(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    // Both buttons do the same here: the notice has no answer to cancel, and NotRemind counts
    // either way.
    if (name != L"btnClose" && name != L"btnYes") return;
    if (IsChecked(L"NotRemind")) {
        Settings().remindWhenCopy = 0;
        WriteSetting(L"General", L"RemindWhenCopy", 0);
    }
    Close(IDOK);
}

void CMessageMerge::OnClick(TNotifyUI& msg) {
    if (msg.pSender->GetName() != L"btnClose") return;
    merge = IsChecked(L"optMerge");
    Close(IDOK);
}

void CCopyingHintDlg::OnClick(TNotifyUI& msg) {
    if (msg.pSender->GetName() == L"btnClose") Close(IDOK);
}

void CAboutDlg::OnWindowInit() {
    // The version the installer recorded; a program run where no installer
    // put one (a copied folder, a build), or where it recorded an empty one,
    // shows the version it was built as: the label is never empty.
    std::wstring installed = ReadInstalledVersion();
    // Text of blanks only becomes empty: the first erase gets npos and removes everything, then
    // npos + 1 wraps to 0 in the second. L" 2.1 " becomes L"2.1".
    installed.erase(0, installed.find_first_not_of(L" \t"));
    installed.erase(installed.find_last_not_of(L" \t") + 1);
    if (CControlUI* version = Find(L"LabelVersion"))
        version->SetText(installed.empty() ? KOVA_PROGRAM_VERSION : installed.c_str());
}

void CAboutDlg::OnClick(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"buttonSite") {
        if (openAddress_) openAddress_(msg.pSender->GetText());
    } else if (name == L"buttonNotices") {
        // The licences of the software that ships with the program, beside it.
        if (openAddress_) openAddress_(Environment().installFolder + L"\\THIRD-PARTY-NOTICES.txt");
    } else if (name == L"btnClose") {
        Close(IDOK);
    }
}

bool RunMergePrompt(HWND owner) {
    CMessageMerge prompt;
    prompt.RunModal(owner);
    return prompt.merge;
}

bool RunExitPrompt(HWND owner) {
    CMessageExitDlg prompt;
    prompt.RunModal(owner);
    return !prompt.cancelled;
}

void RunCopyNotice(HWND owner) { (new CMessageCopyDlg())->RunModal(owner); }

void ShowCopyingHint(HWND owner) {
    // An open hint is found by its window class, so no pointer is kept and a second call adds no
    // second hint.
    if (FindWindowW(CCopyingHintDlg::kClassName, nullptr)) return;
    auto* hint = new CCopyingHintDlg();
    if (hint->CreateFor(owner)) ::ShowWindow(hint->GetHWND(), SW_SHOWDEFAULT);
}

void CloseCopyingHint() {
    // Posted, not sent: this returns without waiting for the hint to close.
    if (HWND hint = FindWindowW(CCopyingHintDlg::kClassName, nullptr)) PostMessageW(hint, WM_CLOSE, 0, 0);
}
