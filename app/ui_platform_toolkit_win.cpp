#include "app_settings.h"
#include "toolkit/paint_manager.h"
#include "ui_platform.h"

using toolkit::CPaintManagerUI;

void ConfigureToolkit(HINSTANCE instance, const void* zipData, DWORD zipSize) {
    // Before the first window: windows then get the monitor's own pixels.
    CPaintManagerUI::SetDPIAwareness();
    CPaintManagerUI::SetInstance(instance);
    CPaintManagerUI::SetSkinExt(L".skin");
    CPaintManagerUI::SetSkinPath(Environment().installFolder + L"\\skin\\");
    CPaintManagerUI::SetResourceZip(zipData, zipSize);
}

void RunUiMessageLoop() { CPaintManagerUI::MessageLoop(); }
