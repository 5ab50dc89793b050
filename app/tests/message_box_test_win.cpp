// ShowMessage and ShowMessageFormatted: texts from the table, the sink, and
// the dialog driven from a second thread like a user would.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "compound_file_writer.h"
#include "dialog_driver.h"
#include "message_box.h"
#include "message_dialog.h"
#include "test_support.h"
#include "text_table.h"
#include "text_table_source.h"

using namespace testing_support;
using namespace dialog_driver;

namespace {

// Without a skin to load (this test program's folder has none) the plain form answers.
const wchar_t kDialogClass[] = L"KovaOCRPlainDialogClass";

class MessageBoxTest : public ::testing::Test {
protected:
    // Builds a small text table in the test's own folder: records become streams, the streams
    // become one compound file, and that file is made the current table. It holds no button
    // labels, so the labels the tests expect do not come from it.
    void SetUp() override {
        texttable::Records text{{"DefaultError", "unused"}};
        texttable::Records message{{"Title", "\xE6\x8F\x90\xE7\xA4\xBA"},  // 提示
                                   {"Info", "Saved."},
                                   {"Ask", "Replace the file?"},
                                   {"Format", "Bad data: %s (100%%) %s %d"}};
        std::string textStream, messageStream, error;
        ASSERT_TRUE(texttable::BuildStream(text, KOVA_TEXT_TABLE_MASK, textStream, error));
        ASSERT_TRUE(texttable::BuildStream(message, KOVA_TEXT_TABLE_MASK, messageStream, error));
        std::string file = texttable::BuildCompoundFile({{"Text", textStream}, {"Message", messageStream}}, error);
        ASSERT_TRUE(WriteFileBytes(profile.path(L"cn.dat"), file));
        SetTextTableFile(profile.path(L"cn.dat"));
    }
    // The sink may hold references to local variables of the test that set it, so it must be gone
    // before another test shows a message.
    void TearDown() override {
        SetMessageSink(nullptr);
        SetTextTableFile(L"");
    }
    TestProfile profile{L"message-box"};
};

// Filled by the second thread and read by the test only after that thread is joined, so it needs
// no lock.
struct Seen {
    std::wstring caption, text;
    std::vector<std::wstring> buttons;
    bool ended = false;  // the press ended the dialog
};

// Shows a message on this thread while a second thread waits for the dialog,
// records what it shows, and presses the button with the given id (0: closes
// the window instead).
int ShowAndPress(const wchar_t* key, unsigned style, int buttonId, Seen& seen, const wchar_t* defaultText = nullptr) {
    // Started before ShowMessage, because that call does not return until the dialog has ended. If
    // no dialog turns up within 10 seconds, the thread leaves seen untouched and ended stays
    // false.
    std::thread user([&] {
        HWND dialog = WaitForWindow(kDialogClass, nullptr, 10000);
        if (!dialog) return;
        // The window can be found before it is shown, and child windows of a hidden dialog do not
        // count as visible, so reading too early would miss the buttons.
        WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; });
        seen.caption = WindowText(dialog);
        seen.text = MessageBoxText(dialog);
        seen.buttons = VisibleChildTexts(dialog, L"Button");
        if (buttonId) Click(GetDlgItem(dialog, buttonId));
        else PostMessageW(dialog, WM_CLOSE, 0, 0);
        // Also closes a dialog that the press did not end, so that ShowMessage on the other thread
        // can return.
        seen.ended = EndedAfterClick(dialog);
    });
    int result = ShowMessage(key, nullptr, style, defaultText);
    // Joined before returning, so seen is complete when the caller checks it, and the captured
    // references stay valid while the thread runs.
    user.join();
    return result;
}

}  // namespace

