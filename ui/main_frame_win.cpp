// CMainFrame: creation, teardown, notifications, click dispatch, window
// messages, page navigation and the progress animation.
#include "main_frame.h"

#include <shellapi.h>

#include "app/app_settings.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "navigation.h"
#include "plugins.h"
#include "run_plan.h"
#include "table_font.h"
#include "text_format.h"

using namespace toolkit;

namespace {

// The customer-service page of the maker's web site ("LineButton").
const wchar_t kServiceAddress[] = L"https://www.kovaocr.com/service";

// The two placeholders are the left and right edges of a 12-pixel slice of scroll.png, 21 pixels
// high.
const wchar_t kScrollThumb[] = L"file='../default/button/scroll.png' source='%d,0,%d,21' corner='2,2,2,2'";

// Thumb(12), for example, yields source='12,0,24,21'. Notify asks for 0, 12 and 24, the normal,
// hot and pushed pictures that lie side by side in the image.
std::wstring Thumb(int left) {
    wchar_t text[128];
    swprintf(text, 128, kScrollThumb, left, left + 12);
    return text;
}

}  // namespace

CMainFrame::CMainFrame() = default;

// Runs from OnFinalMessage, when the window is already gone. PostQuitMessage ends the thread's
// message loop, so the life of this object decides how long the program runs.
CMainFrame::~CMainFrame() {
    CMenuWnd::DestroyMenu(menuWindow_);
    menuWindow_ = nullptr;
    PostQuitMessage(0);
    // The runner, a member, waits for its worker when it goes.
}

const wchar_t* CMainFrame::GetWindowClassName() const { return L"KovaOCRWindowClass"; }

std::wstring CMainFrame::GetSkinFolder() { return CPaintManagerUI::GetSkinPath(); }

// The object was made with new in CreateMainWindow and frees itself here. The base class must be
// called first, and nothing may touch a member after the delete.
void CMainFrame::OnFinalMessage(HWND hwnd) {
    WindowImplBase::OnFinalMessage(hwnd);
    delete this;
}

LRESULT CMainFrame::OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    DragAcceptFiles(hwnd_, TRUE);
    // Drops from a program of another integrity level need the message let through.
    using FilterFn = BOOL(WINAPI*)(UINT, DWORD);
    // The function is looked up at run time, so a system without it merely skips this step instead
    // of failing to load the program.
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
        if (auto filter = reinterpret_cast<FilterFn>(
                reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter"))))
            filter(WM_DROPFILES, 1 /* MSGFLT_ADD */);
    }
    RegisterCaptureHotkey();
    if (Plugins().scanner.attachWindow) Plugins().scanner.attachWindow(hwnd_);
    // The runner needs the window handle and the reader factory before any run can start. Its
    // results come back as WM_OCR_RESULT in HandleCustomMessage.
    runner.resultWindow = hwnd_;
    runner.localReader = Plugins().localReader;
    return WindowImplBase::OnCreate(msg, wParam, lParam, handled);
}

// Each plug-in function is tested before its call because calling an empty std::function throws.
// Once an installer was started the window minimizes and closes, and the daily check is left out.
void CMainFrame::Init() {
    UpdateServicePlugin& update = Plugins().update;
    if (update.setOwner) update.setOwner(hwnd_);
    // Offered once per start; "No" keeps the program running.
    if (update.hasWaitingInstaller && update.hasWaitingInstaller() && update.askAndInstall &&
        update.askAndInstall(hwnd_)) {
        ::ShowWindow(hwnd_, SW_MINIMIZE);
        Close(1);
        return;
    }
    // A missing isChecking counts as "not checking", so the daily check still runs; it is skipped
    // only while a check is reported under way.
    if (!(update.isChecking && update.isChecking()) && update.dailyCheck) update.dailyCheck();
}

LRESULT CMainFrame::OnClose(UINT, WPARAM, LPARAM, BOOL& handled) {
    // The fade needs a live window, so it comes before the default handling. Leaving handled FALSE
    // lets that handling go on and destroy the window.
    FadeInOut(100, AW_HIDE | AW_BLEND);
    handled = FALSE;
    return 0;
}

