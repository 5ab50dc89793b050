// Stands in for the usage-report client until that module is built: keeps the
// settings and says on the debugger output that no report is sent.
#include "diagnostics.h"
#include "report_client.h"

namespace {
ReportClientSettings configured;
}

void ConfigureReportClient(const ReportClientSettings& settings) { configured = settings; }

void SendUninstallReport() {
    DebugTrace(L"usage reports are not built into this program; no uninstall report sent (host '%ls')\n",
               configured.host.c_str());
}
