// A second process for the harness smoke test: puts a text and a block in a
// registered clipboard format on the clipboard, then exits.
#include <windows.h>

#include <cstring>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const wchar_t* text = argv[1];
    UINT format = RegisterClipboardFormatW(argv[2]);
    if (!OpenClipboard(nullptr)) return 3;
    EmptyClipboard();
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(mem), text, bytes);
    GlobalUnlock(mem);
    bool ok = SetClipboardData(format, mem) != nullptr;
    CloseClipboard();
    return ok ? 0 : 4;
}
