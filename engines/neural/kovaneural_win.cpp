// kovaneural.dll: the neural engine library. Reads a region of the
// recognizer's page with the text detector and the line recognizer (ONNX
// Runtime, loaded from onnxruntime.dll beside this library) and hands every
// character to the recognizer's callbacks as Unicode, like the built-in
// engine's character library. When the runtime or the models cannot be
// loaded, RecogStart fails with the reason in the log and the recognizer
// reads with Tesseract instead.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../abi/engine_abi.h"
#include "../abi/phase_trace.h"
#include "neural_engine_abi.h"
#include "neural_reader.h"

using namespace kova::neural;

namespace {

NeuralReader g_reader;
std::string g_failure;  // why the reader could not be opened, once it failed

std::string LibraryFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&LibraryFolder), &self);
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    std::string folder(path, n);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".\\") : folder.substr(0, slash + 1);
}

// One line in "%TEMP%\kovaOCR\recognizer.log", stamped like the application's log.
void Log(const std::string& message) {
    char temp[MAX_PATH] = {};
    DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return;
    std::string folder = std::string(temp) + "kovaOCR";
    CreateDirectoryA(folder.c_str(), nullptr);
    SYSTEMTIME t;
    GetLocalTime(&t);
    if (FILE* file = std::fopen((folder + "\\recognizer.log").c_str(), "a")) {
        std::fprintf(file, "[%d/%d %d:%d:%d]-%s\n", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, message.c_str());
        std::fclose(file);
    }
    OutputDebugStringA(("kovaneural: " + message + "\n").c_str());
}

// The page as grey: the program's grey copy when it offers one, else the bits.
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

}  // namespace

KOVA_EXPORT int KOVA_ENGINE_CALL RecogStart(RecognitionParams* params) {
    if (!params) return 17;
    if (g_reader.IsOpen()) return 0;
    if (!g_failure.empty()) return 17;
    kova::trace::Phase phase("neural-load");
    std::string folder = LibraryFolder();
    if (!g_reader.Open(folder + "onnxruntime.dll", folder, g_failure)) {
        if (g_failure.empty()) g_failure = "unknown failure";
        Log("neural recognition unavailable, reading with Tesseract: " + g_failure);
        phase.Detail(g_failure);
        return 17;
    }
    return 0;
}

KOVA_EXPORT void KOVA_ENGINE_CALL RecogEnd() {}

KOVA_EXPORT int KOVA_ENGINE_CALL RecogOneRegion(RegionJob* job) {
    if (!job || !job->output || !job->onCharacter || !job->onNewLine || !job->onSpaces || !job->onProgress ||
        !job->rows)
        return 17;
    if (!g_reader.IsOpen()) return 17;
    if (job->right <= job->left || job->bottom <= job->top) return 0;
    std::vector<ReadLine> lines;
    bool latin = false;
    {
        kova::trace::Phase phase("neural-read");
        GreyImage page = PageOf(*job);
        std::string reason;
        if (!g_reader.Read(page, job->left, job->top, job->right, job->bottom, lines, reason, &latin)) {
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
