// The main window's pages: mode buttons and the intake page they set up,
// Back and "BackResultOK", the busy state, the progress animation, keys,
// Alt+F4 and the customer-service link.
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "navigation.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

// The tests change Settings(), the shell result and the recorded messages and calls without
// putting anything back, so each one relies on SetUp for a clean start. That is why a test can
// expect exactly one message or call without clearing first.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
};

}  // namespace

TEST_F(PagesTest, ModeButtonsSetUpTheIntakePage) {
    Window w;
    EXPECT_EQ(w.Page(), HomePage);
    EXPECT_EQ(w.frame().mode, NoMode);
    w.SaveShot(L"page0-home");

    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    EXPECT_EQ(w.Page(), IntakePage);
    EXPECT_EQ(w.frame().mode, PicOcr);
    EXPECT_EQ(w.Text(L"titleLicense"), L"图片文字识别");
    EXPECT_EQ(w.Control(L"titleLogo")->GetBkImage(), L"../default/images/pic_icon.png");
    EXPECT_TRUE(w.Visible(L"buttonAddPic"));
    EXPECT_TRUE(w.Visible(L"buttonAddFolder"));
    // Picture mode offers the two add buttons and no start button; identity-card mode, tested
    // below, shows the reverse.
    EXPECT_FALSE(w.Visible(L"buttonOCR"));
    w.SaveShot(L"page1-intake");

    struct Row {
        const wchar_t* button;
        int mode;
        const wchar_t* title;
        const wchar_t* icon;
    } rows[] = {
        {L"BankCardOCR", BankCardOcr, L"银行卡识别", L"../default/images/bankcard_icon.png"},
        {L"PassportOCR", PassportOcr, L"护照识别", L"../default/images/passport_icon.png"},
    };
    // Picture mode was entered from the home page, so Back must lead there before the card page
    // can be opened.
    ASSERT_TRUE(w.Click(L"Back"));
    ASSERT_EQ(w.Page(), HomePage);
    ASSERT_TRUE(w.Click(L"Licensen-OCR"));
    ASSERT_EQ(w.Page(), CardPage);
    EXPECT_EQ(w.frame().mode, CardPageOcr);
    w.SaveShot(L"page2-cards");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        ASSERT_TRUE(w.Click(r.button));
        EXPECT_EQ(w.Page(), IntakePage);
        EXPECT_EQ(w.frame().mode, r.mode);
        EXPECT_EQ(w.Text(L"titleLicense"), r.title);
        EXPECT_EQ(w.Control(L"titleLogo")->GetBkImage(), r.icon);
        // One window serves all rows, so Back has to land on the card page again, where the next
        // row's button is.
        ASSERT_TRUE(w.Click(L"Back"));
        ASSERT_EQ(w.Page(), CardPage);
    }
}

TEST_F(PagesTest, IdentityCardModeAlwaysStartsWithEmptySlots) {
    Window w;
    std::wstring front = WritePicture(L"front.jpg", "x");
    ASSERT_TRUE(w.Click(L"Licensen-OCR"));
    // Both slots are filled before the mode is chosen; otherwise the empty slots checked below
    // would prove nothing about the click.
    w.frame().idCardFront = front;
    w.frame().idCardBack = front;
    ASSERT_TRUE(w.Click(L"IdCardOCR"));
    EXPECT_EQ(w.frame().mode, IdCardOcr);
    EXPECT_TRUE(w.frame().idCardFront.empty());
    EXPECT_TRUE(w.frame().idCardBack.empty());
    EXPECT_FALSE(w.Visible(L"IdcardFrontOk"));
    EXPECT_EQ(w.Text(L"titleIdcardFront"), L"添加身份证人像面");
    EXPECT_EQ(w.Text(L"titleIdcardBack"), L"添加身份证国徽面");
    EXPECT_FALSE(w.Visible(L"buttonAddPic"));
    EXPECT_FALSE(w.Visible(L"buttonAddFolder"));
    EXPECT_TRUE(w.Visible(L"buttonOCR"));

    // A slot that holds an existing picture shows its tick and "AddPic2".
    w.frame().idCardFront = front;
    // The path was set directly on the frame, so the slot's controls are refreshed by hand before
    // they are read. The file holds only "x", so the tick can't depend on a picture that decodes.
    w.frame().RefreshCardSlot(true);
    EXPECT_TRUE(w.Visible(L"IdcardFrontOk"));
    EXPECT_EQ(w.Text(L"titleIdcardFront"), L"已添加");
    w.SaveShot(L"page1-idcard");
}

