// CSelectDSMDlg: lets the user choose one of the scanners (data sources) the
// system's manager lists. The caller reads confirmed()/choice() afterwards
// and deletes the dialog.
#pragma once
#include <vector>

#include "small_dialog.h"
#include "twain_types.h"

class CSelectDSMDlg : public CSmallDialog {
public:
    explicit CSelectDSMDlg(std::vector<twain::TW_IDENTITY> sources)
        : CSmallDialog(L"dlg_selectDSM.xml", false), sources_(std::move(sources)) {}

    bool confirmed() const { return confirmed_; }
    const twain::TW_IDENTITY& choice() const { return choice_; }

protected:
    void OnWindowInit() override;
    void OnClick(toolkit::TNotifyUI& msg) override;

private:
    std::vector<twain::TW_IDENTITY> sources_;
    twain::TW_IDENTITY choice_ = {};
    bool confirmed_ = false;
};
