// The usage report's payload: the JSON object describing the installation,
// its encoding for the wire, and the advertising-id rules.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace report {

// Strings are in the ANSI code page, as they go into the JSON text.
struct ReportFields {
    int appId = 21;
    int appApiId = 11;
    int typeId = 0;
    int osBit = 32;
    std::string channelCode;
    std::string version;
    std::string machineCode;
    std::string os;
    std::string adId;  // text; the payload carries its leading number
};

// Report types.
enum ReportType { kInstallReport = 1, kUninstallReport = 2, kDailyCheckReport = 3, kInstallerDownloadedReport = 4 };

// The object as jsoncpp writes it styled: members on their own lines,
// indented with a tab, in ascending key order, a line feed at the end.
std::string ReportJson(const ReportFields& fields);

// AES-128-ECB with PKCS#7 under the 16-byte key, then Base64. Empty when the
// key is not 16 bytes.
std::string EncodeReportBody(std::string_view json, std::string_view key);

// The number the payload carries for an advertising id: its leading decimal
// digits (saturating at the 64-bit limit), 0 when there are none.
int64_t AdIdNumber(std::string_view adId);

// The advertising id an installer's file name carries: the name without
// folders and extension, the text after its first "_" (or, without one, its
// first "-"); valid only when that text is not empty and its leading digits
// make a number above 0. Empty when the name carries none.
std::wstring AdIdFromInstallerName(std::wstring_view installerName);

}  // namespace report
