// Recognises the pictures of one run on a worker thread, one after another,
// and hands each result to the result window with WM_OCR_RESULT.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ocr_result.h"
#include "request_types.h"

// Sent (never posted) by the worker after each picture. wParam: OcrResult* or
// 0 when the picture produced none; lParam: the picture's NUL-terminated narrow
// path. Both stay valid only while the message is handled.
inline constexpr UINT WM_OCR_RESULT = WM_USER + 6;

class OcrRunner {
public:
    OcrRunner() = default;
    ~OcrRunner();  // waits for the worker
    OcrRunner(const OcrRunner&) = delete;
    OcrRunner& operator=(const OcrRunner&) = delete;

    // False when the result window is gone or a run is still going.
    bool StartRun(std::vector<std::string> paths, OcrRequestType type);
    std::unique_ptr<OcrResult> RecognizeImage(std::string path, OcrRequestType type);

    std::vector<std::string> imagePaths;  // ANSI code page
    HANDLE runThread = nullptr;
    HWND resultWindow = nullptr;
    std::wstring errorKey;  // shown by the result window after a failed run
    OcrRequestType requestType = GeneralText;
    GeneralTextOptions general;  // language type and the three detection flags

private:
    static unsigned __stdcall ThreadProc(void* runner);
    void RunWorker();
    void Deliver(OcrResult* result, const std::string& path);
};

// True when this program was built with the local recognizer bridge.
bool LocalRecognizerBuiltIn();
// True when the bridge is built in and finds the recognizer program.
bool LocalRecognizerInstalled();
