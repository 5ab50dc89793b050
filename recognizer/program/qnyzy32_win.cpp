// qnyzy32: recognises the text of one picture and sends it through the result
// pipe its starter named ("/result:", see recognizer_protocol.h), or, started
// without one, leaves it on the clipboard in the "RZOCR_FMT" format. Started
// with "/serve", it is kept and reads picture after picture. The exit code is
// always 0: success shows only as the result.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "abi/engine_abi.h"
#include "abi/phase_trace.h"
#include "driver.h"
#include "line_block.h"
#include "line_cutter.h"
#include "page_source_imaging.h"
#include "progress_beat_win.h"
#include "recognizer_protocol.h"
#include "result_message.h"
#include "win_platform.h"

#ifdef KOVA_HAVE_TABLE_LAYOUT
#include "table_text_layout.h"
#endif

// The character library and the ruled-line entry points are imported: the
// program does not start without QNCUTCHR.dll and Form.dll.
extern "C" {
__declspec(dllimport) int KOVA_ENGINE_CALL LoadCutLibrary(RecognitionParams*);
__declspec(dllimport) void KOVA_ENGINE_CALL FreeCutLibrary(RecognitionParams*);
__declspec(dllimport) int KOVA_ENGINE_CALL RecogOneLine(CutContext*);
__declspec(dllimport) int KOVA_ENGINE_CALL IsRecognizable(CutContext*, const CharBox*);
__declspec(dllimport) int KOVA_ENGINE_CALL DetectUnderLine(uint8_t**, int, int, int, int, int, int,
                                                          int32_t**, int32_t*, int, int);
__declspec(dllimport) int KOVA_ENGINE_CALL EraseUnderLine(uint8_t**, int, int, int);
__declspec(dllimport) void KOVA_ENGINE_CALL ReleaseUnderLine(int32_t*);
}

namespace {

kova::program::ImagingPageSource g_pages;

// Reads the text file line by line; every line gets "\r\n".
bool ReadResultText(const std::string& path, std::string& text) {
    FILE* file = std::fopen(path.c_str(), "rt");
    if (!file) return false;
    std::string line;
    int c;
    bool pending = false;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            text += line + "\r\n";
            line.clear();
            pending = false;
        } else {
            line += static_cast<char>(c);
            pending = true;
        }
    }
    if (pending) text += line + "\r\n";
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Another program (a clipboard manager, say) may hold the clipboard for a
// moment; a result is worth a short wait.
bool OpenClipboardPatiently() {
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(50);
    }
    return false;
}

bool SetBytes(UINT format, const char* bytes, size_t size) {
    // Moveable as SetClipboardData requires; shareable as the reader expects.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    if (!block) return false;
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(block);
    if (SetClipboardData(format, block)) return true;
    GlobalFree(block);
    return false;
}

// The recognised lines with their boxes, for the lines block.
std::string LinesBlock() {
    std::vector<kova::output::BlockLine> lines;
    for (const kova::driver::RecognizedLine& line : kova::driver::RecognizedLines()) {
        kova::output::BlockLine b;
        b.text = line.text;
        if (line.hasBox) b.box = {line.left, line.top, line.right - line.left, line.bottom - line.top};
        lines.push_back(std::move(b));
    }
    return kova::output::WriteLineBlock(lines);
}

// The handle named by `name` followed by its value in hexadecimal
// ("/result:<hex>", "/requests:<hex>") among the arguments from `first` on;
// null when there is none.
HANDLE HandleSwitch(int argc, char** argv, int first, const char* name) {
    const size_t prefix = std::strlen(name);
    for (int i = first; i < argc; ++i) {
        if (_strnicmp(argv[i], name, prefix) != 0) continue;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(argv[i] + prefix, &end, 16);
        if (end != argv[i] + prefix && *end == 0) return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    }
    return nullptr;
}

bool HasSwitch(int argc, char** argv, int first, const char* name) {
    for (int i = first; i < argc; ++i)
        if (_stricmp(argv[i], name) == 0) return true;
    return false;
}

