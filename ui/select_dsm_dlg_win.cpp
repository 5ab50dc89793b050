/*
 * Fills the list with one row per scanner and, on btnYes, copies the chosen entry into choice_ and
 * sets confirmed_. Rows are added in the order of sources_, so a row number is also an index into
 * it; sorting or filtering the rows alone would pick the wrong scanner.
 */
#include "select_dsm_dlg.h"

#include "app/message_box.h"
#include "response_parser.h"

using namespace toolkit;

namespace {

CListUI* SourceList(const CSmallDialog& dialog) {
    CControlUI* c = dialog.Find(L"DSMList");
    return static_cast<CListUI*>(c ? c->GetInterface(L"List") : nullptr);
}

}  // namespace

void CSelectDSMDlg::OnWindowInit() {
    CListUI* list = SourceList(*this);
    if (!list) return;
    const int rowHeight = 34;   // skin pixels: the list scales it to the window's DPI
    for (const twain::TW_IDENTITY& source : sources_) {
        char name[35] = {};
        // The array is one byte longer than the copy and starts zeroed, so a name filling all 34
        // bytes still ends in a null.
        memcpy(name, source.ProductName.text, 34);
        auto* row = new CListLabelElementUI();
        row->SetText(WidenAnsi(name));
        row->SetFixedHeight(rowHeight);
        list->Add(row);
    }
    if (!sources_.empty()) list->SelectItem(0, false);
}

void CSelectDSMDlg::OnClick(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnYes") {
        CListUI* list = SourceList(*this);
        int row = list ? list->GetCurSel() : -1;
        // No list and no selected row both give -1; the dialog then stays open.
        if (row < 0) {
            ShowMessage(L"SelectDSM", hwnd_, MB_ICONINFORMATION);
            return;
        }
        if (size_t(row) < sources_.size()) {
            choice_ = sources_[size_t(row)];
            confirmed_ = true;
        }
        Close(IDOK);
    } else if (name == L"btnClose") {
        Close(IDCANCEL);
    }
}
