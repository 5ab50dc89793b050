#include "ocr_runner.h"

#include <process.h>

#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "cloud_settings.h"
#include "image_shrink.h"
#include "ocr_service_client.h"
#include "response_parser.h"
#include "service_documents.h"
#include "text_encoding.h"
#include "text_pattern.h"
#include "whole_file.h"

#include <atomic>

namespace {

enum class PictureFile { Read, Unreadable, TooLarge };

// The whole file. A file over the service's size limit is not read at all:
// it could never be sent, and reading and encoding it would take several
// times its size in memory.
PictureFile ReadPictureFile(const std::wstring& path, std::string& bytes) {
    switch (ReadWholeFile(path, bytes, kMaxUploadPictureBytes)) {
    case FileRead::kRead: return PictureFile::Read;
    case FileRead::kTooLarge: return PictureFile::TooLarge;
    default: return PictureFile::Unreadable;
    }
}

}  // namespace

OcrRunner::~OcrRunner() {
    if (runThread) {
        // The cancel reaches a transfer within about a second and a local
        // recognition within a fraction of that, so the wait is for a worker
        // already on its way out. Messages sent to this thread meanwhile are
        // handled: a worker caught in the middle of a delivery can finish
        // it. A message box the worker opened after the cancel is closed on
        // the next round.
        Cancel();
        for (;;) {
            DWORD woke = MsgWaitForMultipleObjects(1, &runThread, FALSE, 200, QS_SENDMESSAGE);
            if (woke == WAIT_OBJECT_0 + 1) {
                MSG msg;
                PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            } else if (woke == WAIT_TIMEOUT) {
                CloseWorkerWindows();
            } else {
                break;
            }
        }
        CloseHandle(runThread);
    }
}

void OcrRunner::Cancel() {
    cancelled_ = true;
    CloseWorkerWindows();
}

void OcrRunner::CloseWorkerWindows() const {
    if (!runThread || !workerId_ || WaitForSingleObject(runThread, 0) != WAIT_TIMEOUT) return;
    // The worker's only visible windows are its message boxes; closing one
    // answers "close" and the worker goes on to end the run.
    EnumThreadWindows(
        workerId_,
        [](HWND window, LPARAM) -> BOOL {
            if (IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, IDNO, 0);
            return TRUE;
        },
        0);
}

bool OcrRunner::StartRun(std::vector<std::wstring> paths, OcrRequestType type) {
    if (!IsWindow(resultWindow)) return false;
    if (runThread) {
        if (WaitForSingleObject(runThread, 0) == WAIT_TIMEOUT) {
            // A worker that has sent its last message is only returning;
            // anything else is a run still going.
            if (!delivered_ || WaitForSingleObject(runThread, 5000) == WAIT_TIMEOUT) return false;
        }
        CloseHandle(runThread);
        runThread = nullptr;
    }
    errorKey.clear();
    imagePaths = std::move(paths);
    requestType = type;
    cancelled_ = false;
    delivered_ = false;
    toldReadLocally_ = false;
    uintptr_t thread = _beginthreadex(nullptr, 0, ThreadProc, this, 0, &workerId_);
    if (!thread) return false;
    runThread = reinterpret_cast<HANDLE>(thread);
    return true;
}

unsigned __stdcall OcrRunner::ThreadProc(void* runner) {
    auto* self = static_cast<OcrRunner*>(runner);
    try {
        self->RunWorker();
    } catch (...) {
        // Nothing may leave a worker thread; the run simply ends.
    }
    self->delivered_ = true;
    return 0;
}

void OcrRunner::Deliver(OcrResult* result, const std::wstring& path) {
    if (cancelled_) return;  // the window is going; it waits for nothing more
    SendMessageW(resultWindow, WM_OCR_RESULT, reinterpret_cast<WPARAM>(result),
                 reinterpret_cast<LPARAM>(path.c_str()));
}

std::unique_ptr<OcrResult> OcrRunner::RecognizeOrReport(const std::wstring& path, OcrRequestType type) {
    std::string failure;
    try {
        return RecognizeImage(path, type);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown failure";
    }
    WriteLog(L"Recognition failed: %hs", failure.c_str());
    if (!cancelled_)
        ShowMessageFormatted(L"RecognitionFailed", UTF8ToWide(failure).c_str(), resultWindow, 16);
    return nullptr;
}