LRESULT CMainFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
    // A run under way ends now: the program must not upload the rest of a
    // batch that nobody will see.
    runner.Cancel();
    ::KillTimer(hwnd_, kAnimationTimerId);
    // Zero stands for "no timer" and is what StartAnimation tests.
    animationTimer = 0;
    // The scanner and the hot key are let go here, while hwnd_ is still a valid window, rather
    // than in the destructor.
    if (Plugins().scanner.release) Plugins().scanner.release();
    UnregisterHotKey(hwnd_, kCaptureHotKeyId);
    handled = FALSE;
    return 0;
}

LRESULT CMainFrame::OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // Windows uses the low four bits of wParam internally, so they are masked off before
    // comparing: 0xF063 still counts as SC_CLOSE (0xF060).
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        // Alt+F4 and the system menu end the program whatever HideWhenClose
        // says. The posted close is all the default handling would do; the
        // window object must not be touched after it is gone.
        Close(1);
        handled = TRUE;
        return 0;
    }
    return WindowImplBase::OnSysCommand(msg, wParam, lParam, handled);
}

// Takes only the animation timer; other timer ids belong to the base class and must be passed on.
LRESULT CMainFrame::OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    if (wParam == kAnimationTimerId) {
        AnimationTick();
        handled = TRUE;
        return 0;
    }
    return WindowImplBase::OnTimer(msg, wParam, lParam, handled);
}

LRESULT CMainFrame::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    handled = TRUE;
    switch (msg) {
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_HOTKEY:
        if (wParam != kCaptureHotKeyId) break;
        OnHotkey();
        return 0;
    case WM_OCR_RESULT: {
        // The flag is copied before the handlers run, so the Begin and End calls stay paired even
        // if it changes in between. A wParam of zero means no result object came with the message,
        // and both calls are told so.
        const bool capture = captureRun_;
        if (capture) BeginCaptureResult(wParam == 0);
        LRESULT r = OnOcrResult(reinterpret_cast<const OcrResult*>(wParam), reinterpret_cast<const wchar_t*>(lParam));
        if (capture) EndCaptureResult(wParam == 0);
        return r;
    }
    case WM_SCREENCUT_SAVED:
        OnScreenCutSaved();
        return 0;
    case WM_MENU_COMMAND: {
        auto* command = reinterpret_cast<MenuCommand*>(wParam);
        if (!command) return 0;
        // The message hands over ownership of the command. The name is copied out before DeletePtr
        // frees it, and the menu action runs last, on the copy alone.
        std::wstring item = command->szName;
        CPaintManagerUI::DeletePtr(command);
        OnMenuCommand(item);
        return 0;
    }
    case WM_TRAY_NOTIFY:
        OnTrayNotify(lParam);
        return 0;
    default:
        break;
    }
    return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

LRESULT CMainFrame::OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) {
    // Keys reach the window itself only while no edit box has the focus: an
    // edit box takes its own Ctrl+V.
    if (wParam == 'V' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        PasteClipboardPictures(false);
        handled = TRUE;
        return 0;
    }
    return WindowImplBase::OnKeyDown(msg, wParam, lParam, handled);
}

// The scanner plug-in sees each message ahead of the window's own handlers. A message it consumes
// ends here with result 0 and reaches none of them.
LRESULT CMainFrame::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (Plugins().scanner.filterMessage) {
        MSG m{hwnd_, msg, wParam, lParam, 0, {}};
        if (Plugins().scanner.filterMessage(m)) {
            handled = true;
            return 0;
        }
    }
    return WindowImplBase::MessageHandler(msg, wParam, lParam, handled);
}

void CMainFrame::Notify(TNotifyUI& msg) {
    if (msg.sType == notify::kWindowInit) {
        // Every step of the lookup may give null when the skin lacks the control; the scroll bar
        // then simply keeps its default look.
        auto* text = static_cast<CRichEditUI*>(Find(L"ocrText") ? Find(L"ocrText")->GetInterface(L"RichEdit") : nullptr);
        if (CScrollBarUI* bar = text ? text->GetVerticalScrollBar() : nullptr) {
            bar->SetShowButton1(false);
            bar->SetShowButton2(false);
            bar->SetFixedWidth(12);
            bar->SetThumbNormalImage(Thumb(0));
            bar->SetThumbHotImage(Thumb(12));
            bar->SetThumbPushedImage(Thumb(24));
        }
    } else if (msg.sType == notify::kClick) {
        OnClick(msg);
    }
}

