// The pattern every small dialog of the program follows: a skin window of
// class "KovaOCRDialogClass", owned by the caller, centred and run modally;
// closing destroys it at once. Dialogs whose result the caller reads are
// deleted by the caller, the others delete themselves.
#pragma once
#include <string>

#include "toolkit/toolkit.h"

class CSmallDialog : public toolkit::WindowImplBase {
public:
    CSmallDialog(std::wstring skinFile, bool deleteSelf, const wchar_t* className = L"KovaOCRDialogClass")
        : skinFile_(std::move(skinFile)), className_(className), deleteSelf_(deleteSelf) {}

    // Creates the window owned by owner (popup, visible, caption, dialog
    // frame, clipping), centres it; false when it could not be created.
    bool CreateFor(HWND owner);
    // CreateFor, then the modal loop. The object may be gone afterwards when
    // it deletes itself.
    void RunModal(HWND owner);

    toolkit::CControlUI* Find(const wchar_t* name) const { return pm_.FindControl(name); }
    bool IsChecked(const wchar_t* name) const;
    void Check(const wchar_t* name, bool on);

protected:
    const wchar_t* GetWindowClassName() const override { return className_; }
    UINT GetClassStyle() const override { return CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_SAVEBITS; }
    std::wstring GetSkinFolder() override { return toolkit::CPaintManagerUI::GetSkinPath(); }
    std::wstring GetSkinFile() override { return skinFile_; }
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void OnFinalMessage(HWND hwnd) override;
    void Notify(toolkit::TNotifyUI& msg) override;
    virtual void OnWindowInit() {}
    void OnClick(toolkit::TNotifyUI& msg) override {}

private:
    std::wstring skinFile_;
    const wchar_t* className_;
    bool deleteSelf_;
};
