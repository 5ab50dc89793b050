// The report client against a plain HTTP double on a loopback port, and the
// uninstall report of kovaOCR.exe.
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "http_double.h"
#include "md5.h"
#include "report_client.h"
#include "report_payload.h"
#include "test_support.h"

using namespace report;
using namespace testing_support;

namespace {

const char kKey[] = "Qv7%Lp!204$WUDAF";

class ReportClientTest : public ::testing::Test {
protected:
    ReportClientTest() : profile_(L"report_client") {}

    ReportClientSettings Settings(const std::wstring& host) {
        ReportClientSettings s;
        s.host = host;
        s.osName = L"windows10";
        s.channelCode = L"7";
        s.version = L"2.0.1";
        s.osBits = 64;
        s.aesKey = kKey;
        s.https = false;  // the double speaks plain HTTP
        return s;
    }
    ReportRegistry Registry() {
        ReportRegistry r;
        r.machineRoot = HKEY_CURRENT_USER;
        r.userRoot = HKEY_CURRENT_USER;
        r.subKey = profile_.registryKey();
        return r;
    }
    void SetInstallerName(const wchar_t* name) {
        RegSetKeyValueW(HKEY_CURRENT_USER, profile_.registryKey().c_str(), L"InstallerName", REG_SZ, name,
                        DWORD((wcslen(name) + 1) * sizeof(wchar_t)));
    }
    // The stored AdId; empty when there is none.
    std::wstring StoredAdId() {
        wchar_t value[64] = {};
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, profile_.registryKey().c_str(), L"AdId", RRF_RT_REG_SZ, nullptr, value,
                         &size) != ERROR_SUCCESS)
            return {};
        return value;
    }
    // The body a report of these fields must carry.
    std::string Expected(const ReportClient& client, int typeId, const std::string& adId) {
        ReportFields f;
        f.typeId = typeId;
        f.osBit = 64;
        f.channelCode = "7";
        f.version = "2.0.1";
        f.machineCode = client.machineCode();
        f.os = "windows10";
        f.adId = adId;
        return EncodeReportBody(ReportJson(f), kKey);
    }

    TestProfile profile_;
    HttpDouble host_;
};

}  // namespace

TEST_F(ReportClientTest, PostsTheEncryptedPayloadAndReadsTheAnswer) {
    ASSERT_TRUE(host_.listening());
    ReportClient client;
    client.Configure(Settings(host_.host()), Registry());
    EXPECT_EQ(client.machineCode().size(), 32u) << "the digest of the machine id";

    struct Case {
        HttpDouble::Reply reply;
        bool accepted;
    } cases[] = {
        {{200, "1"}, true},
        {{200, "12"}, true},
        {{200, "0"}, false},
        {{200, "error"}, false},
        {{200, "1", false}, false},  // no Content-Length: nothing is read
        {{500, ""}, false},
    };
    std::vector<HttpDouble::Reply> replies;
    for (const Case& c : cases) replies.push_back(c.reply);
    host_.Script(replies);
    for (const Case& c : cases) EXPECT_EQ(client.SendAction(kDailyCheckReport), c.accepted) << c.reply.body;

    auto requests = host_.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/action.ashx");
    EXPECT_NE(requests[0].headers.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos)
        << requests[0].headers;
    EXPECT_EQ(requests[0].body, Expected(client, kDailyCheckReport, ""));
}

TEST_F(ReportClientTest, AnswerIsCappedAndATricklingHostCannotHoldTheCaller) {
    // A huge answer is read only as far as an answer can go.
    host_.Script({{200, "1" + std::string(100000, '0')}});
    std::wstring answer;
    EXPECT_TRUE(ReportClient::PostForm(L"http://" + host_.host() + L"/action.ashx", "body", answer));
    EXPECT_EQ(answer.size(), 4096u);

    // One byte every 200 ms keeps every read alive for a minute and more.
    host_.Script({{200, std::string(400, '1'), true, 200}});
    DWORD start = GetTickCount();
    EXPECT_FALSE(ReportClient::PostForm(L"http://" + host_.host() + L"/action.ashx", "body", answer, 2000));
    EXPECT_LT(GetTickCount() - start, 10000u);
    EXPECT_EQ(answer, L"");
}

TEST_F(ReportClientTest, InstallReportDerivesTheAdIdOnce) {
    ReportClient client;
    client.Configure(Settings(host_.host()), Registry());
    SetInstallerName(L"C:\\Downloads\\KovaOCRSetup_1234.exe");
    host_.Script({{200, "1"}, {200, "1"}, {200, "1"}});

    // Other reports only read the AdId: none is stored yet.
    EXPECT_TRUE(client.SendAction(kDailyCheckReport));
    EXPECT_EQ(StoredAdId(), L"");
    // The install report derives and stores it.
    EXPECT_TRUE(client.SendAction(kInstallReport));
    EXPECT_EQ(StoredAdId(), L"1234");
    // From now on every report carries it, and a stored one is never replaced.
    SetInstallerName(L"KovaOCRSetup_999.exe");
    EXPECT_TRUE(client.SendAction(kInstallerDownloadedReport));
    EXPECT_EQ(StoredAdId(), L"1234");

    auto requests = host_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].body, Expected(client, kDailyCheckReport, ""));
    EXPECT_EQ(requests[1].body, Expected(client, kInstallReport, "1234"));
    EXPECT_EQ(requests[2].body, Expected(client, kInstallerDownloadedReport, "1234"));
}

