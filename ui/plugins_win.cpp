/*
 * Builds the shared plug-in table on first use with the local reader and ShellExecuteW filled in;
 * the other parts stay empty until plugged in.
 */
#include "plugins.h"

#include <shellapi.h>

#include "app/message_box.h"
#include "local/local_recognizer_bridge.h"

MainWindowPlugins& Plugins() {
    static MainWindowPlugins plugins = [] {
        MainWindowPlugins p;
        p.localReader = [] { return std::make_unique<LocalRecognizerBridge>(); };
        p.shellOpen = [](HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters, int show) {
            // ShellExecuteW's HINSTANCE is really a number; OpenAddress compares it with 32.
            return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, verb, file, parameters, nullptr, show));
        };
        return p;
    }();
    return plugins;
}

void ShowNotInThisBuild(HWND owner) {
    ShowMessage(L"NotInThisBuild", owner, 64, L"此版本暂不包含该功能。");
}
