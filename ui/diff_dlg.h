// CDiffDlg: the proof-read dialog. The picture, shown by the web view from
// the page "image.html" of the program folder, sits beside its recognised
// text for correction. Closing it as a user does (the close button, Esc,
// Alt+F4 or the system menu) with an edited text asks whether to keep the
// edit: Yes hands the edited text back, No the text as it was passed in,
// Cancel keeps the dialog open. A close request from the program itself
// leaves the text as it was passed in.
#pragma once
#include <string>

#include "small_dialog.h"
#include "toolkit/webkit.h"

class CDiffDlg : public CSmallDialog {
public:
    // picture: full path of the picture, given to the page as it stands.
    CDiffDlg(std::wstring picture, std::wstring text);
    ~CDiffDlg() override;

    // Creates the window owned by owner: sizable, centred; it maximises
    // itself once its content is ready.
    bool CreateFor(HWND owner);

    const std::wstring& queryString() const { return queryString_; }
    const std::wstring& resultText() const { return resultText_; }
    toolkit::CWkeWebkitUI* webControl() const { return webControl_; }
    float zoomFactor() const { return zoomFactor_; }

    // Where the engine library is loaded from; the program folder unless a
    // caller (a test) says otherwise.
    static void SetEngineFolder(const std::wstring& folder);

protected:
    void Init() override;
    void OnWindowInit() override;
    void OnClick(toolkit::TNotifyUI& msg) override;
    void Notify(toolkit::TNotifyUI& msg) override;
    LRESULT ResponseDefaultKeyEvent(WPARAM key) override;
    LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

private:
    // Closes the dialog unless the user, asked about an edited text, wants
    // to stay; takes the edited text when the answer is Yes.
    void CloseAsking(UINT result);
    void ApplyZoom(double step);
    void Undo();

    std::wstring queryString_;
    std::wstring resultText_;
    // resultText_ as the text box holds it (its line ends are CR LF), so that
    // an untouched text never counts as an edit.
    std::wstring shownText_;
    toolkit::CWkeWebkitUI* webControl_ = nullptr;
    float zoomFactor_ = 1.0f;
};

// Shows the dialog modally for owner and returns the text it hands back.
std::wstring RunProofreadDialog(HWND owner, const std::wstring& picture, const std::wstring& text);