TEST_F(ReportClientTest, NothingIsSentWithoutHostOrKeyAndAnUnreachableHostFails) {
    ReportClient noHost;
    noHost.Configure(Settings(L""), Registry());
    EXPECT_FALSE(noHost.SendAction(kDailyCheckReport));

    ReportClientSettings badKey = Settings(host_.host());
    badKey.aesKey = "short";
    ReportClient noKey;
    noKey.Configure(badKey, Registry());
    EXPECT_FALSE(noKey.SendAction(kDailyCheckReport));
    EXPECT_TRUE(host_.Requests().empty());

    // A port nobody listens on (the double's, once it is gone).
    std::wstring closed;
    {
        HttpDouble gone;
        closed = gone.host();
    }
    ReportClient unreachable;
    unreachable.Configure(Settings(closed), Registry());
    DWORD start = GetTickCount();
    EXPECT_FALSE(unreachable.SendAction(kDailyCheckReport));
    EXPECT_LT(GetTickCount() - start, 15000u);
}

TEST_F(ReportClientTest, ReportsGoOverHttpsUnlessTheHostHasNone) {
    // By default a report is never sent in the clear: the plain double sees
    // no request it could read.
    ReportClientSettings secure = Settings(host_.host());
    secure.https = true;
    host_.Script({{200, "1"}, {200, "1"}});
    ReportClient client;
    client.Configure(secure, Registry());
    EXPECT_FALSE(client.SendAction(kDailyCheckReport));
    for (const auto& r : host_.Requests()) EXPECT_NE(r.method, "POST") << "a report went out in plain HTTP";
}

TEST_F(ReportClientTest, DeviceCodeCannotBeMatchedAcrossVendors) {
    ReportClient a, b, again;
    a.Configure(Settings(host_.host()), Registry());
    ReportClientSettings otherVendor = Settings(host_.host());
    otherVendor.aesKey = "0123456789abcdef";
    b.Configure(otherVendor, Registry());
    again.Configure(Settings(host_.host()), Registry());
    ASSERT_EQ(a.machineCode().size(), 32u);
    EXPECT_EQ(a.machineCode().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(a.machineCode(), again.machineCode()) << "stable for one vendor";
    EXPECT_NE(a.machineCode(), b.machineCode()) << "two vendors' codes of one machine match";
    // Not the plain digest of the machine id, which anyone can compute.
    wchar_t guid[64] = {};
    DWORD size = sizeof guid;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid", RRF_RT_REG_SZ,
                           nullptr, guid, &size),
              ERROR_SUCCESS);
    std::wstring wide = guid;
    EXPECT_NE(a.machineCode(), Md5Hex(std::string(wide.begin(), wide.end())));
}

TEST_F(ReportClientTest, UninstallSwitchSendsTheUninstallReport) {
    // kovaOCR.exe reads the report host from oem.ini in its folder.
    const std::wstring oem = BinFolder() + L"\\oem.ini";
    const std::string saved = FileExists(oem) ? ReadFileBytes(oem) : std::string();
    const bool hadOem = FileExists(oem);
    const std::wstring wideHost = host_.host();
    const std::string host(wideHost.begin(), wideHost.end());
    ASSERT_TRUE(WriteFileBytes(oem, "[Partner]\r\nId=7\r\n[Service]\r\nReportHttps=0\r\nReportHost=" + host + "\r\n"));
    host_.Script({{200, "1"}});

    int code = RunProcess(L"\"" + BinFolder() + L"\\kovaOCR.exe\" /uninstall", 60000);

    if (hadOem) WriteFileBytes(oem, saved);
    else DeleteFileW(oem.c_str());
    EXPECT_EQ(code, 0);
    auto requests = host_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/action.ashx");
    // The uninstall report of a client configured as the program configures its own.
    ReportClientSettings s;
    s.host = host_.host();
    wchar_t os[64] = {};
    if (OsName(os, 64)) s.osName = os;
    s.channelCode = L"7";
    s.version = ReadInstalledVersion();
    s.osBits = OsBitness();
    s.aesKey = kKey;
    s.https = false;
    ReportClient same;
    same.Configure(s);
    EXPECT_EQ(requests[0].body, same.BuildBody(kUninstallReport));
    EXPECT_NE(requests[0].body, same.BuildBody(kDailyCheckReport));
}
