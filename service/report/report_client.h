// The usage-report client: one object for the program, configured at
// start-up, sending one encrypted "action" report per event over HTTPS (plain
// HTTP only where the operator says the host has no HTTPS).
// Reports are fire-and-forget: a failed one is neither retried nor shown.
#pragma once
#include <windows.h>

#include <string>

#include "app/report_client.h"

namespace report {

// Where the client finds and keeps its registry values.
struct ReportRegistry {
    HKEY machineRoot = HKEY_LOCAL_MACHINE;  // "InstallerName"
    HKEY userRoot = HKEY_CURRENT_USER;      // "AdId"
    std::wstring subKey = L"Software\\KovaOCR";
};

class ReportClient {
public:
    void Configure(const ReportClientSettings& settings, const ReportRegistry& registry = {});

    // Builds, encodes and posts one report on the calling thread; true when
    // the service accepted it. Nothing is sent while no host is set.
    bool SendAction(int typeId);
    // The encoded report of that type, as SendAction would post it.
    std::string BuildBody(int typeId);

    // The advertising id: the stored one, else (deriving) the one the
    // installer's name carries, which is then stored; empty when none.
    std::wstring GetAdId(bool derive);

    // POSTs the body as it is to the URL (no proxy); answer is the reply
    // text (at most 4096 bytes) when the reply had a Content-Length. True
    // when the request was sent and answered within the deadline.
    static bool PostForm(const std::wstring& url, const std::string& body, std::wstring& answer,
                         DWORD deadlineMs = kPostDeadlineMs);
    static constexpr DWORD kPostDeadlineMs = 15000;

    // The device's code in the reports: a keyed digest of the system's
    // machine id under the vendor's report key, 32 hexadecimal digits.
    const std::string& machineCode() const { return machineCode_; }

private:
    ReportRegistry registry_;
    std::wstring host_;
    bool https_ = true;
    int appId_ = 21;
    int appApiId_ = 11;
    int osBit_ = 32;
    std::string channelCode_, version_, machineCode_, os_, aesKey_;
    std::string body_;
};

// The program's one client.
ReportClient& Reports();

}  // namespace report