void OcrRunner::RunWorker() {
    if (!IsWindow(resultWindow)) return;
    if (requestType != IdCardPair) {
        for (size_t i = 0; i < imagePaths.size() && !cancelled_; ++i) {
            const std::wstring& path = imagePaths[i];
            std::unique_ptr<OcrResult> result = RecognizeOrReport(path, requestType);
            if (i + 1 == imagePaths.size() || !result) delivered_ = true;
            Deliver(result.get(), path);
            if (!result) return;  // the rest of the run is not processed
        }
        return;
    }
    if (imagePaths.empty()) return;
    const std::wstring& last = imagePaths.back();
    std::unique_ptr<OcrResult> front = RecognizeOrReport(imagePaths[0], IdCardFront);
    if (front && imagePaths.size() >= 2 && !cancelled_) {
        // A back side that fails leaves the front's text alone.
        if (std::unique_ptr<OcrResult> back = RecognizeOrReport(imagePaths[1], IdCardBack))
            front->lines.insert(front->lines.end(), back->lines.begin(), back->lines.end());
    }
    delivered_ = true;
    Deliver(front.get(), last);
}

namespace {
// Why a picture left the local recognizer for the service, in the log: the
// cases a user or a support person can act on.
void LogLocalFailure(const std::wstring& path, LocalFailure failure) {
    const wchar_t* why = nullptr;
    switch (failure) {
    case LocalFailure::PictureUnreadable: why = L"the picture could not be read"; break;
    case LocalFailure::NotConverted: why = L"the picture could not be converted"; break;
    case LocalFailure::NoAnsiFolder: why = L"no folder the recognizer can open (names outside the code page)"; break;
    case LocalFailure::PictureNotWritten: why = L"the prepared picture could not be written"; break;
    case LocalFailure::NotStarted: why = L"the recognizer could not be started"; break;
    case LocalFailure::Overran: why = L"the recognizer ran too long and was ended"; break;
    default: return;  // not installed, or no text in the picture
    }
    WriteLog(L"Local recognition of %ls failed: %ls", path.c_str(), why);
}

std::wstring NameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Rows of a tall picture the recognizer could not read, with the text of
// the rest: in the log, and told to the user by their rows (counted from 1).
void TellUnreadRows(const std::wstring& path, const std::vector<PictureRows>& unread, HWND window) {
    std::wstring rows;
    for (const PictureRows& r : unread)
        rows += (rows.empty() ? L"" : L"\u3001") + std::to_wstring(r.top + 1) + L"\u2013" + std::to_wstring(r.bottom);
    WriteLog(L"Local recognition of %ls left rows %ls unread", path.c_str(), rows.c_str());
    ShowMessageText(L"PictureRowsUnread", FormatText(LookupMessage(L"PictureRowsUnread"), {NameOf(path), rows}),
                    window, 32);
}

// The local recognizer's neural engine is installed but could not load: the
// text comes from its other engines. Told once per run of the program.
void TellNeuralUnavailableOnce(HWND window) {
    static std::atomic<bool> told{false};
    if (told.exchange(true)) return;
    WriteLog(L"The local recognizer's neural engine could not load its runtime or models");
    ShowMessage(L"NeuralUnavailable", window, 64);
}

// A picture the local reader found no text in.
std::unique_ptr<OcrResult> EmptyLocalResult() {
    auto empty = std::make_unique<OcrResult>();
    empty->requestType = GeneralText;
    return empty;
}

// The message for a file the picture reader refuses, naming the picture.
const wchar_t* UnreadableKey(UnreadablePicture reason) {
    switch (reason) {
    case UnreadablePicture::CannotOpen: return L"PictureCannotOpen";
    case UnreadablePicture::Damaged: return L"PictureDamaged";
    default: return L"PictureNotAPicture";
    }
}
}  // namespace

Json::Value OcrRunner::CallService(const char* endpoint, const std::string& picture, OcrRequestType type) {
    const AppEnvironment& env = Environment();
    const CloudServiceSettings& service = CloudSettings();
    ServiceCredentials account =
        CredentialsForHost(service.host, {env.appId, env.apiKey, env.secretKey}, service.hostCredentials);
    if (!IsBuiltInServiceHost(service.host) && !account.Complete())
        return HostCredentialsMissingDocument(service.host);
    OcrServiceClient client(account.appId, account.apiKey, account.secretKey, {service.host, service.caBundle});
    client.SetTimeouts(service.connectTimeoutMs, service.timeoutMs);
    client.SetCancelFlag(&cancelled_);
    return client.CallEndpoint(endpoint, picture, BuildRequestOptions(type, general), CardSide(type));
}