// Dispatches by control name, so the strings must match the skin exactly, odd spellings included.
// The intake buttons are tried first; a name that IntakeModeForButton knows never reaches the
// comparisons below.
void CMainFrame::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    const std::wstring& name = msg.pSender->GetName();
    if (RecognitionMode chosen = IntakeModeForButton(name); chosen != NoMode) {
        // Both slots are emptied so that an earlier card's pictures do not show up in the new job.
        if (chosen == IdCardOcr) {
            idCardFront.clear();
            idCardBack.clear();
            RefreshCardSlot(true);
            RefreshCardSlot(false);
        }
        // The mode has to be set before SetUpIntakePage, which arranges the page by it.
        mode = chosen;
        SetUpIntakePage();
        ShowPage(IntakePage);
    } else if (name == L"btnClose") {
        OnCloseButton();
    } else if (name == L"btnMax") {
        ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == L"btnMin") {
        ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == L"btnMenu") {
        // GetPos is relative to the window, while the menu wants screen coordinates. The point is
        // the button's lower left corner, so the menu opens beneath it.
        RECT rc = msg.pSender->GetPos();
        POINT at{rc.left, rc.bottom};
        ClientToScreen(hwnd_, &at);
        ShowMenu(L"main_menu.xml", &at);
    } else if (name == L"Screenshot-OCR") {
        mode = ScreenshotOcr;
        StartCapture();
    } else if (name == L"Licensen-OCR") {
        ShowPage(CardPage);
        mode = CardPageOcr;
    } else if (name == L"AppPage") {
        ShowPage(AppPage);
    } else if (name == L"Back") {
        Back();
    } else if (name == L"BackResultOK") {
        LeaveResultPages();
    } else if (name == L"titleLogo" || name == L"buttonAddPic") {
        OpenPictures();
    } else if (name == L"buttonAddFolder") {
        OpenPictureFolder();
    } else if (name == L"buttonOCR") {
        StartRecognition();
    } else if (name == L"cancleFiles") {
        EmptyPictureList();
    } else if (name == L"CopyText") {
        CopyResult();
    } else if (name == L"CopyAllText") {
        CopyAllTexts();
    } else if (name == L"openOCRFolder") {
        OpenOutputFolder();
    } else if (name == L"addIdcardFront" || name == L"addIdcardFrontI") {
        ChooseCardPicture(true);
    } else if (name == L"addIdcardBack" || name == L"addIdcardBackI") {
        ChooseCardPicture(false);
    } else if (name == L"LineButton") {
        OpenAddress(kServiceAddress);
    } else if (name == L"ScannerPage") {
        if (Plugins().scanner.scan) Plugins().scanner.scan(*this);
        else ShowNotInThisBuild(hwnd_);
    } else if (name == L"btnDiff") {
        ProofreadListItem(msg.pSender);
    } else if (name == L"DiffText") {
        ProofreadResult();
    }
}

// ---- controls and pages ----

CControlUI* CMainFrame::Find(const wchar_t* name) const { return pm_.FindControl(name); }

// Searches only the subtree of one page. This matters for names such as "Back", where a search of
// the whole window could find another page's control. Gives null when the tab or the page does not
// exist.
CControlUI* CMainFrame::FindOnPage(int page, const wchar_t* name) const {
    auto* tab = static_cast<CTabLayoutUI*>(Find(L"tabMain") ? Find(L"tabMain")->GetInterface(L"TabLayout") : nullptr);
    CControlUI* root = tab ? tab->GetItemAt(page) : nullptr;
    return root ? pm_.FindSubControlByName(root, name) : nullptr;
}

// Like SetVisible and SetEnabled, does nothing when the skin has no control of that name.
void CMainFrame::SetText(const wchar_t* name, const std::wstring& text) {
    if (CControlUI* c = Find(name)) c->SetText(text);
}

void CMainFrame::SetVisible(const wchar_t* name, bool visible) {
    if (CControlUI* c = Find(name)) c->SetVisible(visible);
}

void CMainFrame::SetEnabled(const wchar_t* name, bool enabled) {
    if (CControlUI* c = Find(name)) c->SetEnabled(enabled);
}

void CMainFrame::ShowAddButtons(bool shown) {
    SetVisible(L"buttonAddPic", shown);
    SetVisible(L"buttonAddFolder", shown);
}

