// Scanner acquisition against the test data source manager (twain/), with a
// window that hands every message to the session as the main window does.
#include <objidl.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <iterator>

#include "gdiplus_session.h"
#include "test_support.h"
#include "twain_session.h"

using namespace testing_support;

namespace {

class Session : public CMyTwain {
public:
    // A count rather than a flag, so that one session can run several scans and each wait can look
    // for the next increase.
    int finished = 0;

protected:
    void OnAcquireFinished() override { ++finished; }
};

// The session that gets the window's messages, not owned. RunUntilFinished sets it and TearDown
// clears it.
Session* active = nullptr;

LRESULT CALLBACK Forward(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The session only looks on: whatever ProcessEvent makes of the message, it still goes to
    // DefWindowProcW. Before a source is selected there is nobody to hand it to.
    if (active && active->sourceSelected()) active->ProcessEvent(MSG{hwnd, message, wParam, lParam, 0, {}});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The same test manager plays two parts. Given this folder, LoadDsm takes it as the program's own;
// given ProgramFolder() with TestDsm() in systemDsmPaths, it is taken as the system's.
std::wstring DsmFolder() { return ProgramFolder() + L"\\twain-dsm"; }
std::wstring TestDsm() { return DsmFolder() + L"\\TWAINDSM.dll"; }

// What the test manager knows about the session (see twain/README.md).
int DsmExport(const char* name) {
    // Finds the manager only while someone has it loaded, and adds no reference to it. Without it,
    // or without the export, the result is -1, which matches no expected state or error count.
    HMODULE dsm = GetModuleHandleW(L"TWAINDSM.dll");
    auto read = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(dsm ? GetProcAddress(dsm, name) : nullptr));
    return read ? read() : -1;
}
// The states used here are 2 for a loaded but closed manager, 3 for an open manager, and 4 for an
// open source.
int DsmState() { return DsmExport("KovaTestDsmState"); }
// Counts the calls refused for coming in the wrong state. A test that expects 0 thus checks the
// order of all calls the session made.
int SequenceErrors() { return DsmExport("KovaTestDsmSequenceErrors"); }

// One channel is enough because the pages are grey. Callers allow a difference of 8, as JPEG
// doesn't keep values exactly.
int CentreGrey(const std::wstring& path) {
    Gdiplus::Bitmap bitmap(path.c_str());
    Gdiplus::Color c;
    bitmap.GetPixel(bitmap.GetWidth() / 2, bitmap.GetHeight() / 2, &c);
    return c.GetG();
}

// The test manager takes its behaviour from these environment variables. SetUp and TearDown clear
// just the names in this list, so a setting left out of it would carry over into later tests.
const char* const kSettings[] = {"KOVA_TWAIN_SOURCES", "KOVA_TWAIN_PAGES", "KOVA_TWAIN_SELECT",
                                 "KOVA_TWAIN_CHECKSTATUS", "KOVA_TWAIN_UI", "KOVA_TWAIN_FAIL_PAGE",
                                 "KOVA_TWAIN_CANCEL_PAGE", "KOVA_TWAIN_LYING_PAGE"};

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
        // A null value deletes the variable.
        for (const char* name : kSettings) SetEnvironmentVariableA(name, nullptr);
    }
    void TearDown() override {
        for (const char* name : kSettings) SetEnvironmentVariableA(name, nullptr);
        // The session was a local of the test body and is gone by now. DestroyWindow still sends
        // messages through Forward, so the pointer has to be cleared first.
        active = nullptr;
        DestroyWindow(window_);
        UnregisterClassW(L"TwainSessionTestWindow", GetModuleHandleW(nullptr));
    }
    // Pumps the window's messages until the source has asked to be closed.
    void RunUntilFinished(Session& s) {
        active = &s;
        MSG msg;
        // Compares with the count at the start, since a session on its second scan already stands
        // at 1.
        const int before = s.finished;
        // Gives up after ten seconds. That isn't reported here; callers notice it by the finished
        // count or the stored pages.
        for (DWORD end = GetTickCount() + 10000; s.finished == before && GetTickCount() < end;) {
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
    // The source has three pages ready, but only one is asked for.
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
    // Has to be set before LoadDsm, which turns to this list when the given folder holds no
    // manager.
    s.systemDsmPaths = {TestDsm()};
    ASSERT_TRUE(s.LoadDsm(window_, ProgramFolder()));  // no manager of its own there
    EXPECT_FALSE(s.ownDsm());
    std::vector<twain::TW_IDENTITY> sources;
    ASSERT_TRUE(s.EnumerateSources(sources));
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_STREQ(sources[1].ProductName.text, "Camera B");
    ASSERT_TRUE(s.OpenDataSource(&sources[1]));
    // -1 asks for every page the source has.
    ASSERT_TRUE(s.Acquire(-1));
    RunUntilFinished(s);
    ASSERT_EQ(s.storedPages.size(), 3u);
    // The test source makes each page 60 brighter than the one before, so the grey value shows
    // which page a file holds and that the order was kept.
    const int greys[] = {40, 100, 160};
    // The first file has no number: pic.jpg, pic1.jpg, pic2.jpg.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.storedPages[i], s.scanFolder() + (i ? L"\\pic" + std::to_wstring(i) : L"\\pic") + L".jpg");
        EXPECT_NEAR(CentreGrey(s.storedPages[i]), greys[i], 8) << i;
    }
    // The next scan starts from an empty folder.
    std::wstring first = s.storedPages[0];
    // Clears storedPages along with the files, which is why the path was copied beforehand.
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
    // The session asked for 1, the source answered with 3, and the session goes by the answer. The
    // source then has only two pages, and both are stored although one was asked for.
    EXPECT_EQ(s.transferCount(), 3);
    RunUntilFinished(s);
    EXPECT_EQ(s.storedPages.size(), 2u);
}

