// Settings, folders, oem.ini and the registry values, each against the test's
// own folder and registry subtree.
#include <windows.h>
#include <gtest/gtest.h>

#include "app_settings_store.h"
#include "compound_file_writer.h"
#include "test_support.h"
#include "text_table.h"
#include "text_table_source.h"

using namespace testing_support;

namespace {

// INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass as
// a folder.
bool IsFolder(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Loads from a path where no file exists, so each value checked below is the loader's own default;
// the save path falls back to the desktop folder passed in.
TEST(AppSettings, DefaultsWhenConfigIniIsMissing) {
    TestProfile profile(L"settings-defaults");
    AppSettings s;
    s.canUpdate = 99;  // every field must be loaded, not left as it was
    s.hotKey = 99;
    s.remindMergeBatch = 99;
    s.hasNewInstaller = 99;
    std::wstring desktop = profile.path(L"Desktop");
    LoadAppSettingsFrom(s, profile.path(L"config.ini"), desktop);
    EXPECT_EQ(s.filePath, profile.path(L"config.ini"));
    EXPECT_EQ(s.canUpdate, 1);
    EXPECT_EQ(s.savePath, desktop);
    EXPECT_EQ(s.hideWhenClose, 1);
    EXPECT_EQ(s.remindWhenClose, 1);
    EXPECT_EQ(s.remindWhenCopy, 1);
    EXPECT_EQ(s.compressedSizeLimit, 0);
    EXPECT_EQ(s.hotKey, 7536640);
    EXPECT_EQ(s.maxImageSize, 4096);
    EXPECT_EQ(s.useHighQuality, 1);
    EXPECT_EQ(s.remindMergeBatch, 1);
    EXPECT_EQ(s.hasNewInstaller, 0);
    EXPECT_FALSE(FileExists(profile.path(L"config.ini")));  // reading creates nothing
}

// The last argument changes only the default: a missing UseHighQuality gives 0 here and 1 in the
// test above, which omits the argument. A key in the file wins over it.
TEST(AppSettings, HighPrecisionIsOffByDefaultInABuildWithoutServiceAccount) {
    TestProfile profile(L"settings-no-account");
    AppSettings s;
    LoadAppSettingsFrom(s, profile.path(L"config.ini"), profile.path(L"Desktop"), false);
    EXPECT_EQ(s.useHighQuality, 0);
    // What the user chose stays.
    ASSERT_TRUE(WriteSettingTo(profile.path(L"config.ini"), L"General", L"UseHighQuality", 1));
    LoadAppSettingsFrom(s, profile.path(L"config.ini"), profile.path(L"Desktop"), false);
    EXPECT_EQ(s.useHighQuality, 1);
}

// Each value in the file differs from its default in the first test, so a key that is skipped or
// misspelt in the loader shows up here.
TEST(AppSettings, ReadsEveryKeyAndCreatesSavePathWithItsParents) {
    TestProfile profile(L"settings-read");
    std::wstring save = profile.path(L"out\\deeper\\results");
    // Turns each wide character into one byte, which keeps the text only while the profile path is
    // plain ASCII.
    std::string saveAnsi(save.begin(), save.end());
    ASSERT_TRUE(WriteFileBytes(profile.path(L"config.ini"),
                               "[General]\r\nCanUpdate=0\r\nSavePath=" + saveAnsi +
                                   "\r\nHideWhenClose=0\r\nRemindWhenClose=0\r\nRemindWhenCopy=0\r\n"
                                   "CompressedSizeLimit=1\r\nHotKey=0\r\nMaxImageSize=3000\r\nUseHighQuality=0\r\n"
                                   "RemindMergeBatch=0\r\n[Main]\r\nHasNewInstaller=1\r\n"));
    AppSettings s;
    LoadAppSettingsFrom(s, profile.path(L"config.ini"), profile.path(L"Desktop"));
    EXPECT_EQ(s.canUpdate, 0);
    EXPECT_EQ(s.savePath, save);
    // Loading itself creates the save path, here three nested folders below the profile folder.
    EXPECT_TRUE(IsFolder(save));
    // The desktop folder is only the fallback, so it is left alone when the file names a save
    // path.
    EXPECT_FALSE(IsFolder(profile.path(L"Desktop")));
    EXPECT_EQ(s.hideWhenClose, 0);
    EXPECT_EQ(s.remindWhenClose, 0);
    EXPECT_EQ(s.remindWhenCopy, 0);
    EXPECT_EQ(s.compressedSizeLimit, 1);
    EXPECT_EQ(s.hotKey, 0);
    EXPECT_EQ(s.maxImageSize, 3000);  // used as written, even outside the offered sizes
    EXPECT_EQ(s.useHighQuality, 0);
    EXPECT_EQ(s.remindMergeBatch, 0);
    EXPECT_EQ(s.hasNewInstaller, 1);
}

// Goes through the written text as well as the loader, so a wrong file format cannot hide behind a
// reader that shares the same mistake.
TEST(AppSettings, WriteSettingCreatesTheFileAndIsReadBack) {
    TestProfile profile(L"settings-write");
    std::wstring ini = profile.path(L"config.ini");
    // Numbers are stored in decimal: 0x00410003 is 65 * 65536 + 3 = 4259843, the text looked for
    // below.
    ASSERT_TRUE(WriteSettingTo(ini, L"General", L"HotKey", 0x00410003));
    ASSERT_TRUE(WriteSettingTo(ini, L"General", L"CanUpdate", 0));
    ASSERT_TRUE(WriteSettingTo(ini, L"Main", L"HasNewInstaller", 1));
    ASSERT_TRUE(WriteSettingTo(ini, L"General", L"CanUpdate", -5));  // rewrites in place
    std::string text = ReadFileBytes(ini);
    EXPECT_NE(text.find("HotKey=4259843"), std::string::npos) << text;
    EXPECT_NE(text.find("CanUpdate=-5"), std::string::npos) << text;
    // The old value must be gone; a second CanUpdate line added after the first would fail here.
    EXPECT_EQ(text.find("CanUpdate=0"), std::string::npos) << text;
    AppSettings s;
    LoadAppSettingsFrom(s, ini, profile.path(L"Desktop"));
    EXPECT_EQ(s.hotKey, 0x00410003);
    EXPECT_EQ(s.canUpdate, -5);
    EXPECT_EQ(s.hasNewInstaller, 1);

    // The process-wide writer goes to the loaded file.
    LoadAppSettingsFrom(Settings(), ini, profile.path(L"Desktop"));
    // WriteSetting takes no path, so the load into Settings() above has to come first. Settings()
    // keeps naming this test's file afterwards; a later test that uses WriteSetting must load its
    // own.
    EXPECT_TRUE(WriteSetting(L"General", L"RemindWhenCopy", 0));
    EXPECT_NE(ReadFileBytes(ini).find("RemindWhenCopy=0"), std::string::npos);
    // The writer creates a missing file but not the folders above it.
    EXPECT_FALSE(WriteSettingTo(profile.path(L"missing\\folder\\config.ini"), L"General", L"CanUpdate", 1));
}

// The same env is filled three times, so each call must replace what the one before left in the
// user data folder.
TEST(AppEnvironment, FoldersAndTheUserDataFolderOneLevelDeep) {
    TestProfile profile(L"env-folders");
    AppEnvironment env;
    FillEnvironmentFolders(env, L"C:\\Program Files\\KovaOCR\\kovaOCR.exe", profile.path(L"Roaming"),
                           profile.path(L"Desktop"));
    // The install folder is cut from the text of the program path, without a closing backslash; no
    // such program has to exist.
    EXPECT_EQ(env.installFolder, L"C:\\Program Files\\KovaOCR");
    EXPECT_EQ(env.userDataFolder, profile.path(L"Roaming\\KovaOCR"));
    EXPECT_EQ(env.desktopFolder, profile.path(L"Desktop"));
    EXPECT_FALSE(IsFolder(env.userDataFolder));  // its parent is missing: one level only

    // With the parent in place, the same roaming path now gets its KovaOCR folder created.
    CreateDirectoryW(profile.path(L"Roaming").c_str(), nullptr);
    FillEnvironmentFolders(env, L"C:\\KovaOCR\\kovaOCR.exe", profile.path(L"Roaming"), L"");
    EXPECT_TRUE(IsFolder(env.userDataFolder));

    FillEnvironmentFolders(env, L"C:\\KovaOCR\\kovaOCR.exe", L"", L"");  // folder lookups failed
    // Without a roaming folder the result is empty, not "\KovaOCR". Uninstall relies on this when
    // it decides whether to set a log path.
    EXPECT_EQ(env.userDataFolder, L"");
}

// Builds a complete table file, first the stream and then the compound file around it under the
// name "Text", and reads it back the way the program does.
TEST(AppEnvironment, CredentialsAreDecodedFromTheTextTable) {
    TestProfile profile(L"env-credentials");
    texttable::Records records{{"AAI", "MTAwMDE="}, {"AAK", "YXBpLWtleQ"}, {"ASK", "c2VjcmV0!ignored"}};
    std::string stream, error;
    ASSERT_TRUE(texttable::BuildStream(records, KOVA_TEXT_TABLE_MASK, stream, error));
    std::string file = texttable::BuildCompoundFile({{"Text", stream}}, error);
    ASSERT_TRUE(WriteFileBytes(profile.path(L"cn.dat"), file));

    SetTextTableFile(profile.path(L"cn.dat"));
    AppEnvironment env;
    FillEnvironmentCredentials(env);
    EXPECT_EQ(env.appId, "10001");
    // This record has no "=" padding: its 10 characters carry 60 bits, enough for the 7 bytes of
    // "api-key".
    EXPECT_EQ(env.apiKey, "api-key");
    EXPECT_EQ(env.secretKey, "secret");  // decoding stops at the first character outside the alphabet

    // The env still holds the values from above, so a missing table must clear them and not just
    // leave them unread.
    SetTextTableFile(profile.path(L"absent.dat"));
    FillEnvironmentCredentials(env);
    EXPECT_EQ(env.appId, "");
    EXPECT_EQ(env.apiKey, "");
    EXPECT_EQ(env.secretKey, "");
    // The table path is shared by the whole process and must not go on naming this test's file.
    SetTextTableFile(L"");
}

// The first read finds no file and yields the defaults; the second goes into the same env, so
// values from the file must replace them.
TEST(OemSettings, PartnerIdAndServiceSettings) {
    TestProfile profile(L"oem");
    AppEnvironment env;
    ReadOemSettingsFrom(env, profile.path(L"oem.ini"));
    EXPECT_EQ(env.partnerId, L"0");
    EXPECT_EQ(env.cloudHost, kDefaultCloudHost);
    EXPECT_EQ(env.reportAesKey, "Qv7%Lp!204$WUDAF");
    EXPECT_EQ(env.installerPublisher, kDefaultInstallerPublisher);
    EXPECT_EQ(env.reportHost, L"");
    EXPECT_EQ(env.caBundlePath, L"");

    ASSERT_TRUE(WriteFileBytes(profile.path(L"oem.ini"),
                               "[Partner]\r\nId=cn-0042\r\n[Service]\r\nReportHost=report.example.net\r\n"
                               "UpdateHost=update.example.net\r\nCloudHost=127.0.0.1:8443\r\n"
                               "ReportAesKey=0123456789abcdef\r\nInstallerPublisher=Example Ltd\r\n"
                               "CaBundle=C:\\certs\\ca.pem\r\n"));
    ReadOemSettingsFrom(env, profile.path(L"oem.ini"));
    EXPECT_EQ(env.partnerId, L"cn-0042");
    EXPECT_EQ(env.reportHost, L"report.example.net");
    EXPECT_EQ(env.updateHost, L"update.example.net");
    // A port after the host is kept as part of the text.
    EXPECT_EQ(env.cloudHost, L"127.0.0.1:8443");
    EXPECT_EQ(env.reportAesKey, "0123456789abcdef");
    EXPECT_EQ(env.installerPublisher, L"Example Ltd");
    EXPECT_EQ(env.caBundlePath, L"C:\\certs\\ca.pem");
}

// Follows one value through its life: absent, written, its program gone, deleted, and deleted
// again. The enabled check needs both the registry value and an existing program file.
TEST(RegistryValues, AutorunIsWrittenReadAndDeleted) {
    TestProfile profile(L"autorun");
    const wchar_t* key = profile.registryKey().c_str();
    std::wstring program = profile.path(L"Program Files\\kovaOCR.exe");
    CreateDirectoryW(profile.path(L"Program Files").c_str(), nullptr);
    // Two bytes are enough, because the check asks for the file and not for a program that can
    // run.
    ASSERT_TRUE(WriteFileBytes(program, "MZ"));

    EXPECT_FALSE(IsAutorunEnabledAt(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(SetAutorunAt(HKEY_CURRENT_USER, key, program, true));
    wchar_t stored[1024] = {};
    // RegGetValueW counts in bytes, so this is sizeof and not the number of characters. It also
    // makes sure the text ends with a null.
    DWORD size = sizeof stored;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key, L"KovaOCR", RRF_RT_REG_SZ, nullptr, stored, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(stored), L"\"" + program + L"\" /autorun");
    EXPECT_TRUE(IsAutorunEnabledAt(HKEY_CURRENT_USER, key));

    DeleteFileW(program.c_str());  // the program moved away: disabled
    // The registry value is still there at this point; only the file it names is missing.
    EXPECT_FALSE(IsAutorunEnabledAt(HKEY_CURRENT_USER, key));
    ASSERT_TRUE(WriteFileBytes(program, "MZ"));
    ASSERT_TRUE(SetAutorunAt(HKEY_CURRENT_USER, key, program, false));
    EXPECT_FALSE(IsAutorunEnabledAt(HKEY_CURRENT_USER, key));
    // Switching off deletes the value, so a second time reports failure although autorun is off.
    EXPECT_FALSE(SetAutorunAt(HKEY_CURRENT_USER, key, program, false));  // nothing left to delete

    // A value naming a folder is no program.
    ASSERT_TRUE(SetAutorunAt(HKEY_CURRENT_USER, key, profile.path(L"Program Files"), true));
    EXPECT_FALSE(IsAutorunEnabledAt(HKEY_CURRENT_USER, key));
}

TEST(RegistryValues, InstalledVersion) {
    TestProfile profile(L"version");
    // A missing version reads as empty text; ConfigureReports passes such a value on as it is.
    EXPECT_EQ(ReadInstalledVersionAt(HKEY_CURRENT_USER, profile.registryKey().c_str()), L"");
    HKEY h;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, profile.registryKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &h, nullptr),
              ERROR_SUCCESS);
    const wchar_t version[] = L"2.1.0.7";
    // The size of a REG_SZ value is in bytes and includes the closing null: 8 characters of 2
    // bytes make 16.
    RegSetValueExW(h, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version);
    RegCloseKey(h);
    EXPECT_EQ(ReadInstalledVersionAt(HKEY_CURRENT_USER, profile.registryKey().c_str()), L"2.1.0.7");
}

TEST(SystemQueries, OsNameAndBitnessOfThisSystem) {
    wchar_t name[32] = L"unchanged";
    OSVERSIONINFOW info = {};
    // The size field must be set before the call, since it tells RtlGetVersion which structure it
    // was given.
    info.dwOSVersionInfoSize = sizeof info;
    using Fn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // RtlGetVersion gives the real version, while GetVersionEx depends on the program's manifest.
    // The cast through void* avoids a warning about unrelated function types.
    auto rtl = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(rtl, nullptr);
    rtl(&info);
    // Only version 10.0 has a fixed expected name here; on other systems this part is skipped.
    if (info.dwMajorVersion == 10 && info.dwMinorVersion == 0) {
        ASSERT_TRUE(OsName(name, 32));
        EXPECT_STREQ(name, L"windows10");
    }
    // Too small for any name in the table: the shortest, "Vista", needs 6 characters with its
    // null.
    wchar_t tiny[4] = L"abc";
    EXPECT_FALSE(OsName(tiny, 4));  // does not fit: left unchanged
    EXPECT_STREQ(tiny, L"abc");
    // Holds only while the tests are built as a 64-bit program; a 32-bit build on 32-bit Windows
    // would get 32.
    EXPECT_EQ(OsBitness(), 64);  // this is a 64-bit program
}