std::unique_ptr<OcrResult> OcrRunner::ReadLocally(const std::wstring& path, LocalReading& how) {
    how = LocalReading::NoReader;
    std::unique_ptr<LocalReader> bridge = localReader ? localReader() : nullptr;
    if (!bridge || !bridge->IsRecognizerInstalled()) return nullptr;
    bridge->SetCancelFlag(&cancelled_);
    std::wstring text;
    const bool read = bridge->RecognizeLocally(path, text);
    if (bridge->neuralUnavailable() && !cancelled_) TellNeuralUnavailableOnce(resultWindow);
    if (read) {
        how = LocalReading::Read;
        auto result = std::make_unique<OcrResult>();
        std::vector<LineLocation> boxes;
        for (const kova::output::LineBox& box : bridge->lineBoxes())
            boxes.push_back({box.height, box.left, box.top, box.width});
        result->lines = LinesOfText(text, boxes);
        result->requestType = GeneralText;
        if (!bridge->unreadRows().empty() && !cancelled_) TellUnreadRows(path, bridge->unreadRows(), resultWindow);
        return result;
    }
    LogLocalFailure(path, bridge->lastFailure());
    if (bridge->lastFailure() == LocalFailure::PictureUnreadable) {
        // Not a picture, or a broken one: named to the user, never
        // uploaded, and the rest of the batch goes on.
        how = LocalReading::Refused;
        if (!cancelled_)
            ShowMessageFormatted(UnreadableKey(bridge->unreadableReason()), NameOf(path).c_str(), resultWindow, 16);
        return EmptyLocalResult();
    }
    how = bridge->lastFailure() == LocalFailure::NoText ? LocalReading::NoText : LocalReading::Failed;
    return nullptr;
}

void OcrRunner::TellReadLocallyOnce(const wchar_t* key) {
    if (toldReadLocally_ || cancelled_) return;
    toldReadLocally_ = true;
    ShowMessage(key, resultWindow, 64);
}

bool OcrRunner::HasServiceAccount() const {
    const AppEnvironment& env = Environment();
    const CloudServiceSettings& service = CloudSettings();
    return CredentialsForHost(service.host, {env.appId, env.apiKey, env.secretKey}, service.hostCredentials)
        .Complete();
}

std::unique_ptr<OcrResult> OcrRunner::RecognizeImage(std::wstring path, OcrRequestType type) {
    // General text the user wants read by the service may still be read
    // locally: where no account is configured or the service cannot be
    // reached, the local reader is the one that can read it.
    bool localTried = false;  // and gave no text
    if (type == GeneralText) {
        if (Settings().useHighQuality == 0) {
            LocalReading how;
            if (std::unique_ptr<OcrResult> result = ReadLocally(path, how)) return result;
            if (how == LocalReading::NoReader)
                DebugTrace(L"No local recognizer in this program; general text goes to the service\n");
            // A picture without text locally is no reason to ask a service
            // the program has no account for: it has no text.
            if (how == LocalReading::NoText && !HasServiceAccount()) return EmptyLocalResult();
        } else {
            type = GeneralTextCloud;
            if (!HasServiceAccount()) {
                LocalReading how;
                localTried = true;
                std::unique_ptr<OcrResult> result = ReadLocally(path, how);
                if (how == LocalReading::Read || how == LocalReading::NoText)
                    TellReadLocallyOnce(L"ReadLocallyNoAccount");
                if (result) return result;
                if (how == LocalReading::NoText) return EmptyLocalResult();
                // No reader that could read it: the service's missing account is the message.
            }
        }
    }

    if (cancelled_) return nullptr;
    std::string picture;
    PictureFile file = ReadPictureFile(path, picture);
    if (file == PictureFile::Unreadable || (file == PictureFile::Read && picture.empty())) {
        errorKey = L"ImageSizeIsZero";
        return nullptr;
    }
    // The service reads the picture as a person sees it, as the local road does.
    if (file == PictureFile::Read && UprightForUpload(picture) && !PictureFitsUpload(picture.size()))
        file = PictureFile::TooLarge;
    const char* endpoint = EndpointPath(type);
    if (!endpoint) {
        WriteLog(L"No endpoint for request type %d", static_cast<int>(type));
        return nullptr;
    }

    Json::Value answer;
    if (file == PictureFile::TooLarge) {
        answer = PictureTooLargeDocument();  // what the service would answer
    } else {
        answer = CallService(endpoint, picture, type);
    }
    if (cancelled_) return nullptr;  // an aborted transfer is no error to show
    if (type == GeneralTextCloud && !localTried && ServiceUnreachable(answer)) {
        WriteLog(L"The service could not be reached for %ls; reading it locally", path.c_str());
        LocalReading how;
        std::unique_ptr<OcrResult> result = ReadLocally(path, how);
        if (how == LocalReading::Read || how == LocalReading::NoText) TellReadLocallyOnce(L"ReadLocallyOffline");
        if (result) return result;
        if (how == LocalReading::NoText) return EmptyLocalResult();
        if (cancelled_) return nullptr;
    }
    return ParseResponse(answer, type, *this);
}