TEST_F(TwainSessionTest, CancelledDialogStillUsesTheDefaultAndClosingEarlyHandsNothingOver) {
    SetEnvironmentVariableA("KOVA_TWAIN_SELECT", "cancel");
    // With no pages, the source asks to be closed without offering a transfer.
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "0");
    Session s;
    s.EmptyScanFolder();
    ASSERT_TRUE(s.LoadDsm(window_, DsmFolder()));
    EXPECT_TRUE(s.PickSourceWithDsmDialog()) << "the default source counts as chosen";
    // The function returns true, yet the return code still tells that the user cancelled.
    EXPECT_EQ(s.lastReturnCode(), twain::TWRC_CANCEL);
    ASSERT_TRUE(s.Acquire(1));
    RunUntilFinished(s);
    EXPECT_EQ(s.finished, 1);
    EXPECT_TRUE(s.storedPages.empty());
    // The next scan, cancelled again, uses the source chosen before.
    ASSERT_TRUE(s.PickSourceWithDsmDialog());
    ASSERT_TRUE(s.Acquire(1));
    RunUntilFinished(s);
    // The second scan ran on the same loaded manager, without another LoadDsm.
    EXPECT_EQ(s.finished, 2);
    EXPECT_EQ(SequenceErrors(), 0);
}

TEST_F(TwainSessionTest, MissingManagerOrSourcesFailCleanly) {
    Session missing;
    missing.systemDsmPaths = {ProgramFolder() + L"\\no-such-manager.dll"};
    EXPECT_FALSE(missing.LoadDsm(window_, ProgramFolder()));
    EXPECT_FALSE(missing.DsmLoaded());
    // With no manager loaded there is no entry point to call, so the session itself reports the
    // failure.
    EXPECT_FALSE(missing.CallDsm(nullptr, nullptr, twain::DG_CONTROL, twain::DAT_STATUS, twain::MSG_GET, nullptr));
    EXPECT_EQ(missing.lastReturnCode(), twain::TWRC_FAILURE);
    EXPECT_FALSE(missing.Acquire(1));

    SetEnvironmentVariableA("KOVA_TWAIN_SOURCES", "");
    // Here the manager loads, but there is nothing to list or to open.
    Session none;
    none.systemDsmPaths = {TestDsm()};
    ASSERT_TRUE(none.LoadDsm(window_, ProgramFolder()));
    std::vector<twain::TW_IDENTITY> sources;
    EXPECT_FALSE(none.EnumerateSources(sources));
    EXPECT_FALSE(none.OpenDataSource());
}

TEST_F(TwainSessionTest, SystemManagerIsLookedUpByFullPathInTheSystemFolderOnly) {
    wchar_t system[MAX_PATH + 1] = {};
    GetSystemDirectoryW(system, MAX_PATH + 1);
    const std::vector<std::wstring> paths = CTwain::SystemDsmCandidates();
    ASSERT_FALSE(paths.empty());
#ifdef _WIN64
    // A 64-bit program can only load the 64-bit manager.
    EXPECT_EQ(paths, std::vector<std::wstring>{std::wstring(system) + L"\\TWAINDSM.dll"});
#endif
    // Characters 1 and 2 of a path such as C:\Windows are the colon and the backslash, so a bare
    // file name or a relative path fails here.
    for (const std::wstring& path : paths) EXPECT_EQ(path.substr(1, 2), L":\\") << "a full path";

    // A manager lying in the current folder is never taken for the system's.
    if (FileExists(std::wstring(system) + L"\\TWAINDSM.dll")) GTEST_SKIP() << "this system has a manager";
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    wchar_t before[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, before);
    // This folder does hold a TWAINDSM.dll, which a search by bare name could pick up.
    ASSERT_TRUE(SetCurrentDirectoryW(DsmFolder().c_str()));
    Session s;
    EXPECT_FALSE(s.LoadDsm(window_, ProgramFolder()));
    EXPECT_FALSE(s.DsmLoaded());
    SetCurrentDirectoryW(before);
}

