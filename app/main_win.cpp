// Entry of kovaOCR.exe.
#include <windows.h>

#include "dll_search_win.h"
#include "startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    RestrictDllSearch();
    return RunKovaOcr(instance, commandLine);
}