TEST_F(MessageBoxTest, SinkReceivesKeyTextAndStyleAndAnswers) {
    std::wstring key, text;
    unsigned style = 0;
    // With a sink set, its return value becomes the result of ShowMessage, so nobody has to press
    // a button here.
    SetMessageSink([&](const std::wstring& k, const std::wstring& t, unsigned s) {
        key = k;
        text = t;
        style = s;
        return 12;
    });
    EXPECT_EQ(ShowMessage(L"Info", nullptr, 64), 12);
    EXPECT_EQ(key, L"Info");
    EXPECT_EQ(text, L"Saved.");
    EXPECT_EQ(style, 64u);

    // A missing text falls back to the default, cut to 259 characters.
    std::wstring longDefault(300, L'x');
    ShowMessage(L"AIPError17", nullptr, 16, longDefault.c_str());
    EXPECT_EQ(key, L"AIPError17");
    EXPECT_EQ(text, std::wstring(259, L'x'));
    EXPECT_EQ(style, 16u);
    // A default text is ignored when the table has the key.
    ShowMessage(L"Info", nullptr, 64, L"not used");
    EXPECT_EQ(text, L"Saved.");
    // With neither a table text nor a default, the sink is still called, with an empty text.
    ShowMessage(L"Missing", nullptr, 64);
    EXPECT_EQ(text, L"");

    // The formatted form fills in its one argument, as it is; placeholders
    // beyond it give nothing.
    ShowMessageFormatted(L"Format", L"line 3 %s", nullptr, 64);
    EXPECT_EQ(key, L"Format");
    // The %s inside the argument is not expanded again, and %% becomes one percent sign. The
    // second %s and the %d give nothing, but the space before each stays, hence the two spaces at
    // the end.
    EXPECT_EQ(text, L"Bad data: line 3 %s (100%)  ");
}

TEST_F(MessageBoxTest, InformationShowsOneButtonAnsweringClose) {
    Seen seen;
    // The single button is the close button, so even a plain confirmation answers 7, the same as
    // refusing a yes/no question.
    EXPECT_EQ(ShowAndPress(L"Info", 64, kCloseButtonId, seen), 7);
    EXPECT_TRUE(seen.ended);
    EXPECT_EQ(seen.caption, L"提示");
    EXPECT_EQ(seen.text, L"Saved.");
    EXPECT_EQ(seen.buttons, std::vector<std::wstring>{L"确定"});  // labelled with the "btnYes" text
}

TEST_F(MessageBoxTest, YesNoShowsTwoButtonsAndAnswersByButton) {
    struct Case {
        int press;  // button id, 0 = close the window
        // 6 for yes, 7 for the close button. Closing the window also gives 7, so dismissing the
        // question never counts as agreement.
        int result;
    } cases[] = {{kYesButtonId, 6}, {kCloseButtonId, 7}, {0, 7}};
    for (const Case& c : cases) {
        Seen seen;
        EXPECT_EQ(ShowAndPress(L"Ask", 4 | 32, c.press, seen), c.result) << "pressed " << c.press;
        EXPECT_TRUE(seen.ended);
        EXPECT_EQ(seen.text, L"Replace the file?");
        ASSERT_EQ(seen.buttons.size(), 2u);
        // Searched for by label, because the order in which child windows are listed is not part
        // of what is tested.
        EXPECT_NE(std::find(seen.buttons.begin(), seen.buttons.end(), L"确定"), seen.buttons.end());
        EXPECT_NE(std::find(seen.buttons.begin(), seen.buttons.end(), L"取消"), seen.buttons.end());
    }
}

TEST_F(MessageBoxTest, DialogIsModalToItsOwnerAndUsesTheDefaultText) {
    // Belongs to the thread that shows the message. It is a real window, so its enabled state can
    // be watched while the dialog is open and again afterwards.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    bool ownerDisabled = false;
    HWND dialogOwner = nullptr;
    std::wstring text;
    std::thread user([&] {
        HWND dialog = WaitForWindow(kDialogClass, nullptr, 10000);
        if (!dialog) return;
        WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; });
        // Must be read before the click: the owner is enabled again once the dialog ends, which is
        // checked after the join.
        ownerDisabled = !IsWindowEnabled(owner);
        dialogOwner = GetWindow(dialog, GW_OWNER);
        text = MessageBoxText(dialog);
        Click(GetDlgItem(dialog, kCloseButtonId));
        EndedAfterClick(dialog);
    });
    // The key is not in the table, so the dialog shows the default text.
    EXPECT_EQ(ShowMessage(L"NoSuchKey", owner, 16, L"默认的说明"), 7);
    user.join();
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(dialogOwner, owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(text, L"默认的说明");
    DestroyWindow(owner);
}