// The test manager itself: calls out of their state are refused the way the
// interface says, so the session tests below can trust its verdicts.
TEST_F(TwainSessionTest, TestManagerRefusesCallsOutOfSequence) {
    HMODULE dsm = LoadLibraryW(TestDsm().c_str());
    ASSERT_TRUE(dsm);
    // The manager's entry point is looked up by its ordinal, 1, instead of by name.
    auto entry = reinterpret_cast<twain::DsmEntryFn>(reinterpret_cast<void*>(GetProcAddress(dsm, MAKEINTRESOURCEA(1))));
    ASSERT_TRUE(entry);
    using namespace twain;
    TW_IDENTITY app = {}, source = {};
    TW_STATUS status = {};
    // Reading the status also resets it, so it has to be read right after the call in question,
    // and once only.
    auto condition = [&] {
        entry(&app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    };
    HWND parent = window_;
    // The checks below compare with this starting value, so errors counted earlier don't matter.
    const int errors = SequenceErrors();
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source), TWRC_FAILURE) << "manager not open";
    EXPECT_EQ(condition(), TWCC_SEQERROR);
    EXPECT_EQ(condition(), TWCC_SUCCESS) << "reading the status clears it";
    // These three calls climb the states in order: opening the manager leads to 3, fetching the
    // default source fills in its identity, and opening that source leads to 4.
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &source), TWRC_SUCCESS);
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source), TWRC_SUCCESS);
    EXPECT_EQ(DsmState(), 4);
    TW_USERINTERFACE ui = {1, 0, window_};
    HANDLE dib = nullptr;
    TW_PENDINGXFERS pending = {};
    // Each of these calls is known to the manager and fails only because source and manager are in
    // state 4 at this point.
    const struct {
        uint32_t group;
        uint16_t dat, message;
        void* data;
        const char* what;
    } refused[] = {
        {DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent, "closing the manager with a source open"},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui, "disabling a source not enabled"},
        {DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib, "a transfer before the source is ready"},
        {DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending, "ending a transfer that never began"},
        {DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source, "opening a second source"},
    };
    for (const auto& call : refused) {
        EXPECT_EQ(entry(&app, &source, call.group, call.dat, call.message, call.data), TWRC_FAILURE) << call.what;
        EXPECT_EQ(condition(), TWCC_SEQERROR) << call.what;
    }
    // One refusal before the manager was open plus the five in the table makes six more than at
    // the start.
    EXPECT_EQ(SequenceErrors(), errors + 1 + int(std::size(refused)));
    EXPECT_EQ(DsmState(), 4) << "a refused call changes nothing";
    ASSERT_EQ(entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
    // The caller allocates the container and still owns it after the call, so it is freed below
    // even though the setting was refused.
    TW_CAPABILITY cap = {twain::CAP_XFERCOUNT, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    EXPECT_EQ(entry(&app, &source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_FAILURE) << "set while enabled";
    EXPECT_EQ(condition(), TWCC_SEQERROR);
    GlobalFree(cap.hContainer);
    EXPECT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_FAILURE) << "still enabled";
    // Closing runs in the reverse order of opening: disable the source, close it, then close the
    // manager.
    ASSERT_EQ(entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source), TWRC_SUCCESS);
    ASSERT_EQ(entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
    EXPECT_EQ(DsmState(), 2);
    MSG drop;
    // Discards, without dispatching, whatever the enabled source may have posted to the window,
    // before the manager is unloaded.
    while (PeekMessageW(&drop, window_, 0, 0, PM_REMOVE)) {}
    FreeLibrary(dsm);
}

// The error paths of an acquisition, each followed to the end: what the
// user gets, and the session back in state 3 (manager open, source closed)
// without a call the manager refused.
TEST_F(TwainSessionTest, CancelInTheSourcesOwnWindowHandsNothingOverAndClosesTheSource) {
    SetEnvironmentVariableA("KOVA_TWAIN_UI", "cancel");
    // Pages would be available, so the empty result comes from the cancel and not from an empty
    // source.
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "2");
    Session s;
    s.EmptyScanFolder();
    ASSERT_TRUE(s.LoadDsm(window_, DsmFolder()));
    ASSERT_TRUE(s.PickSourceWithDsmDialog());
    ASSERT_TRUE(s.Acquire(-1));
    RunUntilFinished(s);
    EXPECT_EQ(s.finished, 1);
    EXPECT_TRUE(s.storedPages.empty());
    EXPECT_FALSE(s.sourceOpen());
    // After a cancel the source is closed but the manager stays open, ready for the next scan.
    EXPECT_EQ(DsmState(), 3);
    EXPECT_EQ(SequenceErrors(), 0);
}

