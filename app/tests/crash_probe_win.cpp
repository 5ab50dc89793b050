// Crashes on purpose with the crash filter installed.
//   crash_probe.exe <user data folder>
#include <windows.h>

#include "app_settings.h"
#include "diagnostics.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    Environment().userDataFolder = argv[1];
    InstallCrashFilter();
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
