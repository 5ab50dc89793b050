// The scan command with the system's data source manager: the program's own
// source chooser, and what the user gets when a scan goes wrong. The test
// manager (twain/) stands in for the system's.
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "navigation.h"
#include "plugins.h"
#include "select_dsm_dlg.h"
#include "service_double.h"
#include "ui_test_support.h"

using namespace ui_test;
using namespace testing_support;

// Drives the scan command of a main window built in the test process, with a test source manager
// loaded from a given path. The environment variables tell that manager which sources and pages to
// offer and where to fail, so they are set before the click. A handler registered beforehand
// answers the source chooser. The tests then pump messages until the run is over and check the job
// list, the result files and the recorded messages.
void PlugInScanner(std::vector<std::wstring> systemDsmPaths);  // scanner_plugin_win.cpp

namespace {

const char* const kSettings[] = {"KOVA_TWAIN_SOURCES", "KOVA_TWAIN_PAGES", "KOVA_TWAIN_FAIL_PAGE", "KOVA_TWAIN_UI"};

// Looks the DLL up among the modules already loaded and never loads it. The result is -1 when the
// manager is not in the process or lacks the export.
int LastOpenedSource() {
    HMODULE dsm = GetModuleHandleW(L"TWAINDSM.dll");
    auto read = reinterpret_cast<int (*)()>(
        reinterpret_cast<void*>(dsm ? GetProcAddress(dsm, "KovaTestDsmLastOpened") : nullptr));
    return read ? read() : -1;
}

// GetTempPathW ends its result with a backslash, so the folder name is appended without one.
std::wstring ScanFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kovaOCR\\Scanner";
}

toolkit::CListUI* SourceList(CSmallDialog& d) {
    return static_cast<toolkit::CListUI*>(d.Find(L"DSMList")->GetInterface(L"List"));
}

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        // A null value removes the variable, so nothing set by an earlier test or the calling
        // shell reaches this one.
        for (const char* name : kSettings) SetEnvironmentVariableA(name, nullptr);
        PlugInScanner({ProgramFolder() + L"\\twain-dsm\\TWAINDSM.dll"});
    }
    void TearDown() override {
        Plugins() = MainWindowPlugins{};
        for (const char* name : kSettings) SetEnvironmentVariableA(name, nullptr);
    }
    // Clicks the scan command and waits until the run of its pages is over.
    void ScanAndWait(Window& w) {
        // A failed ASSERT returns from this helper only; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(w.Click(L"ScannerPage"));
        // Both conditions count: a frame that is not busy but still on the home page has not
        // started its run.
        Pump(30000, [&] { return w.Page() != HomePage && !w.frame().IsBusy(); });
        ASSERT_TRUE(w.WaitIdle());
    }
};

}  // namespace

TEST_F(ScannerTest, ChooserListsTheSourcesAndOpensTheOneConfirmed) {
    // The manager hands names over in the ANSI code page, as real ones do.
    SetEnvironmentVariableW(L"KOVA_TWAIN_SOURCES", L"Flatbed A|Camera B|扫描仪 C");
    // Two pages need two scripted replies, and they arrive as pic.jpg and pic1.jpg.
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "2");
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic", "times": 2,
                                "json": {"log_id": 1, "words_result_num": 1, "words_result": [{"words": "页"}]}}])");
    Window w;
    std::vector<std::wstring> rows;
    int firstSelected = -2;
    auto chosen = WhenDialogAppears([&](CSmallDialog& d) {
        toolkit::CListUI* list = SourceList(d);
        ASSERT_TRUE(list);
        for (int i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetItemAt(i)->GetText());
        // Read before SelectItem below changes it, so this is the chooser's own preselection.
        firstSelected = list->GetCurSel();
        // Rows count from zero: row 1 is Camera B, which the manager reports as source 2.
        list->SelectItem(1, false);
        ASSERT_TRUE(d.Find(L"btnYes")->Activate());
    });
    int opened = -1;
    ASSERT_TRUE(w.Click(L"ScannerPage"));
    // Read before the pages are pumped through, because LastOpenedSource gives -1 once the
    // manager's DLL is unloaded.
    opened = LastOpenedSource();
    Pump(30000, [&] { return w.Page() == BatchPage && !w.frame().IsBusy(); });
    ASSERT_TRUE(w.WaitIdle());
    ASSERT_TRUE(*chosen);
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Flatbed A", L"Camera B", L"扫描仪 C"}));
    EXPECT_EQ(firstSelected, 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(opened, 2) << "the second source, as confirmed";
    EXPECT_EQ(w.Page(), BatchPage);
    EXPECT_EQ(w.frame().jobPaths, (std::vector<std::wstring>{ScanFolder() + L"\\pic.jpg",
                                                             ScanFolder() + L"\\pic1.jpg"}));
}

