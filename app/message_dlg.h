// CMessageDlg: the skinned message dialog (layout dlg_message.xml). The caller
// creates it, runs it modally and deletes it after reading the result.
#pragma once
#include <string>

#include "message_dialog.h"
#include "toolkit/window_impl_base.h"

class CMessageDlg : public toolkit::WindowImplBase {
public:
    CMessageDlg(const MessageDialogTexts& texts, unsigned style) : texts_(texts), style_(style) {}

    // 7 until a button answers: "btnClose" 7, "btnYes" 6, "btnLeft" 12.
    int result() const { return result_; }
    bool formattedText = false;  // the text is formatted (HTML-like)

protected:
    const wchar_t* GetWindowClassName() const override { return L"KovaOCRDialogClass"; }
    UINT GetClassStyle() const override { return 2059; }  // h/v redraw, double clicks, save bits
    std::wstring GetSkinFolder() override;
    std::wstring GetSkinFile() override { return L"dlg_message.xml"; }
    void Notify(toolkit::TNotifyUI& msg) override;
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

private:
    void OnWindowInit();

    MessageDialogTexts texts_;
    unsigned style_;
    int result_ = kMessageClose;
};