// Gives -1 when the skin has no page tab, so callers must cope with a value that is no page.
int CMainFrame::CurrentPage() const {
    auto* tab = static_cast<CTabLayoutUI*>(Find(L"tabMain") ? Find(L"tabMain")->GetInterface(L"TabLayout") : nullptr);
    return tab ? tab->GetCurSel() : -1;
}

void CMainFrame::ShowPage(int page) {
    if (auto* tab = static_cast<CTabLayoutUI*>(Find(L"tabMain") ? Find(L"tabMain")->GetInterface(L"TabLayout") : nullptr))
        tab->SelectItem(page);
    // Showing the intake page is the sign that a picture will soon follow, so the local reader
    // gets its head start here.
    if (page == IntakePage) StartLocalReaderAhead();
}

void CMainFrame::StartLocalReaderAhead() {
    if (Settings().useHighQuality != 0 || !Plugins().localReader) return;
    // This reader is destroyed as soon as StartAhead returns; the runner holds the same factory
    // and does not share this object.
    if (std::unique_ptr<LocalReader> reader = Plugins().localReader()) reader->StartAhead();
}

void CMainFrame::StartCapture() {
    StartLocalReaderAhead();
    if (Plugins().capture.start) Plugins().capture.start(hwnd_);
    else ShowNotInThisBuild(hwnd_);
}

// Arranges the intake page for the current mode. Identity cards use the second inner page with two
// picture slots, so the add buttons go and the recognize button shows at once. Other modes use the
// first inner page, where that button starts out hidden.
void CMainFrame::SetUpIntakePage() {
    auto* inner = static_cast<CTabLayoutUI*>(Find(L"tabAddPic") ? Find(L"tabAddPic")->GetInterface(L"TabLayout") : nullptr);
    if (mode == IdCardOcr) {
        if (inner) inner->SelectItem(1);
        ShowAddButtons(false);
        SetVisible(L"buttonOCR", true);
        if (CControlUI* back = FindOnPage(IntakePage, L"Back")) back->SetVisible(true);
        return;
    }
    if (inner) inner->SelectItem(0);
    ShowAddButtons(true);
    SetVisible(L"buttonOCR", false);
    // An empty icon or title key clears the control, or else the look of the mode used before
    // would remain.
    IntakeLook look = IntakeLookFor(mode);
    if (CControlUI* logo = Find(L"titleLogo"))
        logo->SetBkImage(look.icon.empty() ? L"" : L"../default/images/" + std::wstring(look.icon));
    SetText(L"titleLicense", look.titleKey.empty() ? L"" : LookupText(std::wstring(look.titleKey).c_str()));
}

// Refuses to leave while a run is busy. Otherwise BackFrom decides from page and mode, and its two
// answers are independent: the page may change, the list may be emptied, or both.
void CMainFrame::Back() {
    if (IsBusy()) {
        ShowMessage(L"CannotBack", hwnd_, 64);
        return;
    }
    int page = CurrentPage();
    BackStep step = BackFrom(page, mode);
    if (step.page != kStayOnPage) ShowPage(step.page);
    if (step.emptyPictureList) EmptyPictureList();
}

// Drops the data first and refreshes last, so that RefreshIntakePage sees the emptied list. Card
// slots are emptied only in the identity card mode.
void CMainFrame::LeaveResultPages() {
    ForgetPictures();
    if (mode == IdCardOcr) EmptyCardSlots();
    int page = PageAfterResults(mode);
    if (page != kStayOnPage) ShowPage(page);
    RefreshIntakePage();
}

// LeaveResultPages may pick a page other than the intake page, or none, so the intake page is
// shown explicitly afterwards in either case.
void CMainFrame::StartNewList() {
    if (IsResultPage(CurrentPage())) LeaveResultPages();
    else ForgetPictures();
    ShowPage(IntakePage);
}

void CMainFrame::EmptyPictureList() {
    if (jobPaths.empty()) return;
    ForgetPictures();
    RefreshIntakePage();
}

// The paths and the PDF page data describe the same list and are dropped together, so that old
// page data cannot meet the paths of the next list.
void CMainFrame::ForgetPictures() {
    ForgetResults();
    jobPaths.clear();
    pdfPageOf_.clear();
    pdfPages_.reset();
}

