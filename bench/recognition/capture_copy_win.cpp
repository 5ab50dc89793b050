// Capture to clipboard: the time from the end of a screen capture (the
// overlay has saved its JPEG and posts WM_SCREENCUT_SAVED) to the recognised
// text on the clipboard, through the real main window with local recognition
// first (UseHighQuality=0) and CopyOnCapture on.
//
//   kova-capture-copy.exe BIN_FOLDER PICTURE [ROUNDS]
//
// BIN_FOLDER is a build's program folder (recognition\, language\, skin\).
// The picture is saved as the overlay saves a capture (JPEG, quality 60)
// and recognised ROUNDS times (default 5); one line per round, then the
// median. Exit code 1 when a round ends without text on the clipboard.
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "jpeg_save.h"
#include "main_frame.h"
#include "plugins.h"
#include "text_encoding.h"
#include "tray_notice.h"

using namespace toolkit;

namespace {

const wchar_t kSentinel[] = L"capture-copy benchmark: not yet";

bool PutText(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    bool ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    return ok;
}

std::wstring ClipboardText() {
    if (!OpenClipboard(nullptr)) return L"";
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    return text;
}

void PumpOnce(DWORD waitMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: kova-capture-copy BIN_FOLDER PICTURE [ROUNDS]\n");
        return 2;
    }
    const std::wstring bin = argv[1], source = argv[2];
    const int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 5;

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CPaintManagerUI::SetSkinPath(bin + L"\\skin\\");
    SetTextTableFile(bin + L"\\language\\cn.dat");

    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring work = std::wstring(temp) + L"kova-capture-copy";
    CreateDirectoryW(work.c_str(), nullptr);
    AppEnvironment& env = Environment();
    env.installFolder = bin;
    env.userDataFolder = work;
    AppSettings& s = Settings();
    s.filePath = work + L"\\config.ini";
    s.savePath = work;
    s.hotKey = 0;
    s.useHighQuality = 0;  // the local recognizer first
    s.copyOnCapture = 1;
    s.remindMergeBatch = 0;
    SetMessageSink([](const std::wstring& key, const std::wstring& text, unsigned) {
        fprintf(stderr, "message %s: %s\n", WideToUTF8(key).c_str(), WideToUTF8(text).c_str());
        return 7;
    });

    // The capture as the overlay leaves it.
    const std::wstring capture = work + L"\\capture.jpg";
    {
        Gdiplus::Bitmap picture(source.c_str());
        if (picture.GetLastStatus() != Gdiplus::Ok || !capture::SaveImageAsJpeg(picture, capture, 60)) {
            fprintf(stderr, "cannot read the picture or write %s\n", WideToUTF8(capture).c_str());
            return 2;
        }
    }
    Plugins().capture.isOpen = [] { return false; };
    Plugins().capture.savedPath = [capture] { return capture; };
    Plugins().shellOpen = [](HWND, const wchar_t*, const wchar_t*, const wchar_t*, int) { return INT_PTR(42); };

    auto* frame = new CMainFrame();
    HWND window = frame->Create(nullptr, L"kova-capture-copy", WS_POPUPWINDOW, 0, 0, 0, 0, 0);
    if (!window) {
        fprintf(stderr, "the main window could not be created\n");
        return 2;
    }
    ShowWindow(window, SW_SHOW);
    for (int i = 0; i < 20; ++i) PumpOnce(10);

    std::vector<double> times;
    bool allCopied = true;
    for (int round = 1; round <= rounds; ++round) {
        if (HWND notice = TrayNoticeWindow()) DestroyWindow(notice);
        if (!PutText(kSentinel)) {
            fprintf(stderr, "the clipboard cannot be written\n");
            return 2;
        }
        const DWORD sequence = GetClipboardSequenceNumber();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        PostMessageW(window, WM_SCREENCUT_SAVED, 0, 0);
        std::wstring text;
        for (;;) {
            // The result arrives as a message, which ends the wait at once;
            // waking every millisecond to look would only keep the Wine
            // server, which the recognizer needs too, busy.
            PumpOnce(100);
            // The local recognizer uses the clipboard on its way; the text is
            // looked for once no run is under way and the clipboard changed.
            // A run that ends without text leaves its notice instead.
            if (!frame->IsBusy() && GetClipboardSequenceNumber() != sequence) {
                text = ClipboardText();
                if (text != kSentinel || TrayNoticeWindow()) break;
            }
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            if (Seconds(start, now) > 120) break;
        }
        QueryPerformanceCounter(&end);
        const bool copied = !text.empty() && text != kSentinel;
        allCopied = allCopied && copied;
        times.push_back(Seconds(start, end));
        std::wstring head = text.substr(0, std::min<size_t>(text.find(L'\r'), 40));
        printf("round %d: %.3f s, %s, %zu characters, first line: %s\n", round, times.back(),
               copied ? "copied" : "NOT copied", text.size(), WideToUTF8(head).c_str());
        fflush(stdout);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    printf("median %.3f s, fastest %.3f s, slowest %.3f s over %d rounds\n", sorted[sorted.size() / 2], sorted.front(),
           sorted.back(), rounds);
    DestroyWindow(window);
    Gdiplus::GdiplusShutdown(token);
    return allCopied ? 0 : 1;
}