TEST_F(TwainSessionTest, TransferProblemsKeepThePagesAlreadyStored) {
    const struct {
        const char* variable;
        std::vector<int> greys;  // of the stored pages, in order
    } cases[] = {
        {"KOVA_TWAIN_FAIL_PAGE", {40}},         // page 1 fails: the batch ends there
        {"KOVA_TWAIN_CANCEL_PAGE", {40, 160}},  // page 1 cancelled: the others still come
        // Page 1's header claims more rows than its block holds: it is
        // refused before any pixel is read, and the others still come.
        {"KOVA_TWAIN_LYING_PAGE", {40, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "3");
        // Pages count from 0, so 1 is the second of the three, the one with grey 100. That value
        // is missing from every expected list.
        SetEnvironmentVariableA(c.variable, "1");
        Session s;
        s.EmptyScanFolder();
        s.systemDsmPaths = {TestDsm()};
        ASSERT_TRUE(s.LoadDsm(window_, ProgramFolder()));
        ASSERT_TRUE(s.OpenDataSource());
        ASSERT_TRUE(s.Acquire(-1));
        RunUntilFinished(s);
        EXPECT_EQ(s.finished, 1) << "the source still asks to be closed";
        // Has to stop the test on a mismatch, because the loop below indexes both lists together.
        ASSERT_EQ(s.storedPages.size(), c.greys.size());
        for (size_t i = 0; i < c.greys.size(); ++i) {
            EXPECT_TRUE(FileExists(s.storedPages[i]));
            EXPECT_NEAR(CentreGrey(s.storedPages[i]), c.greys[i], 8) << i;
        }
        EXPECT_EQ(DsmState(), 3);
        EXPECT_EQ(SequenceErrors(), 0);
        // SetUp runs once for the whole test, not for each case, so this setting would otherwise
        // still act in the next one.
        SetEnvironmentVariableA(c.variable, nullptr);
    }
}

TEST_F(TwainSessionTest, FailedAcquisitionClosesSourceAndManagerAndTheNextScanWorks) {
    SetEnvironmentVariableA("KOVA_TWAIN_UI", "fail");
    Session s;
    s.EmptyScanFolder();
    ASSERT_TRUE(s.LoadDsm(window_, DsmFolder()));
    ASSERT_TRUE(s.PickSourceWithDsmDialog());
    // Fails within the call itself, so there is no finish to wait for.
    EXPECT_FALSE(s.Acquire(1));
    // The session closes source and manager after the failure, and those later calls must not
    // overwrite the code and status the caller wants to see.
    EXPECT_EQ(s.lastReturnCode(), twain::TWRC_FAILURE) << "the failing call's code is kept";
    EXPECT_EQ(s.status().ConditionCode, twain::TWCC_OPERATIONERROR);
    EXPECT_FALSE(s.sourceOpen());
    EXPECT_FALSE(s.dsmOpen());
    // Further down than after a cancel: the manager is closed too, though still loaded, or its
    // state couldn't be read.
    EXPECT_EQ(DsmState(), 2);

    // The scanner is not left dead: the next scan opens everything again.
    SetEnvironmentVariableA("KOVA_TWAIN_UI", nullptr);
    // Opens the closed manager again by itself; LoadDsm isn't needed a second time.
    ASSERT_TRUE(s.PickSourceWithDsmDialog());
    ASSERT_TRUE(s.Acquire(1));
    RunUntilFinished(s);
    EXPECT_EQ(s.storedPages.size(), 1u);
    EXPECT_EQ(SequenceErrors(), 0);
}

TEST_F(TwainSessionTest, ScanWhileTheSourceIsEnabledLeavesThatAcquisitionAlone) {
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "2");
    Session s;
    s.EmptyScanFolder();
    ASSERT_TRUE(s.LoadDsm(window_, DsmFolder()));
    ASSERT_TRUE(s.PickSourceWithDsmDialog());
    ASSERT_TRUE(s.Acquire(-1));
    // Refused by the session before it reaches the manager, as the error count of 0 at the end
    // shows.
    EXPECT_FALSE(s.Acquire(-1));
    EXPECT_TRUE(s.sourceEnabled());
    RunUntilFinished(s);
    // Both pages belong to the first acquisition, which ran on undisturbed.
    EXPECT_EQ(s.storedPages.size(), 2u);
    EXPECT_EQ(SequenceErrors(), 0);
}