TEST_F(ScannerTest, TransferFailureMidBatchStillRecognisesThePagesStoredBeforeIt) {
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "4");
    // The expected result fits pages counted from zero: 0 and 1 are stored, 2 fails and 3 never
    // comes, hence two jobs and two replies.
    SetEnvironmentVariableA("KOVA_TWAIN_FAIL_PAGE", "2");
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic", "times": 2,
                                "json": {"log_id": 1, "words_result_num": 1, "words_result": [{"words": "页"}]}}])");
    Window w;
    auto chosen = WhenDialogAppears([](CSmallDialog& d) { ASSERT_TRUE(d.Find(L"btnYes")->Activate()); });
    ASSERT_NO_FATAL_FAILURE(ScanAndWait(w));
    ASSERT_TRUE(*chosen);
    EXPECT_EQ(w.Page(), BatchPage);
    EXPECT_EQ(w.frame().jobPaths.size(), 2u);
    const std::wstring folder = Profile().path(L"out") + L"\\识别结果";
    EXPECT_TRUE(FileExists(folder + L"\\pic.jpg.txt"));
    EXPECT_TRUE(FileExists(folder + L"\\pic1.jpg.txt"));
    // The streamed part is evaluated only on failure, when the list has a first element.
    EXPECT_TRUE(Messages().empty()) << Messages()[0].key;
}

TEST_F(ScannerTest, SourceWindowCancelledOrNoSourcesOrNoManagerLeaveTheListAlone) {
    struct Case {
        const char* what;
        const char* sources;  // nullptr: the default one
        const char* ui;
        bool manager;
        const wchar_t* message;  // L"" for none
        bool chooser;
    } cases[] = {
        {"cancelled in the source's window", nullptr, "cancel", true, L"", true},
        {"no sources installed", "", nullptr, true, L"NotFoundDSM", false},
        {"no manager at all", nullptr, nullptr, false, L"ScannerIsInvalid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case starts by resetting the state itself.
        ResetWorld();
        SetEnvironmentVariableA("KOVA_TWAIN_SOURCES", c.sources);
        SetEnvironmentVariableA("KOVA_TWAIN_UI", c.ui);
        PlugInScanner({c.manager ? ProgramFolder() + L"\\twain-dsm\\TWAINDSM.dll" : ProgramFolder() + L"\\none.dll"});
        {
            Window w;
            const std::wstring listed = WritePicture(L"listed.png", "listed");
            // With one picture already listed, both a lost entry and an added one would show up in
            // jobPaths.
            w.frame().AddImage(listed);
            auto chosen = WhenDialogAppears([](CSmallDialog& d) { ASSERT_TRUE(d.Find(L"btnYes")->Activate()); });
            ASSERT_TRUE(w.Click(L"ScannerPage"));
            // A fixed wait, since success here means that nothing happens that could be waited
            // for.
            Pump(1500);
            EXPECT_EQ(*chosen, c.chooser);
            EXPECT_FALSE(w.frame().IsBusy());
            EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{listed}) << "nothing handed over";
            if (*c.message) {
                ASSERT_EQ(Messages().size(), 1u);
                EXPECT_EQ(Messages()[0].key, c.message);
            } else {
                EXPECT_TRUE(Messages().empty());
            }
            EXPECT_FALSE(FindWindowW(L"KovaOCRCopyDialogClass", nullptr)) << "the hint went with the scanner";
        }  // the window releases the manager
        // Comes after the block so that the window is destroyed while its plug-ins are still set.
        Plugins() = MainWindowPlugins{};
    }
}