TEST_F(MessageBoxTest, WorksOnAWorkerThread) {
    int result = 0;
    // The worker runs the dialog itself, while ShowAndPress starts another thread to press the
    // button. This shows that the dialog does not depend on the test's main thread.
    std::thread worker([&] {
        Seen seen;
        result = ShowAndPress(L"Ask", 4, kYesButtonId, seen);
    });
    worker.join();
    EXPECT_EQ(result, 6);
}

// Calls the plain form directly, with its texts given instead of looked up. Setting leftText adds
// a third button to the two of style 4, and pressing it answers 12.
TEST_F(MessageBoxTest, PlainDialogLeftButtonAndOwnButtonTexts) {
    MessageDialogTexts texts;
    texts.caption = L"c";
    texts.text = L"t";
    texts.yesText = L"保存";
    texts.closeText = L"不保存";
    texts.leftText = L"稍后";
    std::vector<std::wstring> buttons;
    std::thread user([&] {
        HWND dialog = WaitForWindow(kDialogClass, nullptr, 10000);
        if (!dialog || !WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; })) return;
        buttons = VisibleChildTexts(dialog, L"Button");
        Click(GetDlgItem(dialog, kLeftButtonId));
        EndedAfterClick(dialog);
    });
    EXPECT_EQ(RunPlainMessageDialog(nullptr, texts, 4), 12);
    user.join();
    // Sorted to be independent of the listing order. The expected list follows the character
    // codes: 不 (4E0D), 保 (4FDD), 稍 (7A0D).
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::wstring>{L"不保存", L"保存", L"稍后"}));
}

#ifdef KOVA_HAS_TOOLKIT
// The skinned CMessageDlg, with the skin the program carries as its resource.
#include "message_dlg.h"
#include "toolkit/toolkit.h"

namespace {

using namespace toolkit;

// Holds the skin ZIP of kovaOCR.exe for the toolkit, as the start-up does.
class SkinnedMessageTest : public MessageBoxTest {
protected:
    // The text table of the base class is needed here too; the skin supplies only the look of the
    // dialog.
    void SetUp() override {
        MessageBoxTest::SetUp();
        // Loaded as a data file: its resources can be read, but none of its code runs.
        program = LoadLibraryExW((BinFolder() + L"\\kovaOCR.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(program, nullptr);
        HRSRC info = FindResourceW(program, MAKEINTRESOURCEW(201), L"DATA");
        ASSERT_NE(info, nullptr);
        // LockResource gives an address inside the loaded module, not a copy, so the skin is
        // readable only as long as the module stays loaded.
        ASSERT_TRUE(CPaintManagerUI::SetResourceZip(LockResource(LoadResource(program, info)), SizeofResource(program, info)));
    }
    void TearDown() override {
        MessageBoxTest::TearDown();
        // The toolkit keeps the pointer: the module stays loaded for the process.
    }
    HMODULE program = nullptr;
};

// What the second thread saw. As with Seen, it is read only after the join.
struct SkinnedView {
    bool ended = false;  // the press ended the dialog
    std::wstring caption, text;
    std::vector<std::wstring> bottomButtons;  // visible, left to right
    std::vector<std::wstring> logos;          // visible icons
};

// The window's user data holds a CWindowWnd pointer, so it is cast back to that type first; the
// dynamic_cast then gives null if the window is of another kind or has no object yet. This works
// only for a dialog in this same process.
WindowImplBase* DialogObject(HWND dialog) {
    return dynamic_cast<WindowImplBase*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)));
}

