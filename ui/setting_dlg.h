// CSettingDlg: the options of config.ini that have a control. Clicks take
// effect at once; the output folder, the hotkey and the shrink switch are
// applied by the close button, which keeps the dialog open when the folder
// does not exist or another program holds the hotkey. It deletes itself.
#pragma once
#include "small_dialog.h"

class CSettingDlg : public CSmallDialog {
public:
    // mainWindow: the window the capture hotkey is registered for.
    explicit CSettingDlg(HWND mainWindow) : CSmallDialog(L"dlg_setting.xml", true), mainWindow_(mainWindow) {}

protected:
    void Notify(toolkit::TNotifyUI& msg) override;
    void OnWindowInit() override;
    void OnClick(toolkit::TNotifyUI& msg) override;

private:
    void ApplyAndClose();
    HWND mainWindow_;
};
