// kova-local-read: recognises one picture the way kovaOCR does without the
// cloud (bridge → recognition\QNYZY32.dll → engines) and prints the text as
// UTF-8. Used by the recognition benchmark.
//   kova-local-read.exe INSTALL_FOLDER PICTURE            the bridge as it is (5 s limit)
//   kova-local-read.exe --measure INSTALL_FOLDER PICTURE  waits as long as it takes, for a
//       loaded machine
// Both print one line to stderr: the recognizer process's CPU and wall
// milliseconds (0 0 when the bridge ran as it is) and the wall milliseconds of
// the whole bridge call: tmp.bmp written, recognizer started, block read.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/app_settings.h"
#include "local/local_recognizer_bridge.h"

namespace {

double Milliseconds(const FILETIME& t) {
    return double(ULARGE_INTEGER{{t.dwLowDateTime, t.dwHighDateTime}}.QuadPart) / 10000.0;
}

// Runs the recognizer on the prepared picture without a time limit.
bool MeasuredRun(LocalRecognizerBridge& bridge, const std::wstring& picture, std::wstring& text,
                 double& cpuMs, double& wallMs) {
    std::wstring prepared = bridge.PrepareRecognitionPicture(picture);
    if (prepared.empty()) return false;
    std::wstring command = L"\"" + Environment().installFolder + L"\\recognition\\QNYZY32.dll\" \"" + prepared + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ULONGLONG start = GetTickCount64();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    ULONGLONG wall = GetTickCount64() - start;
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
    cpuMs = Milliseconds(kernel) + Milliseconds(user);
    wallMs = double(wall);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::string block = bridge.ReadResultBlock();
    if (block.empty()) return false;
    int n = MultiByteToWideChar(CP_THREAD_ACP, 0, block.c_str(), -1, nullptr, 0);
    text.assign(size_t(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_THREAD_ACP, 0, block.c_str(), -1, text.data(), n);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool measure = argc > 1 && std::wcscmp(argv[1], L"--measure") == 0;
    if (argc < 3 + measure) {
        std::fprintf(stderr, "usage: kova-local-read [--measure] INSTALL_FOLDER PICTURE\n");
        return 2;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring work = std::wstring(temp) + L"kova-local-read";
    CreateDirectoryW(work.c_str(), nullptr);
    Environment().installFolder = argv[1 + measure];
    Environment().userDataFolder = work;

    // kovaOCR starts GDI+ once when it starts; the bridge call is timed as
    // the running application makes it.
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    LocalRecognizerBridge bridge;
    std::wstring text;
    if (!bridge.IsRecognizerInstalled()) return 1;
    double cpuMs = 0, recognizerMs = 0;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    bool ok = measure ? MeasuredRun(bridge, argv[2 + measure], text, cpuMs, recognizerMs)
                      : bridge.RecognizeLocally(argv[2], text);
    QueryPerformanceCounter(&end);
    double bridgeMs = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
    std::fprintf(stderr, "%.0f %.0f %.0f\n", cpuMs, recognizerMs, bridgeMs);
    if (!ok) return 1;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), bytes, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}
