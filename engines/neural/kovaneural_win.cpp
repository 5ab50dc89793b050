// kovaneural.dll: the neural engine library. Reads a region of the
// recognizer's page with the text detector and the line recognizer (ONNX
// Runtime, loaded from onnxruntime.dll beside this library) and hands every
// character to the recognizer's callbacks as Unicode, like the built-in
// engine's character library. When the runtime or the models cannot be
// loaded, RecogStart (or, for what loads in the background, the first
// region: kNeuralUnavailable) fails with the reason in the log and the
// recognizer reads with Tesseract instead.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../abi/engine_abi.h"
#include "../abi/phase_trace.h"
#include "cell_reader.h"
#include "neural_engine_abi.h"
#include "neural_reader.h"
#include "wide_path_win.h"

using namespace kova::neural;

namespace {

NeuralReader g_reader;
std::string g_failure;  // why the reader could not be opened, once it failed

// This library's folder (UTF-8, as the reader takes paths on Windows).
std::string LibraryFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&LibraryFolder), &self);
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    const std::wstring file(path, n < MAX_PATH ? n : 0);
    const size_t slash = file.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string(".\\") : Utf8Path(file.substr(0, slash + 1));
}

// Threads of the runtime's own per run: [Neural] IntraOpThreads of the
// recognizer's qn_ocr.ini beside this library (1 to 8; 1 when not set).
int IntraOpThreads() {
    const std::string ini = LibraryFolder() + "qn_ocr.ini";
    const int n = MultiByteToWideChar(CP_UTF8, 0, ini.c_str(), int(ini.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, ini.c_str(), int(ini.size()), wide.data(), n);
    return std::clamp(int(GetPrivateProfileIntW(L"Neural", L"IntraOpThreads", 1, wide.c_str())), 1, 8);
}

// One line in "%TEMP%\kovaOCR\recognizer.log", stamped like the application's log.
void Log(const std::string& message) {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return;
    const std::wstring folder = std::wstring(temp) + L"kovaOCR";
    CreateDirectoryW(folder.c_str(), nullptr);
    SYSTEMTIME t;
    GetLocalTime(&t);
    if (FILE* file = _wfopen((folder + L"\\recognizer.log").c_str(), L"a")) {
        std::fprintf(file, "[%d/%d %d:%d:%d]-%s\n", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, message.c_str());
        std::fclose(file);
    }
    OutputDebugStringA(("kovaneural: " + message + "\n").c_str());
}

// The page as grey: the program's grey copy when it offers one, else the bits.
// A job the driver filled in: its output and every callback set.
bool JobComplete(const RegionJob* job) {
    return job && job->output && job->onCharacter && job->onNewLine && job->onSpaces && job->onProgress && job->rows;
}

GreyImage PageOf(const RegionJob& job) {
    GreyImage page;
    auto greyFor = reinterpret_cast<GreyPageForFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), KOVA_GREY_PAGE_EXPORT)));
    GreyPageView view{};
    if (greyFor && greyFor(job.rows, &view) && view.width == job.pageWidth && view.height == job.pageHeight) {
        page = GreyImage(view.width, view.height);
        for (int y = 0; y < view.height; ++y)
            std::memcpy(&page.At(0, y), view.rows[y], size_t(view.width));
        return page;
    }
    page = GreyImage(job.pageWidth, job.pageHeight);
    for (int y = 0; y < job.pageHeight; ++y)
        for (int x = 0; x < job.pageWidth; ++x)
            if (job.rows[y][x >> 3] & (0x80 >> (x & 7))) page.At(x, y) = 0;
    return page;
}

// The job's rectangle as grey: from the program's grey page, also for a table
// cell image the form library cut from it, else from the bits.
GreyImage RectangleOf(const RegionJob& job) {
    const int left = std::max(job.left, 0), top = std::max(job.top, 0);
    const int right = std::min(job.right, job.pageWidth), bottom = std::min(job.bottom, job.pageHeight);
    GreyImage grey(std::max(right - left, 0), std::max(bottom - top, 0));
    if (grey.Empty()) return grey;
    auto greyFor = reinterpret_cast<GreyPageForFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), KOVA_GREY_PAGE_EXPORT)));
    GreyPageView view{};
    int originX = 0, originY = 0;
    bool shaded = greyFor && greyFor(job.rows, &view) && view.width == job.pageWidth && view.height == job.pageHeight;
    if (!shaded && greyFor) {
        HMODULE form = GetModuleHandleW(L"Form.dll");
        auto cellPlace = form ? reinterpret_cast<CellPlaceFn>(
                                    reinterpret_cast<void*>(GetProcAddress(form, KOVA_CELL_PLACE_EXPORT)))
                              : nullptr;
        CellPlace place{};
        shaded = cellPlace && cellPlace(job.rows, &place) && greyFor(place.pageRows, &view) && place.left >= 0 &&
                 place.top >= 0 && place.left + job.pageWidth <= view.width &&
                 place.top + job.pageHeight <= view.height;
        originX = place.left, originY = place.top;
    }
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            grey.At(x - left, y - top) = shaded ? view.rows[originY + y][originX + x]
                                       : (job.rows[y][x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
    return grey;
}

int Emit(const RegionJob& job, const std::vector<ReadLine>& lines) {
    OutputContext* out = job.output;
    if (!job.onProgress(0, int(lines.size()), out)) return 15;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ReadLine& line = lines[i];
        if (!job.onNewLine(int(line.box.top), int(line.box.bottom), int(line.box.left), 0, out)) return 15;
        for (const ReadCharacter& c : line.characters) {
            if (c.code == U' ') {
                if (!job.onSpaces(1, out)) return 15;
                continue;
            }
            uint16_t code = c.code <= 0xFFFF ? uint16_t(c.code) : uint16_t(0xFF1F);  // beyond 16 bits: '？'
            uint8_t candidates[16] = {};
            std::memcpy(candidates, &code, 2);
            uint8_t confidence = uint8_t(c.confidence * 100.f + 0.5f);
            candidates[10] = confidence;
            for (int k = 11; k < 15; ++k) candidates[k] = 255;  // no other candidates
            uint8_t block[39] = {};
            std::memcpy(block, &code, 2);
            block[2] = confidence;
            if (!job.onCharacter(code, int(c.box.left), int(c.box.top), int(c.box.right), int(c.box.bottom),
                                 candidates, block, 0, 0, out))
                return 15;
        }
        if (!job.onProgress(1, int(i + 1), out)) return 15;
    }
    return 0;
}