// Posts a mouse click to the middle of a control, like a user's click.
void ClickControl(HWND dialog, CControlUI* control) {
    // The middle of the control: with left 100 and right 180, x is 140. The control must not be
    // null, and the dialog must be laid out already, or the position means nothing.
    RECT r = control->GetPos();
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(dialog, WM_MOUSEMOVE, 0, at);
    PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(dialog, WM_LBUTTONUP, 0, at);
}

// Shows a message while a second thread reads the dialog and clicks the
// control named press ("" closes the window; "btnCloseTop" the caption's X).
int ShowSkinned(const wchar_t* key, unsigned style, const std::wstring& press, SkinnedView& view) {
    // Same scheme as ShowAndPress, but the controls are read from the toolkit's own control tree
    // instead of from child windows.
    std::thread user([&] {
        HWND dialog = WaitForWindow(L"KovaOCRDialogClass", nullptr, 10000);
        if (!dialog || !WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; })) return;
        Sleep(200);  // let "windowinit" run
        WindowImplBase* object = DialogObject(dialog);
        // Without the object nothing can be read or clicked; closing the window lets ShowMessage
        // return, and the empty view then fails the test.
        if (!object) {
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        }
        CPaintManagerUI& pm = object->PaintManager();
        if (CControlUI* c = pm.FindControl(L"caption")) view.caption = c->GetText();
        if (CControlUI* c = pm.FindControl(L"context")) view.text = c->GetText();
        for (const wchar_t* logo : {L"infoLogo", L"errorLogo", L"warnLogo"})
            if (CControlUI* c = pm.FindControl(logo); c && c->IsVisible()) view.logos.push_back(logo);
        // Two controls are named btnClose, and a search by that name over the whole dialog gives
        // the caption's X. The bottom one is therefore looked up inside the row that holds btnYes.
        CControlUI* yes = pm.FindControl(L"btnYes");
        CControlUI* row = yes ? yes->GetParent() : nullptr;
        CControlUI* bottomClose = row ? pm.FindSubControlByName(row, L"btnClose") : nullptr;
        // The order comes from this list, not from measured positions. An entry reads name:label,
        // as in "btnYes:确定"; missing or hidden buttons are left out.
        for (CControlUI* c : {pm.FindControl(L"btnLeft"), yes, bottomClose})
            if (c && c->IsVisible()) view.bottomButtons.push_back(c->GetName() + L":" + c->GetText());
        if (press.empty()) PostMessageW(dialog, WM_CLOSE, 0, 0);
        else if (press == L"btnCloseTop") ClickControl(dialog, pm.FindControl(L"btnClose"));
        else if (press == L"btnClose") ClickControl(dialog, bottomClose);
        else ClickControl(dialog, pm.FindControl(press));
        view.ended = EndedAfterClick(dialog);
    });
    int result = ShowMessage(key, nullptr, style);
    user.join();
    return result;
}

}  // namespace

TEST_F(SkinnedMessageTest, InformationShowsOneButtonLabelledLikeYesAndAnswersClose) {
    SkinnedView view;
    EXPECT_EQ(ShowSkinned(L"Info", 64, L"btnClose", view), 7);
    EXPECT_TRUE(view.ended);
    EXPECT_EQ(view.caption, L"提示");
    EXPECT_EQ(view.text, L"Saved.");
    EXPECT_EQ(view.logos, std::vector<std::wstring>{L"infoLogo"});
    // The label of btnClose depends on the style: 确定 when it stands alone, 取消 beside a yes button.
    EXPECT_EQ(view.bottomButtons, std::vector<std::wstring>{L"btnClose:确定"});
}

