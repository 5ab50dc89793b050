// Recognises the pictures of one run on a worker thread, one after another,
// and hands each result to the result window with WM_OCR_RESULT.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "local/local_reader.h"
#include "ocr_result.h"
#include "request_types.h"

// Sent (never posted) by the worker after each picture. wParam: OcrResult* or
// 0 when the picture produced none; lParam: the picture's NUL-terminated wide
// path (const wchar_t*). Both stay valid only while the message is handled.
inline constexpr UINT WM_OCR_RESULT = WM_USER + 6;

class OcrRunner {
public:
    OcrRunner() = default;
    ~OcrRunner();  // cancels the run and waits for the worker
    OcrRunner(const OcrRunner&) = delete;
    OcrRunner& operator=(const OcrRunner&) = delete;

    // False when the result window is gone, a run is still going or the
    // worker could not be started.
    bool StartRun(std::vector<std::wstring> paths, OcrRequestType type);
    std::unique_ptr<OcrResult> RecognizeImage(std::wstring path, OcrRequestType type);
    // Ends the current run: no further picture is started, a transfer under
    // way is aborted within about a second, a local recognition is ended
    // within about 100 ms, a message box the worker shows is closed, and
    // nothing more is delivered.
    void Cancel();
    bool Cancelled() const { return cancelled_; }

    std::vector<std::wstring> imagePaths;
    HANDLE runThread = nullptr;
    HWND resultWindow = nullptr;
    std::wstring errorKey;  // shown by the result window after a failed run
    OcrRequestType requestType = GeneralText;
    GeneralTextOptions general;  // language type and the three detection flags
    // General text is read by this first (unless the high-quality setting
    // sends it to the service); empty: it goes to the service.
    LocalReaderFactory localReader;

private:
    static unsigned __stdcall ThreadProc(void* runner);
    void RunWorker();
    // RecognizeImage that never throws: a failure is shown and gives no result.
    std::unique_ptr<OcrResult> RecognizeOrReport(const std::wstring& path, OcrRequestType type);
    void Deliver(OcrResult* result, const std::wstring& path);
    // One call of the service endpoint with the account that belongs to the
    // configured host; without one, the missing-account failure document.
    Json::Value CallService(const char* endpoint, const std::string& picture, OcrRequestType type);
    // How a reading by the local reader ended.
    enum class LocalReading { Read, NoReader, NoText, Refused, Failed };
    // The picture read by the local reader: its text (Read), or the empty
    // result of a file the reader refuses, already named to the user
    // (Refused); nothing otherwise.
    std::unique_ptr<OcrResult> ReadLocally(const std::wstring& path, LocalReading& how);
    // General text meant for the service read locally instead (no account,
    // service unreachable): told to the user once per run.
    void TellReadLocallyOnce(const wchar_t* key);
    // Whether the configured service host has an account to be sent.
    bool HasServiceAccount() const;
    // Closes the windows of the worker thread (its message boxes).
    void CloseWorkerWindows() const;

    unsigned workerId_ = 0;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> delivered_{false};  // the worker has sent its last message
    bool toldReadLocally_ = false;          // this run has said it read locally instead
};

