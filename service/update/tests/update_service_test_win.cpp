// The update service against a plain HTTP double standing in for the update
// host; prompts go to a sink that records their keys.
#include <gtest/gtest.h>

#include "app/message_box.h"
#include "http_double.h"
#include "installer_trust.h"
#include "test_support.h"
#include "update_service.h"

using namespace testing_support;
using namespace update;

namespace {

using Reply = HttpDouble::Reply;

class UpdateServiceTest : public ::testing::Test {
protected:
    UpdateServiceTest() : profile_(L"update_service") {
        config_.host = host_.host();
        config_.userDataFolder = profile_.folder();
        config_.configIni = profile_.path(L"config.ini");
        config_.installedVersion = L"2.0.0";
        config_.userKey = profile_.registryKey();
        config_.installerTrusted = [this](const std::wstring& file) { return trusted_ && FileExists(file); };
        config_.sendReport = [this](int type) { reports_.push_back(type); };
        config_.today = [this] { return today_; };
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
    int HasNewInstaller() { return GetPrivateProfileIntW(L"Main", L"HasNewInstaller", 0, config_.configIni.c_str()); }
    void RunAutomatic(CUpdate& u) {
        u.DailyCheck();
        u.WaitForCheck(30000);
    }

    TestProfile profile_;
    HttpDouble host_;
    UpdateConfig config_;
    bool trusted_ = true;
    int today_ = 15;
    int answer_ = IDNO;
    std::vector<int> reports_;
    std::vector<std::wstring> prompts_;
    const std::string installer_ = "MZ" + std::string(20000, 'i');
};

}  // namespace

TEST_F(UpdateServiceTest, AutomaticCheckDownloadsANewerInstaller) {
    host_.Script({{200, "cab data"}, {200, "version=2.0.1\n"}, {200, installer_}});
    CUpdate u;
    u.Configure(config_);
    RunAutomatic(u);

    EXPECT_EQ(Paths(), (std::vector<std::string>{"/windows/cd.cab", "/windows/newversion.htm",
                                                  "/windows/KovaOCRSetup.exe"}));
    EXPECT_EQ(ReadFileBytes(profile_.path(L"cd.dat")), "cab data");
    EXPECT_EQ(ReadFileBytes(u.InstallerPath()), installer_);
    EXPECT_FALSE(FileExists(u.InstallerPath() + L".upd"));
    EXPECT_EQ(HasNewInstaller(), 1);
    EXPECT_EQ(reports_, (std::vector<int>{3, 4}));
    EXPECT_TRUE(prompts_.empty()) << "the automatic check shows nothing";
    EXPECT_TRUE(u.InstallerPending());
    trusted_ = false;
    EXPECT_FALSE(u.InstallerPending()) << "an installer that is not trusted is never offered";
}

TEST_F(UpdateServiceTest, AutomaticCheckDownloadsOnlyWhatItMay) {
    struct Case {
        const char* name;
        std::string versionFile;
        int canUpdate;
    } cases[] = {
        {"same version", "version=2.0.0", 1},
        {"ordinal: 2.0.10 is below 2.0.9", "version=2.0.10", 1},
        {"capital V is no version", "Version=9.9.9", 1},
        {"downloads switched off", "version=2.0.1", 0},
    };
    config_.installedVersion = L"2.0.9";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config_.installedVersion = std::string(c.name).rfind("ordinal", 0) == 0 ? L"2.0.9" : L"2.0.0";
        WritePrivateProfileStringW(L"General", L"CanUpdate", std::to_wstring(c.canUpdate).c_str(),
                                   config_.configIni.c_str());
        host_.Script({{200, "cab"}, {200, c.versionFile}, {200, installer_}});
        reports_.clear();
        size_t before = host_.Requests().size();
        CUpdate u;
        u.Configure(config_);
        u.DailyCheck();
        u.WaitForCheck(30000);
        today_ += 1;  // the next case runs on the next day
        EXPECT_EQ(host_.Requests().size() - before, 2u) << "cd.cab and the version file only";
        EXPECT_FALSE(FileExists(u.InstallerPath()));
        EXPECT_EQ(reports_, std::vector<int>{3}) << "the daily report goes out anyway";
        EXPECT_EQ(HasNewInstaller(), 0);
    }
}

