// Stands in for the recognizer in the bridge tests. What it does is chosen by
// KOVA_FAKE_RECOGNIZER: "sleep" (never answers in time), "nul" (a block that
// starts with NUL), anything else: that text in the ANSI code page.
#include <windows.h>

#include <cstring>
#include <string>

int main() {
    wchar_t wide[256] = {};
    GetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", wide, 256);
    char mode[512] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, mode, sizeof mode, nullptr, nullptr);
    if (std::strcmp(mode, "sleep") == 0) {
        Sleep(60000);
        return 0;
    }
    std::string block = std::strcmp(mode, "nul") == 0 ? std::string("\0late text", 10) : std::string(mode);
    UINT format = RegisterClipboardFormatA("RZOCR_FMT");
    if (!OpenClipboard(nullptr)) return 0;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, block.size() + 1);
    std::memcpy(GlobalLock(memory), block.c_str(), block.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(format, memory);
    CloseClipboard();
    return 0;
}
