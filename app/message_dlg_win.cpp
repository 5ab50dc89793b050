/*
 * Fills a skinned dialog with its texts, runs it modally and hands back the number of the button
 * that ended it. RunMessageDialog creates the window, the toolkit's window-init notification
 * reaches Notify, and OnWindowInit then places texts, logo and button labels. A later click stores
 * its answer in result_ before closing, so RunMessageDialog can read it once ShowModal returns.
 */
#include "message_dlg.h"

#include <memory>

#include "toolkit/toolkit.h"

using namespace toolkit;

namespace {

// The bottom "btnClose", beside "btnYes"; the caption area has one too.
CControlUI* BottomCloseButton(CPaintManagerUI& pm) {
    // The search starts at the parent of "btnYes", because a dialog-wide one could return the
    // caption's button; that wider search is only the fallback.
    CControlUI* yes = pm.FindControl(L"btnYes");
    if (yes && yes->GetParent())
        if (CControlUI* close = pm.FindSubControlByName(yes->GetParent(), L"btnClose")) return close;
    return pm.FindControl(L"btnClose");
}

void SetText(CPaintManagerUI& pm, const wchar_t* name, const std::wstring& text) {
    if (CControlUI* c = pm.FindControl(name)) c->SetText(text);
}

void SetVisible(CPaintManagerUI& pm, const wchar_t* name, bool visible) {
    if (CControlUI* c = pm.FindControl(name)) c->SetVisible(visible);
}

}  // namespace

std::wstring CMessageDlg::GetSkinFolder() { return CPaintManagerUI::GetInstancePath() + L"skin\\"; }

void CMessageDlg::OnWindowInit() {
    CPaintManagerUI& pm = PaintManager();
    SetText(pm, L"caption", texts_.caption);
    SetText(pm, L"context", texts_.text);

    // The bits are tested in the order 64, 16, 32: style 48 (16 + 32) shows "errorLogo", and a
    // style with none of them shows "infoLogo".
    const wchar_t* logo = style_ & 64 ? L"infoLogo" : style_ & 16 ? L"errorLogo" : style_ & 32 ? L"warnLogo" : L"infoLogo";
    SetVisible(pm, logo, true);

    CControlUI* yes = pm.FindControl(L"btnYes");
    CControlUI* close = BottomCloseButton(pm);
    if (!(style_ & 4)) {
        // One button, labelled like "btnYes", answering 7.
        if (yes) {
            yes->SetVisible(false);
            if (close) close->SetText(yes->GetText());
        }
    }
    if (!texts_.yesText.empty() && yes) yes->SetText(texts_.yesText);
    // Comes after the one-button case, so a given closeText replaces the label copied from
    // "btnYes".
    if (!texts_.closeText.empty() && close) close->SetText(texts_.closeText);
    if (!texts_.leftText.empty()) {
        SetText(pm, L"btnLeft", texts_.leftText);
        SetVisible(pm, L"btnLeft", true);
    }
}

void CMessageDlg::Notify(TNotifyUI& msg) {
    if (msg.sType == notify::kWindowInit) {
        OnWindowInit();
        return;
    }
    if (msg.sType != notify::kClick || !msg.pSender) return;
    const std::wstring& name = msg.pSender->GetName();
    // Only the name is compared, so the caption's "btnClose" gives the same answer as the bottom
    // one.
    if (name == L"btnClose") result_ = kMessageClose;
    else if (name == L"btnYes") result_ = kMessageYes;
    else if (name == L"btnLeft") result_ = kMessageLeft;
    else return;
    Close(result_);
}

// result_ is not touched here: a close that no button caused still answers with the initial
// kMessageClose.
LRESULT CMessageDlg::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
    DestroyWindow(GetHWND());
    handled = TRUE;
    return 0;
}

int RunMessageDialog(HWND owner, const MessageDialogTexts& texts, unsigned style) {
    auto dialog = std::make_unique<CMessageDlg>(texts, style);
    // Shown by the modal loop once the layout has sized and centred it.
    const DWORD dialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION | WS_DLGFRAME |
                              WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (!dialog->Create(owner, L"", dialogStyle, 0, 0, 0, 0, 0)) {
        // No skin to build the dialog from: ask with the plain form instead.
        return RunPlainMessageDialog(owner, texts, style);
    }
    dialog->CenterWindow();
    dialog->ShowModal();
    return dialog->result();
}