// Gives up on the models for the rest of the run, with the reason in the log.
void Unavailable(const std::string& reason) {
    g_failure = reason.empty() ? "unknown failure" : reason;
    Log("neural recognition unavailable, reading with Tesseract: " + g_failure);
}

}  // namespace

// Starts loading the runtime and the models and returns: the recognizer
// analyses the page's layout meanwhile, and the first region waits for them.
KOVA_EXPORT int KOVA_ENGINE_CALL RecogStart(RecognitionParams* params) {
    if (!params) return 17;
    if (g_reader.IsOpen()) return 0;
    if (!g_failure.empty()) return 17;
    std::string folder = LibraryFolder();
    std::string reason;
    g_reader.settings.intraOpThreads = IntraOpThreads();
    if (!g_reader.Begin(folder + "onnxruntime.dll", folder, reason)) {
        Unavailable(reason);
        return 17;
    }
    return 0;
}

KOVA_EXPORT void KOVA_ENGINE_CALL RecogEnd() {
    // No loading thread and no runtime thread outlives the library.
    g_reader.Close();
}

namespace {

// True once the models are there; the first call waits for them. A region
// needs only the detector to start with (the reader waits for the line
// recognizer itself once it has found the lines), a table cell both.
bool ReaderReady(bool detectorOnly) {
    if (g_reader.IsOpen()) return true;
    if (!g_failure.empty()) return false;
    kova::trace::Phase phase("neural-load-wait");
    std::string reason;
    if (detectorOnly ? g_reader.WaitForDetector(reason) : g_reader.Finish(reason)) return true;
    Unavailable(reason);
    phase.Detail(g_failure);
    return false;
}

}  // namespace

KOVA_EXPORT int KOVA_ENGINE_CALL RecogOneRegion(RegionJob* job) {
    if (!JobComplete(job)) return 17;
    if (!ReaderReady(true)) return kNeuralUnavailable;
    if (job->right <= job->left || job->bottom <= job->top) return 0;
    std::vector<ReadLine> lines;
    bool latin = false;
    {
        kova::trace::Phase phase("neural-read");
        GreyImage page = PageOf(*job);
        std::string reason;
        if (!g_reader.Read(page, job->left, job->top, job->right, job->bottom, lines, reason, &latin)) {
            std::string loading;
            if (!g_reader.IsOpen() && !g_reader.Finish(loading)) {
                Unavailable(loading);  // the line recognizer did not load
                return kNeuralUnavailable;
            }
            Log("neural reading failed, reading with Tesseract: " + reason);
            return kNeuralDeclined;
        }
        char detail[64];
        std::snprintf(detail, sizeof detail, "%dx%d lines %d%s", job->right - job->left, job->bottom - job->top,
                      int(lines.size()), latin ? " latin" : "");
        phase.Detail(detail);
    }
    // Pages of Latin text read better with Tesseract's layout and models.
    if (latin) return kNeuralDeclined;
    return Emit(*job, lines);
}

KOVA_EXPORT int KOVA_ENGINE_CALL RecogOneRegionEx(RegionJob* job, int, int) { return RecogOneRegion(job); }

KOVA_EXPORT int KOVA_ENGINE_CALL RecogTextLines(RegionJob* job) {
    if (!JobComplete(job)) return 17;
    if (!ReaderReady(false)) return kNeuralUnavailable;
    if (job->right <= job->left || job->bottom <= job->top) return 0;
    std::vector<ReadLine> lines;
    CellVerdict verdict = CellVerdict::kRead;
    {
        kova::trace::Phase phase("neural-cell");
        std::string reason;
        if (!ReadCell(g_reader, RectangleOf(*job), lines, verdict, reason)) {
            Log("neural reading of a cell failed, reading with Tesseract: " + reason);
            return kNeuralDeclined;
        }
    }
    if (verdict != CellVerdict::kRead) return kNeuralDeclined;
    // Character boxes back into the job's pixels.
    const float dx = float(std::max(job->left, 0)), dy = float(std::max(job->top, 0));
    for (ReadLine& line : lines) {
        line.box.left += dx, line.box.right += dx, line.box.top += dy, line.box.bottom += dy;
        for (ReadCharacter& c : line.characters)
            c.box.left += dx, c.box.right += dx, c.box.top += dy, c.box.bottom += dy;
    }
    return Emit(*job, lines);
}