TEST_F(SkinnedMessageTest, YesNoAnswersByButtonAndShowsTheStyleIcon) {
    // Pairs each style with a different way of answering. The last case has no icon bits in its
    // style and still gets the information icon.
    struct Case {
        unsigned style;
        const wchar_t* press;
        int result;
        const wchar_t* logo;
    } cases[] = {
        {4 | 64, L"btnYes", 6, L"infoLogo"},
        {4 | 16, L"btnClose", 7, L"errorLogo"},
        {4 | 32, L"btnCloseTop", 7, L"warnLogo"},
        {4, L"", 7, L"infoLogo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        SkinnedView view;
        EXPECT_EQ(ShowSkinned(L"Ask", c.style, c.press, view), c.result);
        EXPECT_TRUE(view.ended);
        EXPECT_EQ(view.text, L"Replace the file?");
        EXPECT_EQ(view.logos, std::vector<std::wstring>{c.logo});
        EXPECT_EQ(view.bottomButtons, (std::vector<std::wstring>{L"btnYes:确定", L"btnClose:取消"}));
    }
}

// With style 3 the left button means no, so closing by btnClose, the caption's X or the window
// itself gives IDCANCEL and not the 7 of style 4. The yes button is then labelled 是 instead of 确定.
TEST_F(SkinnedMessageTest, YesNoCancelAnswersEachWayAndClosingCancels) {
    const struct {
        const wchar_t* press;
        int result;
    } cases[] = {{L"btnYes", IDYES}, {L"btnLeft", IDNO}, {L"btnClose", IDCANCEL}, {L"btnCloseTop", IDCANCEL},
                 {L"", IDCANCEL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        SkinnedView view;
        EXPECT_EQ(ShowSkinned(L"Ask", 3 | 32, c.press, view), c.result);
        EXPECT_TRUE(view.ended);
        EXPECT_EQ(view.bottomButtons, (std::vector<std::wstring>{L"btnLeft:否", L"btnYes:是", L"btnClose:取消"}));
    }
}

// The skinned counterpart of the plain left-button test: the same texts and the same answer, 12.
// It has its own thread because ShowSkinned goes through ShowMessage, which takes a key and has no
// way to pass a left button.
TEST_F(SkinnedMessageTest, LeftButtonAndOwnButtonTexts) {
    MessageDialogTexts texts;
    texts.caption = L"c";
    texts.text = L"t";
    texts.yesText = L"保存";
    texts.closeText = L"不保存";
    texts.leftText = L"稍后";
    SkinnedView view;
    SetMessageSink(nullptr);
    std::thread user([&] {
        HWND dialog = WaitForWindow(L"KovaOCRDialogClass", nullptr, 10000);
        if (!dialog || !WaitUntil([&] { return IsWindowVisible(dialog) != FALSE; })) return;
        Sleep(200);
        WindowImplBase* object = DialogObject(dialog);
        if (!object) {
            PostMessageW(dialog, WM_CLOSE, 0, 0);
            return;
        }
        CPaintManagerUI& pm = object->PaintManager();
        CControlUI* yes = pm.FindControl(L"btnYes");
        CControlUI* left = pm.FindControl(L"btnLeft");
        // Searches within the row of btnYes for the same reason as in ShowSkinned: the plain name
        // would find the caption's X.
        CControlUI* bottomClose = pm.FindSubControlByName(yes->GetParent(), L"btnClose");
        for (CControlUI* c : {left, yes, bottomClose})
            if (c->IsVisible()) view.bottomButtons.push_back(c->GetName() + L":" + c->GetText());
        ClickControl(dialog, left);
        view.ended = EndedAfterClick(dialog);
    });
    EXPECT_EQ(RunMessageDialog(nullptr, texts, 4), 12);
    user.join();
    EXPECT_TRUE(view.ended);
    // Own texts replace the labels, while the control names stay the same, so it is visible which
    // button got which text.
    EXPECT_EQ(view.bottomButtons, (std::vector<std::wstring>{L"btnLeft:稍后", L"btnYes:保存", L"btnClose:不保存"}));
}
#endif
