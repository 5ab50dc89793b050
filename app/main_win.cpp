// Entry of kovaOCR.exe.
#include <windows.h>

#include "startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    return RunKovaOcr(instance, commandLine);
}
