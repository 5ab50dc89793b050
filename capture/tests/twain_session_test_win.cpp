// Scanner acquisition against the test data source manager (twain/), with a
// window that hands every message to the session as the main window does.
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include "gdiplus_session.h"
#include "test_support.h"
#include "twain_session.h"

using namespace testing_support;

namespace {

class Session : public CMyTwain {
public:
    int finished = 0;

protected:
    void OnAcquireFinished() override { ++finished; }
};

Session* active = nullptr;

LRESULT CALLBACK Forward(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (active && active->sourceSelected()) active->ProcessEvent(MSG{hwnd, message, wParam, lParam, 0, {}});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::wstring DsmFolder() { return ProgramFolder() + L"\\twain-dsm"; }

int CentreGrey(const std::wstring& path) {
    Gdiplus::Bitmap bitmap(path.c_str());
    Gdiplus::Color c;
    bitmap.GetPixel(bitmap.GetWidth() / 2, bitmap.GetHeight() / 2, &c);
    return c.GetG();
}

class TwainSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Forward;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TwainSessionTestWindow";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        for (const char* name : {"KOVA_TWAIN_SOURCES", "KOVA_TWAIN_PAGES", "KOVA_TWAIN_SELECT", "KOVA_TWAIN_CHECKSTATUS"})
            SetEnvironmentVariableA(name, nullptr);
    }
    void TearDown() override {
        active = nullptr;
        DestroyWindow(window_);
        UnregisterClassW(L"TwainSessionTestWindow", GetModuleHandleW(nullptr));
    }
    // Pumps the window's messages until the source has asked to be closed.
    void RunUntilFinished(Session& s) {
        active = &s;
        MSG msg;
        for (DWORD end = GetTickCount() + 10000; s.finished == 0 && GetTickCount() < end;) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(10);
        }
    }
    HWND window_ = nullptr;
};

}  // namespace

TEST_F(TwainSessionTest, ProgramFolderManagerPicksWithItsDialogAndTakesOnePage) {
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "3");
    Session s;
    s.EmptyScanFolder();
    ASSERT_TRUE(s.LoadDsm(window_, DsmFolder()));
    EXPECT_TRUE(s.ownDsm());
    ASSERT_TRUE(s.PickSourceWithDsmDialog());
    ASSERT_TRUE(s.Acquire(1));
    EXPECT_EQ(s.transferCount(), 1);
    RunUntilFinished(s);
    EXPECT_EQ(s.finished, 1);
    ASSERT_EQ(s.storedPages.size(), 1u) << "one page asked, one page stored";
    EXPECT_EQ(s.storedPages[0], s.scanFolder() + L"\\pic.jpg");
    EXPECT_FALSE(s.sourceEnabled()) << "the source was closed on its request";
}

TEST_F(TwainSessionTest, SystemManagerListsSourcesAndStoresEveryPageInOrder) {
    SetEnvironmentVariableA("KOVA_TWAIN_SOURCES", "Flatbed A|Camera B|Sheetfed C");
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "3");
    Session s;
    s.EmptyScanFolder();
    s.systemDsmName = DsmFolder() + L"\\TWAINDSM.dll";
    ASSERT_TRUE(s.LoadDsm(window_, ProgramFolder()));  // no manager of its own there
    EXPECT_FALSE(s.ownDsm());
    std::vector<twain::TW_IDENTITY> sources;
    ASSERT_TRUE(s.EnumerateSources(sources));
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_STREQ(sources[1].ProductName.text, "Camera B");
    ASSERT_TRUE(s.OpenDataSource(&sources[1]));
    ASSERT_TRUE(s.Acquire(-1));
    RunUntilFinished(s);
    ASSERT_EQ(s.storedPages.size(), 3u);
    const int greys[] = {40, 100, 160};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.storedPages[i], s.scanFolder() + (i ? L"\\pic" + std::to_wstring(i) : L"\\pic") + L".jpg");
        EXPECT_NEAR(CentreGrey(s.storedPages[i]), greys[i], 8) << i;
    }
    // The next scan starts from an empty folder.
    std::wstring first = s.storedPages[0];
    s.EmptyScanFolder();
    EXPECT_TRUE(s.storedPages.empty());
    EXPECT_FALSE(FileExists(first));
}

TEST_F(TwainSessionTest, SourceThatChecksTheCountGetsItsOwnValue) {
    SetEnvironmentVariableA("KOVA_TWAIN_CHECKSTATUS", "1");
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "2");
    Session s;
    s.EmptyScanFolder();
    ASSERT_TRUE(s.LoadDsm(window_, DsmFolder()));
    ASSERT_TRUE(s.PickSourceWithDsmDialog());
    ASSERT_TRUE(s.Acquire(1));
    EXPECT_EQ(s.transferCount(), 3);
    RunUntilFinished(s);
    EXPECT_EQ(s.storedPages.size(), 2u);
}

TEST_F(TwainSessionTest, CancelledDialogStillUsesTheDefaultAndClosingEarlyHandsNothingOver) {
    SetEnvironmentVariableA("KOVA_TWAIN_SELECT", "cancel");
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "0");
    Session s;
    s.EmptyScanFolder();
    ASSERT_TRUE(s.LoadDsm(window_, DsmFolder()));
    EXPECT_TRUE(s.PickSourceWithDsmDialog()) << "the default source counts as chosen";
    EXPECT_EQ(s.lastReturnCode(), twain::TWRC_CANCEL);
    ASSERT_TRUE(s.Acquire(1));
    RunUntilFinished(s);
    EXPECT_EQ(s.finished, 1);
    EXPECT_TRUE(s.storedPages.empty());
}

TEST_F(TwainSessionTest, MissingManagerOrSourcesFailCleanly) {
    Session missing;
    missing.systemDsmName = L"no-such-manager.dll";
    EXPECT_FALSE(missing.LoadDsm(window_, ProgramFolder()));
    EXPECT_FALSE(missing.DsmLoaded());
    EXPECT_FALSE(missing.CallDsm(nullptr, nullptr, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, nullptr));
    EXPECT_EQ(missing.lastReturnCode(), twain::TWRC_FAILURE);
    EXPECT_FALSE(missing.Acquire(1));

    SetEnvironmentVariableA("KOVA_TWAIN_SOURCES", "");
    Session none;
    none.systemDsmName = DsmFolder() + L"\\TWAINDSM.dll";
    ASSERT_TRUE(none.LoadDsm(window_, ProgramFolder()));
    std::vector<twain::TW_IDENTITY> sources;
    EXPECT_FALSE(none.EnumerateSources(sources));
    EXPECT_FALSE(none.OpenDataSource());
}
