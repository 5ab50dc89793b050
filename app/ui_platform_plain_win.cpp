// The start-up's toolkit calls while no window toolkit is linked: nothing to
// configure, and the plain Win32 message loop.
#include "ui_platform.h"

void ConfigureToolkit(HINSTANCE, const void*, DWORD) {}

void RunUiMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
