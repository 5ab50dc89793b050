/*
 * Creates, centres and runs a skinned popup modally, passes its init and click notifications to
 * hooks a derived dialog overrides, and on closing destroys the window, whose final message frees
 * an object built to delete itself.
 */
#include "small_dialog.h"

using namespace toolkit;

bool CSmallDialog::CreateFor(HWND owner) {
    const DWORD style = WS_VISIBLE | WS_POPUPWINDOW | WS_CAPTION | WS_DLGFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // A failed creation has already run the final message (and deleted a
    // self-deleting dialog): nothing of the object may be used then.
    if (!Create(owner, L"", style, 0, 0, 0, 0, 0)) return false;
    CenterWindow();
    return true;
}

void CSmallDialog::RunModal(HWND owner) {
    if (CreateFor(owner)) ShowModal();
}

bool CSmallDialog::IsChecked(const wchar_t* name) const {
    CControlUI* c = Find(name);
    // A missing control, or one without the Option interface, reads as unchecked.
    auto* option = static_cast<COptionUI*>(c ? c->GetInterface(L"Option") : nullptr);
    return option && option->IsSelected();
}

void CSmallDialog::Check(const wchar_t* name, bool on) {
    CControlUI* c = Find(name);
    if (auto* option = static_cast<COptionUI*>(c ? c->GetInterface(L"Option") : nullptr)) option->Selected(on, false);
}

LRESULT CSmallDialog::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
    handled = TRUE;
    DestroyWindow(hwnd_);
    return 0;
}

void CSmallDialog::OnFinalMessage(HWND hwnd) {
    // The base class goes first: after delete this no member may be touched.
    WindowImplBase::OnFinalMessage(hwnd);
    if (deleteSelf_) delete this;
}

void CSmallDialog::Notify(TNotifyUI& msg) {
    if (msg.sType == notify::kWindowInit) OnWindowInit();
    else if (msg.sType == notify::kClick) OnClick(msg);
}
