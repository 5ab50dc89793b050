#include <windows.h>

#include "win_platform.h"

#include "abi/ansi_module_folder_win.h"

namespace kova::program {

// The engines and settings are found through this folder with ANSI calls: an
// install folder outside the ANSI code page is reached by its short name.
std::string WinDriverPlatform::ModuleFolder() { return engines::AnsiModuleFolder(nullptr); }

// A library by its full path; what it imports comes from its own folder and
// the system folder.
void* WinDriverPlatform::LoadLibraryFile(const std::string& path) {
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// A bare name is looked for in this program's folder and the system folder
// only (the search is restricted at start).
void* WinDriverPlatform::LoadLibraryFromSearchPath(const char* name) { return LoadLibraryA(name); }

void* WinDriverPlatform::Symbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void WinDriverPlatform::UnloadLibrary(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

std::string WinDriverPlatform::CurrentFolder() {
    char path[MAX_PATH] = {};
    DWORD n = GetCurrentDirectoryA(MAX_PATH, path);
    return std::string(path, n < MAX_PATH ? n : 0);
}

void WinDriverPlatform::SetCurrentFolder(const std::string& folder) {
    if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
}

bool WinDriverPlatform::FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int WinDriverPlatform::ReadProfileInt(const std::string& file, const char* section, const char* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, file.c_str()));
}

void WinDriverPlatform::ShowMessage(const std::string& text, const char* title) {
    MessageBoxA(nullptr, text.c_str(), title, MB_OK);
}

bool WinDriverPlatform::PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN) return false;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

}  // namespace kova::program
