// The update service against a plain HTTP double standing in for the update
// host; prompts go to a sink that records their keys.
#include <gtest/gtest.h>

#include <chrono>

#include "app/message_box.h"
#include "http_double.h"
#include "installer_trust.h"
#include "test_support.h"
#include "update_service.h"

using namespace testing_support;
using namespace update;

namespace {

using Reply = HttpDouble::Reply;

// Gives each test its own profile, HTTP double and configuration. The callbacks read the fixture's
// members when they are called, so a test can change trust_, today_ or answer_ and the change
// reaches a CUpdate that is already configured.
class UpdateServiceTest : public ::testing::Test {
protected:
    UpdateServiceTest() : profile_(L"update_service") {
        config_.host = host_.host();
        config_.https = false;  // the double speaks plain HTTP
        config_.userDataFolder = profile_.folder();
        config_.configIni = profile_.path(L"config.ini");
        config_.installedVersion = L"2.0.0";
        config_.programVersion = L"2.0.0.0";
        config_.userKey = profile_.registryKey();
        // A missing file is refused whatever trust_ says, as InstallerTrust does, so a test cannot
        // pass on a file that was not there.
        config_.installerTrusted = [this](const std::wstring& file) {
            return FileExists(file) ? trust_ : Trust::Refused;
        };
        // The scripted installer is only filler bytes without a version record, so its version has
        // to come from the fixture.
        config_.installerVersion = [this](const std::wstring&) { return installerFileVersion_; };
        config_.startInstaller = [this](const std::wstring& file) {
            started_.push_back(file);
            return true;
        };
        config_.sendReport = [this](int type) { reports_.push_back(type); };
        config_.today = [this] { return today_; };
        // The sink outlives the fixture unless it is taken out, and it holds this; the destructor
        // resets it so that no later prompt reaches a destroyed object.
        SetMessageSink([this](const std::wstring& key, const std::wstring&, unsigned) {
            prompts_.push_back(key);
            return answer_;
        });
    }
    ~UpdateServiceTest() override { SetMessageSink(nullptr); }

    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (const auto& r : host_.Requests()) paths.push_back(r.path);
        return paths;
    }
    // A missing entry reads as 0, the same as a cleared flag.
    int HasNewInstaller() { return GetPrivateProfileIntW(L"Main", L"HasNewInstaller", 0, config_.configIni.c_str()); }
    // Empty when no refusal is recorded.
    std::wstring RefusedVersion() {
        wchar_t text[64] = {};
        GetPrivateProfileStringW(L"Main", L"RefusedVersion", L"", text, 64, config_.configIni.c_str());
        return text;
    }
    // Runs one daily check to its end and then moves the date, since a second check on the same
    // day does nothing. The day stays within 1 to 28: 15 becomes 16, and 28 becomes 28 % 28 + 1 =
    // 1.
    void RunAutomatic(CUpdate& u) {
        u.DailyCheck();
        u.WaitForCheck(30000);
        today_ = today_ % 28 + 1;  // a later check runs on the next day
    }
    // Leaves the date alone: the menu's check does not depend on the day.
    void RunManual(CUpdate& u) {
        u.ManualCheck(nullptr, nullptr);
        u.WaitForCheck(30000);
    }
    // An installer downloaded earlier and flagged as waiting.
    void PlaceWaitingInstaller(const CUpdate& u) {
        // The path comes from the service, so u has to be configured before this call.
        WriteFileBytes(u.InstallerPath(), installer_);
        WritePrivateProfileStringW(L"Main", L"HasNewInstaller", L"1", config_.configIni.c_str());
    }

    TestProfile profile_;
    HttpDouble host_;
    UpdateConfig config_;
    Trust trust_ = Trust::Trusted;
    std::wstring installerFileVersion_ = L"2.0.10.0";
    int today_ = 15;
    // Declining is the default, so no installer starts unless a test answers yes.
    int answer_ = IDNO;
    std::vector<int> reports_;
    std::vector<std::wstring> prompts_;
    std::vector<std::wstring> started_;
    const std::string installer_ = "MZ" + std::string(20000, 'i');
};

}  // namespace