TEST_F(UpdateServiceTest, OnceADayAndTheInstallReportFirst) {
    DWORD one = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, profile_.registryKey().c_str(), L"SendInstallMessage", REG_DWORD, &one,
                    sizeof one);
    host_.Script({{200, "cab"}, {200, "version=2.0.0"}});
    CUpdate u;
    u.Configure(config_);
    RunAutomatic(u);
    EXPECT_EQ(reports_, (std::vector<int>{1, 3}));
    DWORD size = 0;
    EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, profile_.registryKey().c_str(), L"SendInstallMessage", RRF_RT_ANY,
                           nullptr, nullptr, &size),
              ERROR_SUCCESS) << "the install report is sent once";
    DWORD day = 0;
    size = sizeof day;
    RegGetValueW(HKEY_CURRENT_USER, profile_.registryKey().c_str(), L"UpdateDay", RRF_RT_REG_DWORD, nullptr, &day,
                 &size);
    EXPECT_EQ(day, 15u);

    // The same day again: nothing; the next day: a check.
    RunAutomatic(u);
    EXPECT_EQ(host_.Requests().size(), 2u);
    host_.Script({{200, "cab"}, {200, "version=2.0.0"}});
    today_ = 16;
    RunAutomatic(u);
    EXPECT_EQ(host_.Requests().size(), 4u);
}

TEST_F(UpdateServiceTest, ManualCheckTellsTheUser) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;  // version file, cd.cab, installer
        std::vector<std::wstring> prompts;
        int hasNewInstaller;
    } cases[] = {
        {"no version file", {{404, ""}, {404, ""}}, {L"NoVersion"}, 0},
        {"not newer", {{200, "version=2.0.0"}, {200, "cab"}}, {L"NotUpdate"}, 0},
        {"download fails", {{200, "version=2.1"}, {200, "cab"}, {500, ""}}, {L"UpdateFail"}, 0},
        {"downloaded", {{200, "version=2.1"}, {200, "cab"}, {200, installer_}}, {L"HasUpdate"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WritePrivateProfileStringW(L"Main", L"HasNewInstaller", L"0", config_.configIni.c_str());
        DeleteFileW((profile_.folder() + L"\\KovaOCRSetup.exe").c_str());
        host_.Script(c.replies);
        prompts_.clear();
        reports_.clear();
        CUpdate u;
        u.Configure(config_);
        u.ManualCheck(nullptr, nullptr);
        u.WaitForCheck(30000);
        EXPECT_EQ(prompts_, c.prompts);
        EXPECT_EQ(HasNewInstaller(), c.hasNewInstaller);
        EXPECT_EQ(reports_, c.hasNewInstaller ? std::vector<int>{4} : std::vector<int>{});
    }
    // With an installer waiting, the menu offers it instead of checking.
    size_t before = host_.Requests().size();
    prompts_.clear();
    CUpdate u;
    u.Configure(config_);
    u.ManualCheck(nullptr, nullptr);
    EXPECT_EQ(prompts_, std::vector<std::wstring>{L"HasUpdate"});
    EXPECT_EQ(host_.Requests().size(), before);
}

TEST_F(UpdateServiceTest, DownloadNeedsStatus200AndTheWholeContentLength) {
    const std::wstring target = profile_.path(L"file.bin");
    struct Case {
        const char* name;
        Reply reply;
        bool ok;
    } cases[] = {
        {"whole", {200, "0123456789"}, true},
        {"no Content-Length", {200, "0123456789", false}, false},
        {"not found", {404, "0123456789"}, false},
    };
    for (const Case& c : cases) {
        DeleteFileW(target.c_str());
        host_.Script({c.reply});
        EXPECT_EQ(CUpdate::DownloadToFile(L"http://" + host_.host() + L"/f", target), c.ok) << c.name;
        EXPECT_EQ(FileExists(target), c.ok) << c.name;
    }
    EXPECT_FALSE(CUpdate::DownloadToFile(L"not a url", target));
}

TEST(InstallerTrust, UnsignedOrMissingFilesAreNotTrusted) {
    TestProfile profile(L"installer_trust");
    const std::wstring unsigned_ = profile.path(L"KovaOCRSetup.exe");
    ASSERT_TRUE(CopyFileW((BinFolder() + L"\\kovaocr-cli.exe").c_str(), unsigned_.c_str(), FALSE));
    EXPECT_FALSE(InstallerSignedBy(unsigned_, L"KovaOCR"));
    EXPECT_FALSE(InstallerSignedBy(profile.path(L"missing.exe"), L"KovaOCR"));
    EXPECT_FALSE(InstallerSignedBy(unsigned_, L""));
}
