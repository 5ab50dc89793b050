// The update service as the main window uses it: one service for the
// program, configured from the settings and plugged into the window.
#include "app/app_settings.h"
#include "installer_trust.h"
#include "plugins.h"
#include "service/report/report_client.h"
#include "update_service.h"

void PlugInUpdateService() {
    // Never destroyed: a check still running at exit must not find it gone.
    static update::CUpdate& service = *new update::CUpdate();
    UpdateServicePlugin& plugin = Plugins().update;
    if (plugin.dailyCheck) return;  // already plugged in (or replaced by a test)

    update::UpdateConfig config;
    config.host = Environment().updateHost;
    config.userDataFolder = Environment().userDataFolder;
    config.configIni = Settings().filePath;
    config.https = Environment().updateHttps;
    config.installedVersion = ReadInstalledVersion();
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    config.programVersion = update::FileVersion(program);
    config.installerTrusted = [publisher = Environment().installerPublisher](const std::wstring& file) {
        return update::InstallerTrust(file, publisher);
    };
    config.installerVersion = update::FileVersion;
    config.startInstaller = update::StartInstallerSilently;
    config.sendReport = [](int typeId) { report::Reports().SendAction(typeId); };
    service.Configure(std::move(config));

    plugin.setOwner = [](HWND owner) { service.SetOwner(owner); };
    plugin.hasWaitingInstaller = [] { return service.InstallerPending(); };
    plugin.askAndInstall = [](HWND owner) {
        service.SetOwner(owner);
        return service.OfferInstaller();
    };
    plugin.isChecking = [] { return service.IsChecking(); };
    plugin.dailyCheck = [] { service.DailyCheck(); };
    plugin.manualCheck = [](HWND owner, int iconId) {
        service.ManualCheck(owner, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId)));
    };
}