TEST_F(UpdateServiceTest, AutomaticCheckDownloadsANewerInstaller) {
    config_.installedVersion = L"2.0.9";  // numerically older than 2.0.10
    config_.programVersion = L"2.0.9.0";
    // A leftover in the user data folder, which the check is expected to remove.
    WriteFileBytes(profile_.path(L"cd.dat"), "left by an older version");
    host_.Script({{200, "version=2.0.10\r\n"}, {200, installer_}});
    CUpdate u;
    u.Configure(config_);
    RunAutomatic(u);

    EXPECT_EQ(Paths(), (std::vector<std::string>{"/windows/newversion.htm", "/windows/KovaOCRSetup.exe"}))
        << "nothing is downloaded that nothing reads";
    EXPECT_FALSE(FileExists(profile_.path(L"cd.dat")));
    EXPECT_EQ(ReadFileBytes(u.InstallerPath()), installer_);
    // No partial file may remain beside the finished installer.
    EXPECT_FALSE(FileExists(u.InstallerPath() + L".upd"));
    EXPECT_EQ(HasNewInstaller(), 1);
    // 3 is the daily report and 4 the one for a completed download, in that order.
    EXPECT_EQ(reports_, (std::vector<int>{3, 4}));
    EXPECT_TRUE(prompts_.empty()) << "the automatic check shows nothing";
    EXPECT_TRUE(u.InstallerPending());
}

