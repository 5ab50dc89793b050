// kova-local-read: recognises one picture the way kovaOCR does without the
// cloud (bridge → recognition\QNYZY32.dll → engines) and prints the text as
// UTF-8. Used by the recognition benchmark.
//   kova-local-read.exe INSTALL_FOLDER PICTURE            the bridge as it is (its own wait limits)
//   kova-local-read.exe --measure INSTALL_FOLDER PICTURE  waits as long as it takes, for a
//       loaded machine
//   kova-local-read.exe --measure --tw INSTALL_FOLDER PICTURE  the same for a Traditional
//       Chinese interface (the recognizer gets "/tw")
//   kova-local-read.exe --warm N INSTALL_FOLDER PICTURE  the bridge as it is, N calls on the
//       same picture with the recognizer kept between them; the figure is the mean of the
//       calls after the first (which starts it), and stderr first says all the calls took
// Each prints one line to stderr: the recognizer process's CPU and wall
// milliseconds (0 0 when the bridge ran as it is) and the wall milliseconds of
// the whole bridge call: grey picture written, recognizer started, result read.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "app/app_settings.h"
#include "gdiplus_support.h"
#include "local/local_recognizer_bridge.h"
#include "local/result_pipe_win.h"
#include "recognizer/program/recognizer_protocol.h"
#include "recognizer/program/result_message.h"

namespace {

double Milliseconds(const FILETIME& t) {
    return double(ULARGE_INTEGER{{t.dwLowDateTime, t.dwHighDateTime}}.QuadPart) / 10000.0;
}

// By the time a user recognises a picture, kovaOCR has read and drawn the
// pictures of its skin: the system's picture codecs are loaded. A small
// picture written and read back here does the same.
void WarmPictureCodecs() {
    CLSID png{};
    if (!FindPictureEncoder(L"image/png", png)) return;
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return;
    Gdiplus::Bitmap dot(1, 1, PixelFormat24bppRGB);
    if (dot.Save(stream, &png, nullptr) == Gdiplus::Ok) {
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        Gdiplus::Bitmap back(stream);
        back.GetPixelFormat();
    }
    stream->Release();
}

// Runs the recognizer on the prepared picture without a time limit.
bool MeasuredRun(LocalRecognizerBridge& bridge, const std::wstring& picture, bool traditional, std::wstring& text,
                 double& cpuMs, double& wallMs) {
    std::wstring prepared = bridge.PrepareRecognitionPicture(picture);
    if (prepared.empty()) return false;
    ResultPipe pipe;
    if (!pipe.ok()) return false;
    std::wstring command = L"\"" + Environment().installFolder + L"\\recognition\\QNYZY32.dll\" \"" + prepared + L"\"";
    if (traditional) command += L" /tw";
    command += L" " + pipe.CommandLineSwitch();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ULONGLONG start = GetTickCount64();
    // This tool holds no other inheritable handle.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return false;
    pipe.StartReading();
    WaitForSingleObject(process.hProcess, INFINITE);
    ULONGLONG wall = GetTickCount64() - start;
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user);
    cpuMs = Milliseconds(kernel) + Milliseconds(user);
    wallMs = double(wall);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::string bytes;
    kova::recognizer::ResultMessage message;
    if (!pipe.Finish(bytes) || !kova::recognizer::DecodeResultMessage(bytes, message) || message.text.empty())
        return false;
    text = LocalRecognizerBridge::DecodeResultBlock(message.text,
                                                    kova::recognizer::ResultCodePage(traditional, GetACP()));
    return true;
}

}  // namespace

void PrintUtf8(const std::wstring& text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), bytes, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

double NowMs() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// N calls on one picture with the kept recognizer; the mean of all but the first.
bool WarmRuns(LocalRecognizerBridge& bridge, const std::wstring& picture, int calls, std::wstring& text,
              double& meanMs) {
    double later = 0;
    for (int i = 0; i < calls; ++i) {
        const double start = NowMs();
        if (!bridge.RecognizeLocally(picture, text)) return false;
        const double took = NowMs() - start;
        std::fprintf(stderr, "call %d: %.0f ms\n", i + 1, took);
        if (i > 0) later += took;
    }
    meanMs = calls > 1 ? later / (calls - 1) : 0;
    return true;
}

int wmain(int argc, wchar_t** argv) {
    int at = 1;
    int warmCalls = 0;
    if (argc > at + 1 && std::wcscmp(argv[at], L"--warm") == 0) {
        warmCalls = std::max(2, _wtoi(argv[at + 1]));
        at += 2;
    }
    bool measure = !warmCalls && argc > at && std::wcscmp(argv[at], L"--measure") == 0;
    at += measure;
    // --tw (after --measure): read as a Traditional Chinese interface would.
    bool traditional = measure && argc > at && std::wcscmp(argv[at], L"--tw") == 0;
    at += traditional;
    if (argc < at + 2) {
        std::fprintf(stderr, "usage: kova-local-read [--warm N | --measure [--tw]] INSTALL_FOLDER PICTURE\n");
        return 2;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring work = std::wstring(temp) + L"kova-local-read";
    CreateDirectoryW(work.c_str(), nullptr);
    Environment().installFolder = argv[at];
    Environment().userDataFolder = work;

    // kovaOCR starts GDI+ once when it starts; the bridge call is timed as
    // the running application makes it.
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);
    WarmPictureCodecs();

    LocalRecognizerBridge bridge;
    std::wstring text;
    if (!bridge.IsRecognizerInstalled()) return 1;
    double cpuMs = 0, recognizerMs = 0;
    if (warmCalls) {
        double meanMs = 0;
        const bool ok = WarmRuns(bridge, argv[at + 1], warmCalls, text, meanMs);
        std::fprintf(stderr, "0 0 %.0f\n", meanMs);
        if (!ok) return 1;
        PrintUtf8(text);
        return 0;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    bool ok = measure ? MeasuredRun(bridge, argv[at + 1], traditional, text, cpuMs, recognizerMs)
                      : bridge.RecognizeLocally(argv[at + 1], text);
    QueryPerformanceCounter(&end);
    double bridgeMs = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
    std::fprintf(stderr, "%.0f %.0f %.0f\n", cpuMs, recognizerMs, bridgeMs);
    if (!ok) return 1;
    PrintUtf8(text);
    return 0;
}
