// run.log lines and the crash filter (watched from outside the crashing process).
#include <windows.h>
#include <gtest/gtest.h>

#include <regex>

#include "app_settings.h"
#include "dialog_driver.h"
#include "diagnostics.h"
#include "diagnostics_internal.h"
#include "test_support.h"

using namespace testing_support;
using namespace dialog_driver;

namespace {

// The year is fixed because a log line shows no year. Fields not set here, such as the
// milliseconds, stay zero.
SYSTEMTIME At(WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t = {};
    t.wYear = 2026;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

// Single-digit values show that the stamp is not zero-padded: the line starts with "[7/3 9:5:3]-",
// which is 12 bytes. The length checks below count on that 12.
void FixedClock(SYSTEMTIME* now) { *now = At(7, 3, 9, 5, 3); }

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogClock(FixedClock);
        SetLogFilePath(log.c_str());
    }
    void TearDown() override { SetLogClock(nullptr); }
    TestProfile profile{L"log"};
    // Built from profile, so it must stay declared after it; members are initialised in order of
    // declaration.
    std::wstring log = profile.path(L"run.log");
};

}  // namespace

TEST_F(LogTest, LineHasTheTimeStampAndAnsiText) {
    WriteLog(L"SaveTextToFile fail,err=%d", 5);
    EXPECT_EQ(ReadFileBytes(log), "[7/3 9:5:3]-SaveTextToFile fail,err=5\r\n");
    // The expected bytes are the GBK codes of the two characters, two bytes each, so this holds
    // only where the ANSI conversion gives GBK.
    EXPECT_EQ(BuildLogLine(At(12, 31, 23, 59, 59), L"中文"), "[12/31 23:59:59]-\xD6\xD0\xCE\xC4\r\n");
}

TEST_F(LogTest, LinesAreAppendedToAnExistingLog) {
    ASSERT_TRUE(WriteFileBytes(log, "earlier line\r\n"));
    WriteLog(L"first %s", L"one");
    WriteLog(L"[OnListButtonDiff] GetStringFromFile fail.");
    EXPECT_EQ(ReadFileBytes(log),
              "earlier line\r\n[7/3 9:5:3]-first one\r\n[7/3 9:5:3]-[OnListButtonDiff] GetStringFromFile fail.\r\n");
}

// The longest line is 527 bytes: 12 of stamp, 513 of text, 2 of line end. Two-byte characters
// alone fill 512, giving 526; one "a" before them shifts the pairs and fills all 513. A cut
// through a character would leave half a pair.
TEST_F(LogTest, OverLongMessagesAreCutAtAWholeCharacter) {
    struct Case {
        std::wstring message;
        std::string unit;  // ANSI bytes of one character
    } cases[] = {{std::wstring(600, L'a'), "a"}, {std::wstring(600, L'中'), "\xD6\xD0"},
                 {L"a" + std::wstring(600, L'中'), "\xD6\xD0"}};
    for (const Case& c : cases) {
        std::string line = BuildLogLine(At(7, 3, 9, 5, 3), c.message);
        SCOPED_TRACE(line.size());
        ASSERT_LE(line.size(), 527u);
        EXPECT_GE(line.size(), 526u);  // nothing lost beyond what must go
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
        std::string text = line.substr(12, line.size() - 14);
        // Drops the single leading "a" of the third case, so that what remains divides evenly into
        // two-byte characters.
        if (c.message[0] == L'a' && c.unit.size() == 2) text = text.substr(1);
        ASSERT_EQ(text.size() % c.unit.size(), 0u);
        for (size_t i = 0; i < text.size(); i += c.unit.size()) ASSERT_EQ(text.substr(i, c.unit.size()), c.unit) << i;
    }
    // Through WriteLog the message is first limited to 511 characters.
    WriteLog(L"%s", std::wstring(700, L'b').c_str());
    std::string written = ReadFileBytes(log);
    // The BuildLogLine calls above only return strings, so the file holds just this one line: 12 +
    // 511 + 2 = 525 bytes.
    EXPECT_EQ(written.size(), 12u + 511u + 2u);
}

TEST_F(LogTest, ALockedLogDropsTheLineAndKeepsTheFile) {
    ASSERT_TRUE(WriteFileBytes(log, "kept\r\n"));
    // Share mode 0 makes other attempts to open the file fail until the handle is closed. It is
    // closed before the file is read back, as that read needs to open it too.
    HANDLE held = CreateFileW(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WriteLog(L"lost");
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(log), "kept\r\n");
    SetLogFilePath(profile.path(L"no such folder\\run.log").c_str());
    WriteLog(L"nowhere to go");  // must not crash or create folders
    EXPECT_FALSE(FileExists(profile.path(L"no such folder")));
}

TEST(CrashFilter, WritesTheDumpAndShowsTheCodeAndAddress) {
    TestProfile profile(L"crash");
    std::wstring command = L"\"" + ProgramFolder() + L"\\crash_probe.exe\" \"" + profile.folder() + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

    HWND box = WaitForWindow(L"#32770", L"except", 30000);
    std::wstring text;
    // Sampled while the message is still open, which proves that the dump is written before the
    // user is told. It is checked further down, after the clean-up.
    bool dumpBeforeMessage = FileExists(profile.path(L"Error.tmp"));
    if (box) {
        text = MessageBoxText(box);
        std::vector<std::wstring> buttons = VisibleChildTexts(box, L"Button");
        EXPECT_EQ(buttons.size(), 1u);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
    // Ends a probe that hangs, for instance when its message was never found, so it does not
    // outlive the test.
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    // The fatal checks come after the process has ended and its handles are closed; an ASSERT
    // returns at once and would skip that.
    ASSERT_NE(box, nullptr) << "no crash message appeared";
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the crashed process did not end";
    EXPECT_TRUE(dumpBeforeMessage);
    std::wsmatch m;
    // c0000005 is the access violation raised by the probe's write through a null pointer. The
    // address changes with where the code is loaded, so any lower-case hex number will do.
    EXPECT_TRUE(std::regex_match(text, m, std::wregex(L"程序发生异常崩溃\\( code:c0000005 address:[0-9a-f]+ \\)"))) << text;
    std::string dump = ReadFileBytes(profile.path(L"Error.tmp"));
    ASSERT_GE(dump.size(), 32u);
    // "MDMP" is the signature at the start of a Windows minidump.
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
}