// An installer is scripted as the second reply in each row, so a single request shows that the
// service chose not to ask for it, not that there was none to get.
TEST_F(UpdateServiceTest, AutomaticCheckDownloadsOnlyWhatItMay) {
    struct Case {
        const char* name;
        std::string versionFile;
        int canUpdate;
        const wchar_t* programVersion;
    } cases[] = {
        {"same version", "version=2.0.0", 1, L"2.0.0.0"},
        {"same version with CR LF", "version=2.0.0\r\n", 1, L"2.0.0.0"},
        {"older version", "version=1.9.12", 1, L"2.0.0.0"},
        {"capital V is no version", "Version=9.9.9", 1, L"2.0.0.0"},
        {"not a version", "version=latest", 1, L"2.0.0.0"},
        {"downloads switched off", "version=2.0.1", 0, L"2.0.0.0"},
        {"the running program is newer already", "version=2.0.1", 1, L"2.0.2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config_.programVersion = c.programVersion;
        // Written for each row because config.ini lasts through the loop: the row after "downloads
        // switched off" needs its 1 back.
        WritePrivateProfileStringW(L"General", L"CanUpdate", std::to_wstring(c.canUpdate).c_str(),
                                   config_.configIni.c_str());
        host_.Script({{200, c.versionFile}, {200, installer_}});
        reports_.clear();
        // The double keeps its requests from row to row, so only the difference belongs to this
        // one.
        size_t before = host_.Requests().size();
        CUpdate u;
        u.Configure(config_);
        RunAutomatic(u);
        EXPECT_EQ(host_.Requests().size() - before, 1u) << "the version file only";
        EXPECT_FALSE(FileExists(u.InstallerPath()));
        EXPECT_EQ(reports_, std::vector<int>{3}) << "the daily report goes out anyway";
        EXPECT_EQ(HasNewInstaller(), 0);
    }
}

// Each row goes through three checks: an automatic one that downloads and refuses, one on the next
// day that stops at the version file, and a manual one that downloads again in spite of the
// recorded refusal.
TEST_F(UpdateServiceTest, RefusedInstallerIsNeitherKeptNorFetchedDailyButTheMenuSaysSo) {
    struct Case {
        const char* name;
        bool trusted;
        const wchar_t* fileVersion;
    } cases[] = {
        {"signature or publisher wrong", false, L"2.0.1.0"},
        {"older than the running program (a downgrade)", true, L"1.9.0.0"},
        {"the same version as the running program", true, L"2.0.0.0"},
        {"no version record", true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trust_ = c.trusted ? Trust::Trusted : Trust::Refused;
        installerFileVersion_ = c.fileVersion;
        // A null value deletes the entry. Without this the refusal of 2.0.1 from the row before
        // would stop the first download here.
        WritePrivateProfileStringW(L"Main", L"RefusedVersion", nullptr, config_.configIni.c_str());
        reports_.clear();
        prompts_.clear();
        CUpdate u;
        u.Configure(config_);

        host_.Script({{200, "version=2.0.1"}, {200, installer_}});
        size_t before = host_.Requests().size();
        RunAutomatic(u);
        // The installer is fetched before it is refused, since its signature and version can only
        // be read from the file.
        EXPECT_EQ(host_.Requests().size() - before, 2u);
        EXPECT_FALSE(FileExists(u.InstallerPath()));
        EXPECT_EQ(HasNewInstaller(), 0);
        EXPECT_EQ(reports_, std::vector<int>{3}) << "a refused installer is not reported as downloaded";
        EXPECT_EQ(RefusedVersion(), L"2.0.1");
        EXPECT_FALSE(u.InstallerPending());

        // The next day the same version is not fetched again.
        host_.Script({{200, "version=2.0.1"}, {200, installer_}});
        before = host_.Requests().size();
        RunAutomatic(u);
        EXPECT_EQ(host_.Requests().size() - before, 1u);

        // The menu tries again and tells the user.
        host_.Script({{200, "version=2.0.1"}, {200, installer_}});
        RunManual(u);
        EXPECT_EQ(prompts_, std::vector<std::wstring>{L"UpdateRefused"});
        EXPECT_FALSE(FileExists(u.InstallerPath()));
        EXPECT_TRUE(started_.empty());
    }
    // A newer version is fetched again, and once accepted the refusal is forgotten.
    trust_ = Trust::Trusted;
    installerFileVersion_ = L"2.0.2.0";
    // 2.0.2 differs from the remembered 2.0.1, so the record does not hold back this download.
    host_.Script({{200, "version=2.0.2"}, {200, installer_}});
    CUpdate u;
    u.Configure(config_);
    RunAutomatic(u);
    EXPECT_EQ(HasNewInstaller(), 1);
    EXPECT_EQ(RefusedVersion(), L"");
}

TEST_F(UpdateServiceTest, InstallerThatCannotBeCheckedNowIsTriedAgainLater) {
    // The revocation lists cannot be had: no refusal is remembered, and the
    // next daily check fetches the installer again.
    trust_ = Trust::Undecided;
    CUpdate u;
    u.Configure(config_);
    host_.Script({{200, "version=2.0.1"}, {200, installer_}});
    RunAutomatic(u);
    EXPECT_FALSE(FileExists(u.InstallerPath()));
    EXPECT_EQ(RefusedVersion(), L"");
    host_.Script({{200, "version=2.0.1"}, {200, installer_}});
    RunManual(u);
    // The user is told of a failed update, not of a refused one, because nothing was found wrong
    // with the installer.
    EXPECT_EQ(prompts_, std::vector<std::wstring>{L"UpdateFail"}) << "told as a refusal";

    trust_ = Trust::Trusted;
    host_.Script({{200, "version=2.0.1"}, {200, installer_}});
    // Two further requests, the version file and the installer, show that neither earlier attempt
    // blocked this one.
    size_t before = host_.Requests().size();
    RunAutomatic(u);
    EXPECT_EQ(host_.Requests().size() - before, 2u) << "not fetched again";
    EXPECT_EQ(HasNewInstaller(), 1);
}

TEST_F(UpdateServiceTest, WaitingInstallerIsOfferedOnceAndGoesOnceInstalled) {
    CUpdate u;
    u.Configure(config_);
    PlaceWaitingInstaller(u);
    ASSERT_TRUE(u.InstallerPending());

    // "No": nothing starts and the program goes on; the offer comes back next start.
    answer_ = IDNO;
    // False tells the caller to carry on; true, further down, that the installer was started.
    EXPECT_FALSE(u.OfferInstaller());
    EXPECT_TRUE(started_.empty());
    EXPECT_TRUE(FileExists(u.InstallerPath()));

    answer_ = IDYES;
    EXPECT_TRUE(u.OfferInstaller());
    EXPECT_EQ(started_, std::vector<std::wstring>{u.InstallerPath()});
    EXPECT_EQ(prompts_, (std::vector<std::wstring>{L"HasUpdate", L"HasUpdate"}));

    // After the update the program starts with the installer's version recorded.
    config_.installedVersion = L"2.0.10";
    // A second object plays the next start of the program and finds the same folder and
    // config.ini.
    CUpdate after;
    after.Configure(config_);
    EXPECT_FALSE(after.InstallerPending());
    EXPECT_FALSE(FileExists(after.InstallerPath())) << "the installed installer is deleted";
    EXPECT_EQ(HasNewInstaller(), 0);
    prompts_.clear();
    EXPECT_FALSE(after.OfferInstaller());
    EXPECT_TRUE(prompts_.empty());

    // An installer that stops verifying (replaced on disk) is dropped too.
    PlaceWaitingInstaller(u);
    trust_ = Trust::Refused;
    // Asked of the same object that offered this file before, so the verdict is taken anew and not
    // remembered from the earlier call.
    EXPECT_FALSE(u.InstallerPending());
    EXPECT_FALSE(FileExists(u.InstallerPath()));
    EXPECT_EQ(HasNewInstaller(), 0);
}

TEST_F(UpdateServiceTest, InstallerSwappedAfterItsCheckNeverRuns) {
    CUpdate u;
    u.Configure(config_);
    PlaceWaitingInstaller(u);
    const std::wstring path = u.InstallerPath();
    // While the user reads the prompt, another program tries to put its own
    // file in the checked installer's place, in each way it could.
    std::vector<bool> swapped;
    // Replaces the fixture's sink, because the attempts have to happen while the prompt is open,
    // between the check and the start. It refers to locals of this test, so no prompt may come
    // after the test ends; the destructor then removes it.
    SetMessageSink([&](const std::wstring& key, const std::wstring&, unsigned) {
        prompts_.push_back(key);
        // Three ways in turn: writing over the file, renaming another onto it and deleting it.
        // Each has to fail, which needs the service to keep the file open without sharing writing
        // or deletion until the installer has started.
        swapped.push_back(WriteFileBytes(path, "MZ swapped"));
        WriteFileBytes(path + L".other", "MZ swapped");
        swapped.push_back(MoveFileExW((path + L".other").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE);
        swapped.push_back(DeleteFileW(path.c_str()) != FALSE);
        return IDYES;
    });
    std::string startedBytes;
    config_.startInstaller = [&](const std::wstring& file) {
        // Read at the moment of starting, so the bytes are those that would run. It also shows
        // that the hold still allows reading, without which the installer could not be launched.
        startedBytes = ReadFileBytes(file);
        return true;
    };
    // Configured a second time so that the service gets the new start callback.
    u.Configure(config_);
    EXPECT_TRUE(u.OfferInstaller());
    EXPECT_EQ(prompts_, std::vector<std::wstring>{L"HasUpdate"});
    EXPECT_EQ(swapped, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(startedBytes, installer_) << "the file that started is not the one that was checked";
    // The rename failed, so the second file is still there.
    DeleteFileW((path + L".other").c_str());
}

TEST_F(UpdateServiceTest, OnceADayAndTheInstallReportFirst) {
    DWORD one = 1;
    // The value asks for the install report, which goes out ahead of the daily one and removes the
    // request.
    RegSetKeyValueW(HKEY_CURRENT_USER, profile_.registryKey().c_str(), L"SendInstallMessage", REG_DWORD, &one,
                    sizeof one);
    host_.Script({{200, "version=2.0.0"}});
    CUpdate u;
    u.Configure(config_);
    // Called directly and not through RunAutomatic, which would move the date and spoil the
    // same-day check below.
    u.DailyCheck();
    u.WaitForCheck(30000);
    EXPECT_EQ(reports_, (std::vector<int>{1, 3}));
    DWORD size = 0;
    // Without a buffer the call only tells whether the value exists, so any result but success
    // means it was deleted.
    EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, profile_.registryKey().c_str(), L"SendInstallMessage", RRF_RT_ANY,
                           nullptr, nullptr, &size),
              ERROR_SUCCESS) << "the install report is sent once";
    DWORD day = 0;
    // The size is read as the buffer's capacity and overwritten with the length, so it has to be
    // set again before this call.
    size = sizeof day;
    RegGetValueW(HKEY_CURRENT_USER, profile_.registryKey().c_str(), L"UpdateDay", RRF_RT_REG_DWORD, nullptr, &day,
                 &size);
    EXPECT_EQ(day, 15u);

    // The same day again: nothing; the next day: a check.
    u.DailyCheck();
    u.WaitForCheck(30000);
    EXPECT_EQ(host_.Requests().size(), 1u);
    host_.Script({{200, "version=2.0.0"}});
    today_ = 16;
    u.DailyCheck();
    u.WaitForCheck(30000);
    EXPECT_EQ(host_.Requests().size(), 2u);
}

TEST_F(UpdateServiceTest, ManualCheckTellsTheUser) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;  // version file, installer
        std::vector<std::wstring> prompts;
        int hasNewInstaller;
    } cases[] = {
        {"no version file", {{404, ""}, {404, ""}}, {L"NoVersion"}, 0},
        {"not newer", {{200, "version=2.0.0"}}, {L"NotUpdate"}, 0},
        {"not newer, CR LF", {{200, "version=2.0.0\r\n"}}, {L"NotUpdate"}, 0},
        {"download fails", {{200, "version=2.1"}, {500, ""}}, {L"UpdateFail"}, 0},
        {"downloaded", {{200, "version=2.1"}, {200, installer_}}, {L"HasUpdate"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the flag, and the next line the file, because with an installer waiting the
        // manual check would offer it and request nothing.
        WritePrivateProfileStringW(L"Main", L"HasNewInstaller", L"0", config_.configIni.c_str());
        DeleteFileW((profile_.folder() + L"\\KovaOCRSetup.exe").c_str());
        host_.Script(c.replies);
        prompts_.clear();
        reports_.clear();
        CUpdate u;
        u.Configure(config_);
        RunManual(u);
        EXPECT_EQ(prompts_, c.prompts);
        EXPECT_EQ(HasNewInstaller(), c.hasNewInstaller);
        // A manual check sends no daily report, only the 4 once an installer has been downloaded.
        EXPECT_EQ(reports_, c.hasNewInstaller ? std::vector<int>{4} : std::vector<int>{});
    }
    EXPECT_TRUE(started_.empty()) << "answered no";
    // With an installer waiting, the menu offers it instead of checking.
    size_t before = host_.Requests().size();
    prompts_.clear();
    CUpdate u;
    u.Configure(config_);
    // No wait is needed: the offer is made before the call returns and no check is started.
    u.ManualCheck(nullptr, nullptr);
    EXPECT_EQ(prompts_, std::vector<std::wstring>{L"HasUpdate"});
    EXPECT_EQ(host_.Requests().size(), before);
}

TEST_F(UpdateServiceTest, HttpsHostNeverFallsBackToPlainHttp) {
    config_.https = true;
    config_.versionDeadlineMs = 5000;
    host_.Script({{200, "version=9.0"}, {200, "version=9.0"}, {200, "version=9.0"}});
    CUpdate u;
    u.Configure(config_);
    RunManual(u);
    EXPECT_EQ(prompts_, std::vector<std::wstring>{L"NoVersion"});
    // The method is looked at, not the number of requests, since the opening bytes of a handshake
    // may be recorded as a request too.
    for (const auto& r : host_.Requests()) EXPECT_NE(r.method, "GET") << "a plain request went out: " << r.path;
}

TEST_F(UpdateServiceTest, DownloadNeedsStatus200TheWholeContentLengthAndLimits) {
    const std::wstring target = profile_.path(L"file.bin");
    DownloadLimits small;
    // One byte less than the ten-byte body, so the size limit alone makes that row fail.
    small.maxBytes = 9;
    struct Case {
        const char* name;
        Reply reply;
        DownloadLimits limits;
        bool ok;
    } cases[] = {
        {"whole", {200, "0123456789"}, {}, true},
        {"no Content-Length", {200, "0123456789", false}, {}, false},
        {"not found", {404, "0123456789"}, {}, false},
        {"larger than allowed", {200, "0123456789"}, small, false},
    };
    for (const Case& c : cases) {
        // The file of an earlier row must not be mistaken for the result of this one.
        DeleteFileW(target.c_str());
        host_.Script({c.reply});
        EXPECT_EQ(CUpdate::DownloadToFile(L"http://" + host_.host() + L"/f", target, c.limits), c.ok) << c.name;
        // A failed download leaves no file behind, so a target that exists is a complete one.
        EXPECT_EQ(FileExists(target), c.ok) << c.name;
    }
    EXPECT_FALSE(CUpdate::DownloadToFile(L"not a url", target));
}

TEST_F(UpdateServiceTest, TricklingHostCannotHoldADownloadOrTheVersionCheck) {
    const std::wstring target = profile_.path(L"file.bin");
    DeleteFileW(target.c_str());
    DownloadLimits limits;
    // The deadline bounds the whole transfer and stepMs a single wait. A byte every 100 ms stays
    // well below the 1000 ms step, so only the deadline can end this, after about 15 of the 200
    // bytes.
    limits.deadlineMs = 1500;
    limits.stepMs = 1000;
    // 200 bytes, one every 100 ms: 20 s in all, but never a second of silence.
    host_.Script({{200, std::string(200, 'x'), true, 100}});
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(CUpdate::DownloadToFile(L"http://" + host_.host() + L"/f", target, limits));
    // Far above the 1.5 s deadline to allow for a slow machine, yet below the 20 s of the full
    // transfer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(FileExists(target));

    // 11 characters and 200 spaces make 211 bytes, about 21 s at this pace.
    host_.Script({{200, "version=9.0" + std::string(200, ' '), true, 100}});
    start = std::chrono::steady_clock::now();
    // Only the time counts here, so the result is dropped; three attempts take about 4.5 s, well
    // under the bound.
    CUpdate::FetchText(L"http://" + host_.host() + L"/windows/newversion.htm", 1500);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "three attempts of 1.5 s";
}

// Uses the real functions instead of the fixture's callbacks. The unsigned copy fails at the
// signature, while the missing file and the empty publisher are refused before any signature is
// looked at.
TEST(InstallerFiles, UnsignedOrMissingFilesAreNotTrusted) {
    TestProfile profile(L"installer_trust");
    const std::wstring unsigned_ = profile.path(L"KovaOCRSetup.exe");
    ASSERT_TRUE(CopyFileW((BinFolder() + L"\\kovaOCR.exe").c_str(), unsigned_.c_str(), FALSE));
    EXPECT_FALSE(InstallerSignedBy(unsigned_, L"KovaOCR"));
    EXPECT_FALSE(InstallerSignedBy(profile.path(L"missing.exe"), L"KovaOCR"));
    EXPECT_FALSE(InstallerSignedBy(unsigned_, L""));
}

TEST(InstallerFiles, FileVersionComesFromTheVersionRecord) {
    EXPECT_EQ(FileVersion(BinFolder() + L"\\kovaOCR.exe"), KOVA_VERSION_TEXT);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_EQ(FileVersion(self), L"") << "a program without a version record";
    // A missing file and one without a version record both give an empty text, so a caller cannot
    // tell them apart.
    EXPECT_EQ(FileVersion(BinFolder() + L"\\missing.exe"), L"");
}
