#include "report_client.h"

#include <bcrypt.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bounded_call.h"
#include "report_payload.h"
#include "ansi_text.h"
#include "text_encoding.h"
#include "service/wininet_request.h"

namespace report {
namespace {

// A string value, or nothing when it is not there.
bool ReadString(HKEY root, const std::wstring& subKey, const wchar_t* name, std::wstring& value) {
    DWORD type = 0, size = 0;
    if (RegGetValueW(root, subKey.c_str(), name, RRF_RT_REG_SZ, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(root, subKey.c_str(), name, RRF_RT_REG_SZ, &type, buffer.data(), &size) != ERROR_SUCCESS)
        return false;
    value = buffer.data();
    return true;
}

// HMAC-SHA256 of message under key; empty when the system cannot compute it.
std::string KeyedDigest(const std::string& key, const std::string& message) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
        return {};
    std::string digest(32, '\0');
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCryptCreateHash(algorithm, &hash, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                               ULONG(key.size()), 0) == 0;
    ok = ok && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())), ULONG(message.size()),
                              0) == 0;
    ok = ok && BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), ULONG(digest.size()), 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok ? digest : std::string();
}

// An opaque identifier of the device: the system's machine id digested under
// the vendor's report key, so that the id itself never leaves the machine and
// the codes two vendors receive cannot be matched.
std::string DeviceCode(const std::string& key) {
    std::wstring machineGuid;
    if (key.empty() ||
        !ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid", machineGuid) ||
        machineGuid.empty())
        return {};
    const std::string digest = KeyedDigest(key, NarrowAnsi(machineGuid));
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < 16 && i < digest.size(); ++i) {
        hex += kHex[uint8_t(digest[i]) >> 4];
        hex += kHex[uint8_t(digest[i]) & 15];
    }
    return hex;
}

}  // namespace

ReportClient& Reports() {
    // Never destroyed: the update worker may still be sending at exit.
    static ReportClient& client = *new ReportClient();
    return client;
}

void ReportClient::Configure(const ReportClientSettings& s, const ReportRegistry& registry) {
    registry_ = registry;
    host_ = s.host;
    https_ = s.https;
    appId_ = s.appId;
    appApiId_ = s.apiId;
    osBit_ = s.osBits;
    channelCode_ = NarrowAnsi(s.channelCode);
    version_ = NarrowAnsi(s.version);
    os_ = NarrowAnsi(s.osName);
    aesKey_ = s.aesKey;
    machineCode_ = DeviceCode(aesKey_);
}

std::wstring ReportClient::GetAdId(bool derive) {
    std::wstring adId;
    if (ReadString(registry_.userRoot, registry_.subKey, L"AdId", adId)) return adId;
    if (!derive) return {};
    std::wstring installer;
    if (!ReadString(registry_.machineRoot, registry_.subKey, L"InstallerName", installer)) return {};
    adId = AdIdFromInstallerName(installer);
    if (adId.empty()) return {};
    HKEY key = nullptr;
    if (RegCreateKeyExW(registry_.userRoot, registry_.subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        // Stored without its terminating null, as the installer's tools expect.
        RegSetValueExW(key, L"AdId", 0, REG_SZ, reinterpret_cast<const BYTE*>(adId.c_str()),
                       DWORD(adId.size() * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    return adId;
}

std::string ReportClient::BuildBody(int typeId) {
    ReportFields f;
    f.appId = appId_;
    f.appApiId = appApiId_;
    f.typeId = typeId;
    f.osBit = osBit_;
    f.channelCode = channelCode_;
    f.version = version_;
    f.machineCode = machineCode_;
    f.os = os_;
    f.adId = NarrowAnsi(GetAdId(typeId == kInstallReport));
    return EncodeReportBody(ReportJson(f), aesKey_);
}

bool ReportClient::SendAction(int typeId) {
    if (host_.empty()) return false;
    body_ = BuildBody(typeId);
    if (body_.empty()) return false;  // no usable key
    std::wstring answer;
    if (!PostForm((https_ ? L"https://" : L"http://") + host_ + L"/action.ashx", body_, answer)) return false;
    return _wtoi(answer.c_str()) >= 1;
}

namespace {

// The answer is a number: more than this is not an answer of the service.
constexpr DWORD kAnswerCap = 4096;

bool PostOnce(const std::wstring& url, const std::string& body, std::string& bytes) {
    wininet::UrlParts parts;
    if (!wininet::CrackUrl(url, parts)) return false;

    wininet::Handle session{InternetOpenW(L"", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)};
    if (!session.h) return false;
    wininet::SetTimeouts(session.h, 5000);
    wininet::Handle connection{
        InternetConnectW(session.h, parts.host, parts.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)};
    if (!connection.h) return false;
    const DWORD secure = parts.secure ? INTERNET_FLAG_SECURE : 0;
    wininet::Handle request{HttpOpenRequestW(connection.h, L"POST", parts.path, nullptr, nullptr, nullptr,
                                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | secure, 0)};
    if (!request.h) return false;
    static const wchar_t kHeaders[] = L"Content-Type: application/x-www-form-urlencoded";
    if (!HttpSendRequestW(request.h, kHeaders, DWORD(-1), const_cast<char*>(body.data()), DWORD(body.size())))
        return false;

    unsigned long long length = 0;
    if (!wininet::ContentLength(request.h, length)) return true;  // sent, but nothing to read
    // Never sized by what the host announces.
    bytes.assign(size_t(std::min<unsigned long long>(length, kAnswerCap)), '\0');
    DWORD got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        if (!InternetReadFile(request.h, bytes.data() + got, DWORD(bytes.size()) - got, &n) || n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return true;
}

}  // namespace

bool ReportClient::PostForm(const std::wstring& url, const std::string& body, std::wstring& answer,
                            DWORD deadlineMs) {
    answer.clear();
    // A report must not hold up its caller for long whatever the host does
    // (the uninstall report runs before the program ends).
    bool sent = false;
    std::string bytes;
    bounded::RunWithin(std::chrono::milliseconds(deadlineMs), [&sent, &bytes, url, body](bounded::Call& call) {
        std::string got;
        const bool ok = PostOnce(url, body, got);
        if (!call.Claim()) return;
        sent = ok;
        bytes = std::move(got);
    });
    answer = UTF8ToWide(bytes);
    return sent;
}

}  // namespace report

void ConfigureReportClient(const ReportClientSettings& settings) { report::Reports().Configure(settings); }

void SendUninstallReport() { report::Reports().SendAction(report::kUninstallReport); }