TEST_F(PagesTest, BackFollowsTheModeAndEmptiesTheIntakeList) {
    struct Row {
        std::vector<const wchar_t*> clicks;  // from the home page to the page Back is pressed on
        int expectedPage;
    } rows[] = {
        {{L"Pic-OCR"}, HomePage},
        {{L"Licensen-OCR", L"DrivingOCR"}, CardPage},
        {{L"Licensen-OCR", L"IdCardOCR"}, CardPage},
        {{L"Licensen-OCR"}, HomePage},
    };
    for (const Row& r : rows) {
        Window w;
        SCOPED_TRACE(r.clicks.back());
        for (const wchar_t* c : r.clicks) ASSERT_TRUE(w.Click(c));
        // Read before Back is pressed, since the click changes the page. The last row stops at the
        // card page and so skips the list checks.
        bool onIntake = w.Page() == IntakePage;
        if (onIntake) {
            w.frame().jobPaths = {L"a.png", L"b.png"};
            w.frame().RefreshIntakePage();
        }
        ASSERT_TRUE(w.Click(L"Back"));
        EXPECT_EQ(w.Page(), r.expectedPage);
        if (onIntake) {
            EXPECT_TRUE(w.frame().jobPaths.empty());
            EXPECT_TRUE(w.Visible(L"LayoutAddPic1"));
        }
    }
}