bool WriteAll(HANDLE channel, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(channel, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

// The result through the pipe the starter gave this process alone.
bool SendResult(HANDLE channel, std::string text, std::string picture, std::string lines, uint32_t flags) {
    return WriteAll(channel, kova::recognizer::EncodeResultMessage(
                                 {std::move(text), std::move(picture), std::move(lines), flags}));
}

// The next picture path from the requests pipe, one per line; false when the
// pipe ended or a line is longer than any path.
class RequestReader {
public:
    explicit RequestReader(HANDLE pipe) : pipe_(pipe) {}
    bool Next(std::string& picture) {
        picture.clear();
        for (;;) {
            const size_t newline = pending_.find('\n');
            if (newline != std::string::npos) {
                picture = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                return true;
            }
            if (pending_.size() > kova::recognizer::kMaxRequestBytes) return false;
            char chunk[4096];
            DWORD got = 0;
            if (!ReadFile(pipe_, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
            pending_.append(chunk, got);
        }
    }

private:
    HANDLE pipe_;
    std::string pending_;
};

// Without a pipe: the text block on the clipboard, and beside it the picture
// it belongs to and its lines.
void PublishResultBlock(const std::string& text, const std::string& picture, const std::string& lines) {
    UINT format = RegisterClipboardFormatA(kova::recognizer::kResultFormat);
    UINT pictureFormat = RegisterClipboardFormatA(kova::recognizer::kResultPictureFormat);
    UINT linesFormat = RegisterClipboardFormatA(kova::recognizer::kResultLinesFormat);
    if (!OpenClipboardPatiently()) return;
    if (EmptyClipboard() && SetBytes(format, text.c_str(), text.size() + 1) && pictureFormat &&
        SetBytes(pictureFormat, picture.c_str(), picture.size() + 1) && linesFormat)
        SetBytes(linesFormat, lines.c_str(), lines.size() + 1);
    CloseClipboard();
}

std::string WithEnding(const std::string& path, const char* ending) {
    return path.substr(0, path.size() - 3) + ending;
}

}  // namespace

// Engines ask for the grey copy of the page they were given (see engine_abi.h).
extern "C" __declspec(dllexport) int KovaGreyPageFor(uint8_t* const* rows, GreyPageView* view) {
    const kova::imaging::PageImage* grey = g_pages.GreyPageFor(rows);
    if (!grey || !view) return 0;
    view->rows = grey->rows.data();
    view->width = grey->width;
    view->height = grey->height;
    view->xResolution = grey->xResolution;
    return 1;
}

namespace {

// Milliseconds since the system created this process (loader and start-up).
double SinceProcessCreation() {
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& t) { return ULARGE_INTEGER{{t.dwLowDateTime, t.dwHighDateTime}}.QuadPart; };
    return double(ticks(now) - ticks(created)) / 10000.0;
}

// The process's peak working set in the trace (the benchmark's memory figure).
void TracePeakMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (kova::trace::Enabled() && K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        kova::trace::Write("peak-memory", 0, "%llu KiB", (unsigned long long)(counters.PeakWorkingSetSize / 1024));
}

struct PeakMemoryAtExit {
    ~PeakMemoryAtExit() { TracePeakMemory(); }
};

void DeleteSideFiles(const std::string& picture) {
    for (const char* ending : {"txt", "TRC", "Sim", "Chr"}) DeleteFileA(WithEnding(picture, ending).c_str());
}

// Reads one picture in the session InitRecognition opened: its text and its
// lines block. False when it gave no text.
bool ReadPicture(const std::string& picture, std::string& text, std::string& lines) {
    const std::string textFile = WithEnding(picture, "txt");
    {
        kova::trace::Phase phase("recognize-image-file");
        if (kova::driver::RecognizeImageFile(picture.c_str(), textFile.c_str(), kova::driver::kFlagLayout) != 0)
            return false;
    }
    kova::trace::Phase phase("read-text-file");
    if (!ReadResultText(textFile, text)) return false;
    lines = LinesBlock();
    return true;
}

uint32_t ResultFlags() {
    // The starter tells its user when the neural engine is installed but
    // could not load.
    return kova::driver::NeuralEngineFailed() ? kova::recognizer::kResultNeuralUnavailable : 0;
}

// Kept for picture after picture (see recognizer_protocol.h): the engines
// and models load once, before the first picture comes.
int Serve(HANDLE requests, HANDLE results, int codePage, int language) {
    if (!requests || !results) return 0;
    if (kova::driver::InitRecognition(codePage, language, 2, nullptr) != 0) return 0;
    {
        kova::trace::Phase phase("load-engines-ahead");
        kova::driver::LoadEnginesAhead();
    }
    RequestReader reader(requests);
    std::string picture;
    while (reader.Next(picture)) {
        std::string text, lines;
        if (!ReadPicture(picture, text, lines)) text.clear(), lines.clear();
        DeleteSideFiles(picture);
        TracePeakMemory();
        kova::trace::Phase phase("publish-block");
        if (!SendResult(results, text, picture, lines, ResultFlags())) break;
    }
    kova::driver::EndRecognition();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // DLLs come from this program's folder and the system folder only, never
    // from the current folder or PATH.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                             LOAD_LIBRARY_SEARCH_USER_DIRS);
    if (kova::trace::Enabled()) kova::trace::Write("process-start", SinceProcessCreation(), "%s", argc > 1 ? argv[1] : "");
    const PeakMemoryAtExit peakMemory;
    // The first clipboard call at the end has to reach the desktop first,
    // which takes a while under Wine; that is done meanwhile, on a thread of
    // its own.
    try {
        std::thread([] { GetDesktopWindow(); }).detach();
    } catch (const std::system_error&) {
    }
    if (argc < 2 || std::strlen(argv[1]) <= 3) return 0;
    const bool serving = _stricmp(argv[1], kova::recognizer::kServeSwitch) == 0;
    // Ends with the process on every path where nothing was sent: the
    // starter then reads an empty pipe.
    const HANDLE resultChannel = HandleSwitch(argc, argv, 2, kova::recognizer::kResultChannelSwitch);
    kova::program::StartProgressBeat();

    kova::linecut::CutLibrary cut{LoadCutLibrary, FreeCutLibrary, RecogOneLine, IsRecognizable};
    kova::linecut::FormLibrary form{DetectUnderLine, EraseUnderLine, ReleaseUnderLine};
    kova::linecut::BindLibraries(cut, form);
    static kova::program::WinDriverPlatform platform;
#ifdef KOVA_HAVE_TABLE_LAYOUT
    kova::driver::TableLayoutFn tableLayout = kova::table::TableTextLayoutText;
#else
    kova::driver::TableLayoutFn tableLayout = nullptr;
#endif
    kova::driver::SetDriverEnvironment(
        &platform, &g_pages,
        kova::driver::BuiltinEngine{kova::linecut::RecogStart, kova::linecut::RecogEnd,
                                    kova::linecut::RecogOneRegion, kova::linecut::RecogOneRegionEx},
        tableLayout);

    // Code page 0, language 0; table text layout and full-width folding on.
    // "/tw": the user's interface is Traditional Chinese, so the page is read
    // as Traditional Chinese (language 1) in a code page that holds it: Big5
    // on a Big5 system, else GBK.
    int codePage = 0, language = 0;
    const bool traditional = serving ? HasSwitch(argc, argv, 2, "/tw") : argc > 2 && _stricmp(argv[2], "/tw") == 0;
    if (traditional) {
        codePage = GetACP() == 950 ? 1 : 4;
        language = 1;
    }
    if (serving)
        return Serve(HandleSwitch(argc, argv, 2, kova::recognizer::kRequestChannelSwitch), resultChannel, codePage,
                     language);

    const std::string picture = argv[1];
    {
        kova::trace::Phase phase("init-recognition");
        if (kova::driver::InitRecognition(codePage, language, 2, nullptr) != 0) return 0;
    }
    std::string text, lines;
    if (!ReadPicture(picture, text, lines)) return 0;
    const uint32_t flags = ResultFlags();
    {
        kova::trace::Phase phase("end-recognition");
        kova::driver::EndRecognition();
    }
    {
        kova::trace::Phase phase("publish-block");
        if (resultChannel) {
            SendResult(resultChannel, text, picture, lines, flags);
            CloseHandle(resultChannel);
        } else {
            PublishResultBlock(text, picture, lines);
        }
    }
    kova::trace::Phase phase("delete-side-files");
    DeleteSideFiles(picture);
    return 0;
}
