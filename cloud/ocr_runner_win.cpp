#include "ocr_runner.h"

#include <process.h>

#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "cloud_settings.h"
#include "ocr_service_client.h"
#include "response_parser.h"

#ifdef KOVA_HAVE_LOCAL_BRIDGE
#include "local/local_recognizer_bridge.h"
#endif

#include <optional>

bool LocalRecognizerBuiltIn() {
#ifdef KOVA_HAVE_LOCAL_BRIDGE
    return true;
#else
    return false;
#endif
}

bool LocalRecognizerInstalled() {
#ifdef KOVA_HAVE_LOCAL_BRIDGE
    return LocalRecognizerBridge().IsRecognizerInstalled();
#else
    return false;
#endif
}

namespace {

// The whole file; false when it cannot be opened or read.
bool ReadPictureFile(const std::string& path, std::string& bytes) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD n = 0;
    bool ok = true;
    while ((ok = ReadFile(f, buffer, sizeof buffer, &n, nullptr) != FALSE) && n > 0) bytes.append(buffer, n);
    CloseHandle(f);
    return ok;
}

}  // namespace

OcrRunner::~OcrRunner() {
    if (runThread) {
        WaitForSingleObject(runThread, INFINITE);
        CloseHandle(runThread);
    }
}

bool OcrRunner::StartRun(std::vector<std::string> paths, OcrRequestType type) {
    if (!IsWindow(resultWindow)) return false;
    if (runThread) {
        if (WaitForSingleObject(runThread, 0) == WAIT_TIMEOUT) return false;
        CloseHandle(runThread);
        runThread = nullptr;
    }
    errorKey.clear();
    imagePaths = std::move(paths);
    requestType = type;
    uintptr_t thread = _beginthreadex(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (!thread) return false;
    runThread = reinterpret_cast<HANDLE>(thread);
    return true;
}

unsigned __stdcall OcrRunner::ThreadProc(void* runner) {
    static_cast<OcrRunner*>(runner)->RunWorker();
    return 0;
}

void OcrRunner::Deliver(OcrResult* result, const std::string& path) {
    SendMessageW(resultWindow, WM_OCR_RESULT, reinterpret_cast<WPARAM>(result),
                 reinterpret_cast<LPARAM>(path.c_str()));
}

void OcrRunner::RunWorker() {
    if (!IsWindow(resultWindow)) return;
    if (requestType != IdCardPair) {
        for (const std::string& path : imagePaths) {
            std::unique_ptr<OcrResult> result = RecognizeImage(path, requestType);
            Deliver(result.get(), path);
            if (!result) return;  // the rest of the run is not processed
        }
        return;
    }
    if (imagePaths.empty()) return;
    const std::string& last = imagePaths.back();
    std::unique_ptr<OcrResult> front = RecognizeImage(imagePaths[0], IdCardFront);
    if (front && imagePaths.size() >= 2) {
        // A back side that fails leaves the front's text alone.
        if (std::unique_ptr<OcrResult> back = RecognizeImage(imagePaths[1], IdCardBack))
            front->lines.insert(front->lines.end(), back->lines.begin(), back->lines.end());
    }
    Deliver(front.get(), last);
}

std::unique_ptr<OcrResult> OcrRunner::RecognizeImage(std::string path, OcrRequestType type) {
#ifdef KOVA_HAVE_LOCAL_BRIDGE
    std::optional<LocalRecognizerBridge> bridge;  // lives until the request is done
#endif
    if (type == GeneralText) {
        if (Settings().useHighQuality == 0) {
#ifdef KOVA_HAVE_LOCAL_BRIDGE
            bridge.emplace();
            std::wstring text;
            if (bridge->IsRecognizerInstalled() && bridge->RecognizeLocally(WidenAnsi(path), text)) {
                auto result = std::make_unique<OcrResult>();
                result->lines.push_back(std::move(text));
                result->requestType = GeneralText;
                return result;
            }
#else
            DebugTrace(L"Local recognizer not built in; general text goes to the service\n");
#endif
        } else {
            type = GeneralTextCloud;
        }
    }

    std::string picture;
    if (!ReadPictureFile(path, picture) || picture.empty()) {
        errorKey = L"ImageSizeIsZero";
        return nullptr;
    }
    const char* endpoint = EndpointPath(type);
    if (!endpoint) {
        WriteLog(L"No endpoint for request type %d", static_cast<int>(type));
        return nullptr;
    }

    const AppEnvironment& env = Environment();
    const CloudServiceSettings& service = CloudSettings();
    OcrServiceClient client(env.appId, env.apiKey, env.secretKey, {service.host, service.caBundle});
    client.SetTimeouts(service.connectTimeoutMs, service.timeoutMs);
    Json::Value answer = client.CallEndpoint(endpoint, picture, BuildRequestOptions(type, general), CardSide(type));
    return ParseResponse(answer, type, *this);
}
