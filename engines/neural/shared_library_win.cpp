/*
 * Wraps the Win32 loader behind an opaque handle that is really an HMODULE; a failed load gives
 * null and a reason built from the error code and the system's text for it.
 */
#include <windows.h>

#include <cstdio>

#include "shared_library.h"
#include "wide_path_win.h"

namespace kova::neural {

void* OpenSharedLibrary(const std::string& path, std::string& reason) {
    // The library's own imports (the Visual C++ runtime) are looked up beside
    // it and in the system folder, never in the current folder.
    HMODULE library = LoadLibraryExW(WidePath(path).c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) {
        // Taken first, since later API calls may overwrite the thread's last error.
        DWORD error = GetLastError();
        char text[512] = {};
        // Without IGNORE_INSERTS, messages holding %1 would need arguments, and none are passed.
        DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                 sizeof text, nullptr);
        while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = 0;
        char code[32];
        std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(error));
        // When the system has no text, n is 0 and the reason ends at the code.
        reason = "cannot load " + path + ": " + code + (n ? std::string(" (") + text + ")" : std::string());
    }
    return library;
}

void* SharedLibrarySymbol(void* library, const char* name) {
    return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

void CloseSharedLibrary(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace kova::neural