TEST_F(PagesTest, BackDuringARunRefusesAndChangesNothing) {
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    w.frame().jobPaths = {L"a.png"};
    w.frame().RefreshIntakePage();
    w.frame().StartAnimation();  // busy, as during a run
    // Click still reports success here: the button takes the press, and the refusal shows only in
    // the message and in the unchanged page and list.
    ASSERT_TRUE(w.Click(L"Back"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"CannotBack");
    EXPECT_EQ(Messages()[0].style, 64u);
    EXPECT_EQ(w.Page(), IntakePage);
    EXPECT_EQ(w.frame().jobPaths.size(), 1u);
    w.frame().StopAnimation();
}

TEST_F(PagesTest, AppPageReturnsHome) {
    Window w;
    w.frame().ShowPage(AppPage);  // no button of the home layout leads here
    w.SaveShot(L"page3-app");
    ASSERT_TRUE(w.Click(L"Back"));
    EXPECT_EQ(w.Page(), HomePage);
}

TEST_F(PagesTest, LeavingTheResultPagesByMode) {
    // The page expected after a result depends on the mode: pictures and vehicle cards return to
    // the intake page for more, a screenshot goes home, and the card page's own mode goes back to
    // the card page. Back differs, leading from the picture intake page to home.
    struct Row {
        int mode;
        int page;
    } rows[] = {{PicOcr, IntakePage}, {ScreenshotOcr, HomePage}, {CardPageOcr, CardPage}, {VehicleOcr, IntakePage}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        Window w;
        // Mode, paths, texts and a list row are set by hand to stand for a finished run, so no
        // recognition is needed and each later check for emptiness has something to clear.
        w.frame().mode = r.mode;
        w.frame().jobPaths = {L"a.png", L"b.png"};
        w.frame().fileTextMap[0] = L"x.txt";
        w.frame().ShowPage(BatchPage);
        w.frame().AddListRow(L"a.png");
        ASSERT_TRUE(w.Click(L"BackResultOK"));
        EXPECT_EQ(w.Page(), r.page);
        EXPECT_TRUE(w.frame().jobPaths.empty());
        EXPECT_TRUE(w.frame().fileTextMap.empty());
        auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
        EXPECT_EQ(list->GetCount(), 0);
    }
    // Identity-card mode also forgets both slots.
    Window w;
    std::wstring front = WritePicture(L"f.jpg", "x");
    w.frame().mode = IdCardOcr;
    w.frame().idCardFront = w.frame().idCardBack = front;
    // The loop above left from the batch page; here the same button name is pressed on the
    // single-result page.
    w.frame().ShowPage(ResultPage);
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    EXPECT_EQ(w.Page(), IntakePage);
    EXPECT_TRUE(w.frame().idCardFront.empty());
    EXPECT_TRUE(w.frame().idCardBack.empty());
    EXPECT_TRUE(w.Visible(L"buttonOCR"));
    EXPECT_TRUE(w.Control(L"buttonOCR")->IsEnabled());
}

TEST_F(PagesTest, ProgressAnimationRunsOnTimer10AndWraps) {
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    w.frame().StartAnimation();
    EXPECT_EQ(w.frame().animationTimer, 10u);
    EXPECT_TRUE(w.Visible(L"scanAni"));
    // SendMessageW returns only after the tick is handled, so the frame can be checked at once
    // without pumping.
    SendMessageW(w.hwnd(), WM_TIMER, 10, 0);
    EXPECT_EQ(w.frame().animationFrame, 1);
    // The source is left, top, right, bottom: frames are 191 wide, so frame 1 spans 191 to 382 and
    // frame 0 spans 0 to 191.
    EXPECT_EQ(w.Control(L"scanAni")->GetBkImage(), L"file = '../default/gif/scan.png' source = '191,0,382,158'");
    // One tick came before, so 42 more reach frame 43, the last; the next tick wraps to 0, which
    // makes 44 frames.
    for (int i = 0; i < 42; ++i) SendMessageW(w.hwnd(), WM_TIMER, 10, 0);
    EXPECT_EQ(w.frame().animationFrame, 43);
    SendMessageW(w.hwnd(), WM_TIMER, 10, 0);
    EXPECT_EQ(w.frame().animationFrame, 0);
    EXPECT_EQ(w.Control(L"scanAni")->GetBkImage(), L"file = '../default/gif/scan.png' source = '0,0,191,158'");
    // A second start keeps the running timer and frame.
    SendMessageW(w.hwnd(), WM_TIMER, 10, 0);
    // The frame stands at 1 after the tick above; a restart would put it back to 0.
    w.frame().StartAnimation();
    EXPECT_EQ(w.frame().animationFrame, 1);
    w.frame().StopAnimation();
    EXPECT_EQ(w.frame().animationTimer, 0u);
    EXPECT_FALSE(w.Visible(L"scanAni"));
}

TEST_F(PagesTest, EnterAndEscDoNothing) {
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    for (WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
        // Posted rather than sent, so the key passes through the message loop that Pump runs, as a
        // real key press does.
        PostMessageW(w.hwnd(), WM_KEYDOWN, key, 0);
        Pump(200);
        EXPECT_TRUE(w.alive());
        EXPECT_TRUE(IsWindowVisible(w.hwnd()));
        EXPECT_EQ(w.Page(), IntakePage);
    }
}

TEST_F(PagesTest, AltF4EndsTheProgramEvenWhenCloseHides) {
    // With both settings on, an ordinary close could hide the window or ask first; Alt+F4 must do
    // neither.
    Settings().hideWhenClose = 1;
    Settings().remindWhenClose = 1;
    Window w;
    SendMessageW(w.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // Pumping ends as soon as the window is gone; the limit only matters when it stays.
    Pump(2000, [&] { return !w.alive(); });
    EXPECT_FALSE(w.alive());
    EXPECT_TRUE(Messages().empty());
    MSG quit;
    // WM_QUIT may have been taken during pumping or may still be queued, so either counts.
    EXPECT_TRUE(QuitSeen() || PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the message loop ends
}

TEST_F(PagesTest, CustomerServiceOpensTheSiteOrFallsBackToTheBrowser) {
    Window w;
    ASSERT_TRUE(w.Click(L"LineButton"));
    ASSERT_EQ(ShellCalls().size(), 1u);
    EXPECT_EQ(ShellCalls()[0].verb, L"open");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // without fixing the address.
    EXPECT_EQ(ShellCalls()[0].file.rfind(L"https://", 0), 0u);
    EXPECT_EQ(ShellCalls()[0].show, SW_SHOWMAXIMIZED);

    SetShellResult(2);  // the shell could not open it
    // Cleared so that the indexes below count only the second click's calls: first the site, then
    // the browser with that address as its parameter.
    ShellCalls().clear();
    ASSERT_TRUE(w.Click(L"LineButton"));
    ASSERT_EQ(ShellCalls().size(), 2u);
    EXPECT_EQ(ShellCalls()[1].file, L"iexplore.exe");
    EXPECT_EQ(ShellCalls()[1].parameters, ShellCalls()[0].file);
}
