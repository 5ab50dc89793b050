/*
 * Checks the start switches, the autorun value, the Windows names, the bitness and the log time
 * stamp with fixed inputs. The functions under test take their values as arguments, so the results
 * do not depend on the machine. Most tests walk a table of cases, and where a line or value is the
 * input it is printed on failure.
 */
#include <gtest/gtest.h>

#include "command_line.h"
#include "log_line.h"
#include "system_values.h"

// A switch counts anywhere in the line, even inside a longer word such as "x/uninstallx". The
// action and the autorun flag are asked for separately, so "/install /autorun" gives Install and
// true.
TEST(StartSwitches, UninstallWinsOverInstallAndAutorunIsSeparate) {
    struct Case {
        const wchar_t* line;
        StartAction action;
        bool autorun;
    } cases[] = {
        {L"", StartAction::Normal, false},
        {L"/autorun", StartAction::Normal, true},
        {L"/uninstall", StartAction::Uninstall, false},
        {L"/install", StartAction::Install, false},
        {L"x/uninstallx /install", StartAction::Uninstall, false},  // contains "/install" too
        {L"/install /autorun", StartAction::Install, true},         // autorun is only used on a normal start
        {L"/autorun /uninstall", StartAction::Uninstall, true},
        {L"/INSTALL /Autorun", StartAction::Normal, false},         // case-sensitive
        {L"\"C:\\a b\\kovaOCR.exe\" /autorun", StartAction::Normal, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseStartAction(c.line), c.action) << c.line;
        EXPECT_EQ(HasAutorunSwitch(c.line), c.autorun) << c.line;
    }
}

// A quoted value is cut at its second quote, an unquoted one before " /autorun". A value with only
// the opening quote takes the second way and keeps that quote.
TEST(AutorunValue, CommandAndPathRoundTrip) {
    // Quoted: unquoted, "D:\My Apps\k.exe /autorun" would start D:\My.exe.
    EXPECT_EQ(AutorunCommand(L"D:\\My Apps\\KovaOCR\\kovaOCR.exe"), L"\"D:\\My Apps\\KovaOCR\\kovaOCR.exe\" /autorun");
    struct Case {
        const wchar_t* value;
        const wchar_t* path;
    } cases[] = {
        {L"\"C:\\a b\\k.exe\" /autorun", L"C:\\a b\\k.exe"},
        {L"\"C:\\a b\\k.exe\"", L"C:\\a b\\k.exe"},
        {L"C:\\a b\\k.exe /autorun", L"C:\\a b\\k.exe"},  // written by older versions
        {L"C:\\k.exe", L"C:\\k.exe"},
        {L"C:\\k.exe/autorun", L"C:\\k.exe/autorun"},  // needs the space
        {L"\"C:\\k.exe /autorun", L"\"C:\\k.exe"},     // no closing quote: as written
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(AutorunProgramPath(c.value), c.path) << c.value;
    EXPECT_EQ(AutorunProgramPath(AutorunCommand(L"C:\\a b\\k.exe")), L"C:\\a b\\k.exe");
}

// Each row must match an entry of the table in OsNameForVersion. Windows 11 reports itself as
// 10.0, so it gets "windows10" as well.
TEST(OsNames, KnownVersionsAndOthers) {
    struct Case {
        unsigned major, minor;
        const wchar_t* name;
    } cases[] = {{5, 0, L"Windows2000"}, {5, 1, L"WindowsXP"}, {5, 2, L"Windows2003"}, {6, 0, L"Vista"},
                 {6, 1, L"Windows7"},    {6, 2, L"Windows8"},  {6, 3, L"Windows8.1"},  {10, 0, L"windows10"}};
    for (const Case& c : cases) {
        ASSERT_NE(OsNameForVersion(c.major, c.minor), nullptr);
        EXPECT_STREQ(OsNameForVersion(c.major, c.minor), c.name);
    }
    // The lookup is exact: an unlisted minor, a higher major and a lower major each give nullptr,
    // not the nearest name.
    EXPECT_EQ(OsNameForVersion(6, 4), nullptr);
    EXPECT_EQ(OsNameForVersion(11, 0), nullptr);
    EXPECT_EQ(OsNameForVersion(4, 0), nullptr);
}

// Only a program that is neither 64-bit nor under WOW64 yields 32.
TEST(OsBitness, SixtyFourBitProgramsAndWow64) {
    EXPECT_EQ(OsBitness(true, false), 64);  // a 64-bit program is never under WOW64
    EXPECT_EQ(OsBitness(false, true), 64);
    EXPECT_EQ(OsBitness(false, false), 32);
}

// The arguments are month, day, hour, minute, second. Without padding the stamps differ in length,
// so they do not sort as text.
TEST(LogTimeStamp, MonthFirstWithoutPadding) {
    EXPECT_EQ(LogTimeStamp(7, 3, 9, 5, 3), "[7/3 9:5:3]-");
    EXPECT_EQ(LogTimeStamp(12, 31, 23, 59, 59), "[12/31 23:59:59]-");
    EXPECT_EQ(LogTimeStamp(1, 1, 0, 0, 0), "[1/1 0:0:0]-");
}
