#include "diff_dlg.h"

#include "table_font.h"

#include "app/app_settings.h"
#include "app/file_tree.h"
#include "app/message_box.h"

using namespace toolkit;

namespace {

std::wstring& EngineFolderOverride() {
    static std::wstring folder;
    return folder;
}

const wchar_t* kThumbNormal = L"file='../default/button/scroll1.png' source='0,0,12,21' corner='2,2,2,2'";
const wchar_t* kThumbHot = L"file='../default/button/scroll1.png' source='12,0,24,21' corner='2,2,2,2'";
const wchar_t* kThumbPushed = L"file='../default/button/scroll1.png' source='24,0,36,21' corner='2,2,2,2'";

// The main window keeps the combined card pictures it shows here.
void DeleteIdCardPictures() {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return;
    RemoveFolderTree(std::wstring(temp) + L"kovaOCR\\IdCards");
}

// Loads the engine from the program folder and starts it. A full path, so
// that a library of the same name in the current folder is never picked up.
bool StartWebEngine() {
    std::wstring folder = EngineFolderOverride().empty() ? Environment().installFolder : EngineFolderOverride();
    HMODULE engine = LoadLibraryW((folder + L"\\node.dll").c_str());
    if (!engine) return false;
    using Initialize = int (*)(const void*);
    auto initialize = reinterpret_cast<Initialize>(reinterpret_cast<void*>(GetProcAddress(engine, "wkeInitializeEx")));
    return initialize && initialize(nullptr) != 0;
}

}  // namespace

CDiffDlg::CDiffDlg(std::wstring picture, std::wstring text)
    : CSmallDialog(L"dlg_diff.xml", false),
      queryString_(std::move(picture)),
      resultText_(std::move(text)),
      shownText_(resultText_) {}

CDiffDlg::~CDiffDlg() { DeleteIdCardPictures(); }

void CDiffDlg::SetEngineFolder(const std::wstring& folder) { EngineFolderOverride() = folder; }

bool CDiffDlg::CreateFor(HWND owner) {
    // Maximised by the window-ready step: a window created with the maximise
    // flag counts as maximised before it ever got the size, and the later
    // maximise would then be skipped.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE | WS_CLIPSIBLINGS |
                        WS_CLIPCHILDREN;
    if (!Create(owner, L"", style, 0, 0, 0, 0, 0)) return false;
    CenterWindow();
    return true;
}

void CDiffDlg::Init() {
    CenterWindow();
    webControl_ = static_cast<CWkeWebkitUI*>(Find(L"wke") ? Find(L"wke")->GetInterface(L"WkeWebkit") : nullptr);
    if (!StartWebEngine()) {
        ShowMessage(L"InitNodeDllFailed", GetWindow(hwnd_, GW_OWNER), 16);
        PostMessage(WM_CLOSE);
        return;
    }
    if (!webControl_) return;
    std::wstring page = Environment().installFolder + L"\\image.html";
    for (wchar_t& c : page)
        if (c == L'\\') c = L'/';
    // The path goes after "?" as it stands: the page takes it from there.
    webControl_->Navigate(L"file:///" + page + L"?" + queryString_);
}

void CDiffDlg::OnWindowInit() {
    CControlUI* box = Find(L"ocrText");
    auto* edit = static_cast<CRichEditUI*>(box ? box->GetInterface(L"RichEdit") : nullptr);
    if (CScrollBarUI* bar = edit ? edit->GetVerticalScrollBar() : nullptr) {
        bar->SetShowButton1(false);
        bar->SetShowButton2(false);
        bar->SetFixedWidth(12);
        bar->SetThumbNormalImage(kThumbNormal);
        bar->SetThumbHotImage(kThumbHot);
        bar->SetThumbPushedImage(kThumbPushed);
    }
    if (box) {
        ShowTextWithTables(pm_, box, resultText_);
        shownText_ = box->GetText();
    }
    ::ShowWindow(hwnd_, SW_MAXIMIZE);
}

void CDiffDlg::OnClick(TNotifyUI& msg) {
    const std::wstring& name = msg.pSender->GetName();
    if (name == L"btnClose") {
        CloseAsking(IDOK);
    } else if (name == L"btnMax") {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"btnRestore") {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (name == L"ZoomIn") {
        ApplyZoom(-0.1);
    } else if (name == L"ZoomOut") {
        ApplyZoom(0.1);
    } else if (name == L"Rotate") {
        if (webControl_) webControl_->ExecuteJS(L"butt()");
    } else if (name == L"Undo") {
        Undo();
    }
}

// Ctrl+wheel over the picture zooms like the buttons, wheel up enlarging;
// the wheel stops at the smallest step instead of making the picture vanish.
void CDiffDlg::Notify(TNotifyUI& msg) {
    if (msg.sType == notify::kZoomWheel && msg.pSender && msg.pSender == webControl_) {
        const bool larger = short(msg.wParam) > 0;
        if (larger || zoomFactor_ > 0.15f) ApplyZoom(larger ? 0.1 : -0.1);
        return;
    }
    CSmallDialog::Notify(msg);
}

void CDiffDlg::CloseAsking(UINT result) {
    CControlUI* box = Find(L"ocrText");
    if (box && box->GetText() != shownText_) {
        switch (ShowMessage(L"SaveOCRText", hwnd_, MB_YESNOCANCEL | 32)) {
        case IDYES: resultText_ = box->GetText(); break;
        case IDNO: break;
        default: return;  // stay and go on editing
        }
    }
    Close(result);
}

LRESULT CDiffDlg::ResponseDefaultKeyEvent(WPARAM key) {
    if (key != VK_ESCAPE) return FALSE;
    CloseAsking(IDCANCEL);
    return TRUE;
}

// Alt+F4, the system menu and the taskbar close through SC_CLOSE.
LRESULT CDiffDlg::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    if ((wParam & 0xFFF0) != SC_CLOSE) return CSmallDialog::OnSysCommand(msg, wParam, lParam, handled);
    handled = TRUE;
    CloseAsking(IDCANCEL);
    return 0;
}

// No bound: "ZoomIn" may take the factor to zero or below, when the page
// shows nothing.
void CDiffDlg::ApplyZoom(double step) {
    zoomFactor_ = float(double(zoomFactor_) + step);
    if (!webControl_) return;
    wkeSetZoomFactor(webControl_->GetWebView(), zoomFactor_);
    webControl_->Invalidate();
}

void CDiffDlg::Undo() {
    CControlUI* box = Find(L"ocrText");
    if (!box || box->GetText() == shownText_) return;
    if (ShowMessage(L"UndoOCRText", hwnd_, 4) == IDYES) box->SetText(resultText_);
}

std::wstring RunProofreadDialog(HWND owner, const std::wstring& picture, const std::wstring& text) {
    auto* dialog = new CDiffDlg(picture, text);
    if (dialog->CreateFor(owner)) dialog->ShowModal();
    std::wstring result = dialog->resultText();
    delete dialog;
    return result;
}
