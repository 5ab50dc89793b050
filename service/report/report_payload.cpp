/*
 * Turns report fields into JSON text, then encrypts that text and encodes the result as Base64. An
 * advertising id stays text until the JSON is built, where AdIdNumber converts it.
 * AdIdFromInstallerName applies the same conversion to reject names that carry no positive number.
 */
#include "report_payload.h"

#include <json/value.h>
#include <json/writer.h>

#include <limits>

#include "aes128.h"
#include "base64.h"

namespace report {

std::string ReportJson(const ReportFields& f) {
    Json::Value v(Json::objectValue);
    v["AppId"] = f.appId;
    v["AppApiId"] = f.appApiId;
    v["TypeId"] = f.typeId;
    v["OsBit"] = f.osBit;
    v["ChannelCode"] = f.channelCode;
    v["Version"] = f.version;
    v["MachineCode"] = f.machineCode;
    v["Os"] = f.os;
    v["AdId"] = Json::Int64(AdIdNumber(f.adId));
    return v.toStyledString();
}

std::string EncodeReportBody(std::string_view json, std::string_view key) {
    std::string cipher = EncryptAesEcbPkcs7(key, json);
    // Padding gives even an empty text one cipher block, so an empty cipher can only mean a
    // rejected key.
    return cipher.empty() ? std::string() : EncodeBase64(cipher);
}

int64_t AdIdNumber(std::string_view adId) {
    int64_t n = 0;
    for (char c : adId) {
        if (c < '0' || c > '9') break;
        int digit = c - '0';
        // Tested before multiplying, so n * 10 + digit cannot overflow.
        if (n > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::numeric_limits<int64_t>::max();
        n = n * 10 + digit;
    }
    return n;
}

std::wstring AdIdFromInstallerName(std::wstring_view name) {
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring_view::npos) name.remove_prefix(slash + 1);
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring_view::npos) name = name.substr(0, dot);
    size_t mark = name.find(L'_');
    // A dash counts only when there is no underscore: "Setup-5_12.exe" gives "12".
    if (mark == std::wstring_view::npos) mark = name.find(L'-');
    if (mark == std::wstring_view::npos) return {};
    std::wstring_view id = name.substr(mark + 1);
    std::string digits;
    for (wchar_t c : id) {
        if (c < L'0' || c > L'9') break;
        digits += char(c);
    }
    // The digits only validate: "12ab" passes as 12 and is returned whole, while "0" and "ab" are
    // rejected.
    if (id.empty() || AdIdNumber(digits) <= 0) return {};
    return std::wstring(id);
}

}  // namespace report