void CMainFrame::ForgetResults() {
    // A row left behind would open the text of another run's picture.
    if (auto* list = static_cast<CListUI*>(Find(L"listFiles") ? Find(L"listFiles")->GetInterface(L"List") : nullptr))
        list->RemoveAll();
    fileTextMap.clear();
    unsavedTexts.clear();
    rowDocuments_.clear();
}

// Restores the identity card page to its starting state, with the same visible buttons as
// SetUpIntakePage, and also enables the recognize button again.
void CMainFrame::EmptyCardSlots() {
    idCardFront.clear();
    idCardBack.clear();
    RefreshCardSlot(true);
    RefreshCardSlot(false);
    ShowAddButtons(false);
    SetVisible(L"buttonOCR", true);
    SetEnabled(L"buttonOCR", true);
    if (CControlUI* back = FindOnPage(IntakePage, L"Back")) back->SetVisible(true);
}

void CMainFrame::StartAnimation() {
    SetVisible(L"scanAni", true);
    // A second call during a running animation neither restarts the frames nor sets another timer.
    // 50 milliseconds make about 20 frames a second.
    if (animationTimer == 0) {
        animationFrame = 0;
        animationTimer = ::SetTimer(hwnd_, kAnimationTimerId, 50, nullptr);
    }
}

void CMainFrame::AnimationTick() {
    // The frame advances before it is drawn, so the first tick after a start shows the successor
    // of frame 0.
    animationFrame = NextAnimationFrame(animationFrame);
    if (CControlUI* strip = Find(L"scanAni")) strip->SetBkImage(AnimationImage(animationFrame));
}

// May be called with no timer running, as KillTimer then just fails. Resetting animationTimer is
// what lets the next StartAnimation set a timer again.
void CMainFrame::StopAnimation() {
    SetVisible(L"scanAni", false);
    ::KillTimer(hwnd_, kAnimationTimerId);
    animationTimer = 0;
}

void CMainFrame::OpenAddress(const std::wstring& address) {
    ShellOpen& open = Plugins().shellOpen;
    // ShellExecuteW reports success with a value above 32. A result such as 31, no program
    // associated, leads to the second try, which hands the address to iexplore.exe as its
    // parameter.
    if (open(hwnd_, L"open", address.c_str(), nullptr, SW_SHOWMAXIMIZED) <= 32)
        open(hwnd_, L"open", L"iexplore.exe", address.c_str(), SW_SHOWMAXIMIZED);
}

namespace {

bool FontInstalled(const wchar_t* face) {
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // At most 31 characters are copied; the zeroed structure supplies the terminator.
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM seen) -> int {
            *reinterpret_cast<bool*>(seen) = true;
            // Returning 0 stops the enumeration, since one match is enough.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The first monospaced Chinese font the system has: NSimSun on Chinese
// Windows, the Noto monospaced CJK font elsewhere.
const wchar_t* TableFontFace() {
    // Chosen once and kept for the life of the process, so a font installed meanwhile is noticed
    // only after a restart.
    static const wchar_t* const face = [] {
        for (const wchar_t* f : {L"\u65B0\u5B8B\u4F53", L"NSimSun", L"Noto Sans Mono CJK SC"})
            if (FontInstalled(f)) return f;
        // With none of them installed the name is still returned, and Windows substitutes a font
        // of its own choice.
        return L"NSimSun";
    }();
    return face;
}

}  // namespace

// Tables drawn with box characters line up only in a monospaced font. The font is set on every
// call, for plain text too, because the box may still carry the table font from the text before.
void ShowTextWithTables(CPaintManagerUI& pm, CControlUI* box, const std::wstring& text) {
    if (!box) return;
    auto* edit = static_cast<CRichEditUI*>(box->GetInterface(L"RichEdit"));
    if (HWND native = edit ? edit->GetNativeWindow() : nullptr) {
        // The size of the result text in the skins (font 2).
        HFONT font = HasBoxDrawnTable(text) ? pm.GetFont(TableFontFace(), 14, false, false, false)
                                            : pm.GetFont(edit->GetFont());
        // FALSE asks for no redraw at this point, as the new text follows directly. Without a
        // native window only the text is set.
        SendMessageW(native, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    box->SetText(text);
}
