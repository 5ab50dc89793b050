// What the start-up hands to the usage-report client (service/report).
#pragma once
#include <string>

struct ReportClientSettings {
    std::wstring host;          // reporting service host (oem.ini [Service] ReportHost)
    bool https = true;          // oem.ini [Service] ReportHttps; false only for a host without HTTPS
    int appId = 21;
    int apiId = 11;
    std::wstring osName;        // OsName(), empty when unnamed
    std::wstring channelCode;   // partnerId
    std::wstring version;       // installed version from the registry
    int osBits = 32;            // OsBitness()
    std::string aesKey;         // oem.ini [Service] ReportAesKey (16 characters)
};

void ConfigureReportClient(const ReportClientSettings& settings);
// Sends the uninstall action report (type 2) and waits for it.
void SendUninstallReport();
