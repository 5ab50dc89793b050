// One code-page library (qngb32.dll and its siblings); KOVA_CODE_PAGE names
// the Windows code page it converts to. The "inner" code carries the lead
// byte in its low byte, because the recognizer appends the low byte first.
#include <windows.h>

#include "../abi/engine_abi.h"

#ifndef KOVA_CODE_PAGE
#error "KOVA_CODE_PAGE must name a Windows code page"
#endif

KOVA_EXPORT uint16_t KOVA_ENGINE_CALL UnicodeToInner(uint16_t unicode) {
    if (unicode == 0) return 0;
    wchar_t wide = static_cast<wchar_t>(unicode);
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(KOVA_CODE_PAGE, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes,
                                nullptr, &usedDefault);
    if (n <= 0 || n > 2 || usedDefault) return 0;
    auto lead = static_cast<uint8_t>(bytes[0]);
    return n == 1 ? lead : static_cast<uint16_t>(lead | static_cast<uint8_t>(bytes[1]) << 8);
}

// Nothing to prepare: the system's conversion tables are always there.
KOVA_EXPORT void KOVA_ENGINE_CALL LoadCodeLibrary() {}
