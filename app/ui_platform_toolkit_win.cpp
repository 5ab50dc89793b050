#include "app_settings.h"
#include "toolkit/paint_manager.h"
#include "ui_platform.h"

using toolkit::CPaintManagerUI;

void ConfigureToolkit(HINSTANCE instance, const void* zipData, DWORD zipSize) {
    CPaintManagerUI::SetInstance(instance);
    CPaintManagerUI::SetSkinExt(L".skin");
    CPaintManagerUI::SetSkinPath(Environment().installFolder + L"\\skin\\");
    CPaintManagerUI::SetResourceZip(zipData, zipSize);
}

void RunUiMessageLoop() { CPaintManagerUI::MessageLoop(); }
