#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "abi/language_map.h"
#include "abi/phase_trace.h"
#include "neural/line_shapes.h"
#include "neural/neural_engine_abi.h"
#include "tables/table_grid.h"

namespace kova::driver {
namespace {

constexpr int kTraceRecordSize = 36;
constexpr int kCandidateRecordSize = 16;
constexpr int kCharacterBlockSize = 39;
constexpr int kMaxSidecarPath = 240;
// Where the text buffer starts; it grows as the text needs, up to kMaxTextBytes.
constexpr int kDefaultBufferSize = 65535;

struct EngineRecord {
    const char* library;
    void* module = nullptr;
    RecogStartFn start = nullptr;
    RecogEndFn end = nullptr;
    RecogOneRegionFn oneRegion = nullptr;
    RecogOneRegionExFn oneRegionEx = nullptr;
    RecogOneRegionFn textLines = nullptr;  // the neural engine's lines of a cell, without its detector
    int currentLanguage = -1;
    bool started = false;
};

struct CodePageRecord {
    const char* library;
    void* module = nullptr;
    UnicodeToInnerFn toInner = nullptr;
    LoadCodeLibraryFn load = nullptr;
};

const int kEngineOfLanguage[kova::engines::kLanguageCount] = {0, 0, 1, 0, 2, 0, 0, 0};

struct ProgressModule {
    void* module = nullptr;
    int (*start)() = nullptr;
    void (*finish)() = nullptr;
    int (*setStage)(int, const char*) = nullptr;
    int (*setPercent)(int) = nullptr;
};

// Everything the driver keeps between its operations.
struct Driver {
    DriverPlatform* platform = nullptr;
    PageSource* pages = nullptr;
    TableLayoutFn tableLayout = nullptr;

    std::string moduleFolder, settingsFile;
    bool inversionCheck = false, tableLayoutOn = false;
    std::unique_ptr<RegionRecord[]> regions;
    std::unique_ptr<RecognitionParams> params;
    std::unique_ptr<PageDescriptor> page;
    ProgressModule progress;

    EngineRecord engines[4] = {{nullptr}, {"qncutle.dll"}, {"qncuthl.dll"}, {nullptr}};
    CodePageRecord codePages[kova::engines::kCodePageCount] = {
        {"qngb32.dll"}, {"qnbig532.dll"}, {"qnjis32.dll"}, {"qnsjis32.dll"}, {"qngbk32.dll"}, {"qnksc32.dll"}};
    bool englishCheckerActive = false;
    CheckEngRecogEndFn checkEnd = nullptr;
    ReRecogEnglishFn reRecogEnglish = nullptr;

    void* layoutModule = nullptr;
    AutoLayoutFn autoLayout = nullptr;

    // The neural engine: reads whole pages of Simplified Chinese when its
    // library and runtime load; otherwise the engines above read everything.
    EngineRecord neural{KOVA_NEURAL_LIBRARY};
    bool neuralUnavailable = false;
    // Its library loaded but its runtime or models did not (since InitRecognition).
    bool neuralFailed = false;
    bool neuralRun = false;  // the current RecognizeRegions reads with it
    bool neuralTablePage = false;  // it reads a page with tables, not of Latin text: cells and lines with it
    // Whether the page RecognizeImageFile reads is Latin text (see
    // LatinPage); RecognizeRegions called on its own works it out itself.
    std::optional<bool> latinPage;

    // Output of one RecognizeRegions.
    std::string* text = nullptr;  // grows with every callback that adds to it
    FILE* trace = nullptr;
    FILE* candidates = nullptr;
    FILE* characters = nullptr;
    int column = 0, lineNumber = -1, characterNumber = 0;
    uint32_t textByteCount = 0;
    bool overflow = false;     // the text reached kMaxTextBytes: the run fails
    bool outOfMemory = false;  // the text could not grow: the run fails
    int regionLanguage = 0;
    long lastRecordOffset = -1;
    uint8_t lastRecord[kTraceRecordSize] = {};
};

Driver g;
// The lines of the current RecognizeRegions, with their boxes.
std::vector<RecognizedLine> g_recognizedLines;

void NoteCharacter(const char* bytes, int n, int left, int top, int right, int bottom) {
    if (g_recognizedLines.empty()) g_recognizedLines.emplace_back();
    RecognizedLine& line = g_recognizedLines.back();
    line.text.append(bytes, size_t(n));
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (!line.hasBox) {
        line.left = left, line.top = top, line.right = right, line.bottom = bottom;
        line.hasBox = true;
    } else {
        line.left = std::min(line.left, left), line.top = std::min(line.top, top);
        line.right = std::max(line.right, right), line.bottom = std::max(line.bottom, bottom);
    }
}

// Calls fn with the current folder switched to the program folder.
template <typename Fn>
auto InModuleFolder(Fn fn) {
    std::string previous = g.platform->CurrentFolder();
    g.platform->SetCurrentFolder(g.moduleFolder);
    auto result = fn();
    g.platform->SetCurrentFolder(previous);
    return result;
}

template <typename T>
T Bind(void* module, const char* name) {
    return module ? reinterpret_cast<T>(g.platform->Symbol(module, name)) : nullptr;
}

void Put16(uint8_t* at, int value) {
    uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(at, &v, 2);
}
void Put32(uint8_t* at, int32_t value) { std::memcpy(at, &value, 4); }

bool WriteAll(FILE* file, const void* data, size_t size) {
    return file && std::fwrite(data, 1, size, file) == size;
}

FILE* CreateUnbuffered(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool WriteTrace(const uint8_t* record) {
    long offset = std::ftell(g.trace);
    if (offset < 0 || !WriteAll(g.trace, record, kTraceRecordSize)) return false;
    g.lastRecordOffset = offset;
    std::memcpy(g.lastRecord, record, kTraceRecordSize);
    return true;
}

// Writes a record again over the one at `offset`, then goes back to the end.
bool RewriteTrace(long offset, const uint8_t* record) {
    long end = std::ftell(g.trace);
    if (end < 0 || std::fseek(g.trace, offset, SEEK_SET) != 0) return false;
    if (!WriteAll(g.trace, record, kTraceRecordSize)) return false;
    if (offset == g.lastRecordOffset) std::memcpy(g.lastRecord, record, kTraceRecordSize);
    return std::fseek(g.trace, end, SEEK_SET) == 0;
}

// A region record followed by nothing of its own is marked "produced nothing".
bool MarkEmptyRegionRecord() {
    if (g.lastRecordOffset < 0) return true;
    uint16_t type;
    std::memcpy(&type, g.lastRecord, 2);
    if (type != 0 || g.lastRecord[20] == kRegionEmpty) return true;
    uint8_t record[kTraceRecordSize];
    std::memcpy(record, g.lastRecord, kTraceRecordSize);
    record[20] = kRegionEmpty;
    return RewriteTrace(g.lastRecordOffset, record);
}

void CloseOutputFiles() {
    for (FILE** f : {&g.trace, &g.candidates, &g.characters})
        if (*f) std::fclose(*f), *f = nullptr;
}

// The shared record tells the engines where the text stands. Its size field
// has 16 bits: it holds the buffer's size up to 65535 and nothing relies on it.
void ShowText(OutputContext* out) {
    out->buffer = g.text->data();
    out->writePosition = static_cast<int32_t>(g.text->size());
    out->bufferSize = static_cast<uint16_t>(std::min<size_t>(g.text->capacity(), 0xFFFF));
}

// The text can take no more: the engine is told to stop.
bool TextStopped() { return g.overflow || g.outOfMemory; }

// Makes room for `n` more bytes of text. False once the text would pass
// kMaxTextBytes or cannot grow; the run then stops and fails.
bool MakeRoom(OutputContext* out, size_t n) {
    if (!g.text || TextStopped()) return false;  // no run under way, or it stopped
    std::string& text = *g.text;
    if (text.size() + n > kMaxTextBytes) {
        g.overflow = true;
        return false;
    }
    if (text.size() + n <= text.capacity()) return true;
    try {
        text.reserve(std::min<size_t>(std::max(text.size() + n, 2 * text.capacity()), kMaxTextBytes));
    } catch (const std::bad_alloc&) {
        g.outOfMemory = true;
        return false;
    }
    ShowText(out);
    return true;
}

void Append(OutputContext* out, const char* bytes, size_t n) {
    g.text->append(bytes, n);
    ShowText(out);
}

void UnloadLayout() {
    if (g.layoutModule) g.platform->UnloadLibrary(g.layoutModule);
    g.layoutModule = nullptr;
    g.autoLayout = nullptr;
}

bool BindLayout() {
    if (g.autoLayout) return true;
    g.layoutModule = g.platform->LoadLibraryFile(g.moduleFolder + "qnlay32.dll");
    g.autoLayout = Bind<AutoLayoutFn>(g.layoutModule, "AutoLayout");
    bool complete = g.autoLayout && Bind<AutoDetectFn>(g.layoutModule, "AutoDetect") &&
                    Bind<AdjustSkewFn>(g.layoutModule, "AdjustSkew");
    if (!complete) UnloadLayout();
    return complete;
}

bool LanguageAvailable(int language) {
    return kova::engines::EveryModelFile(language, [](const std::string& file) {
        return g.platform->FileExists(g.moduleFolder + "tessdata/" + file);
    });
}

// Keeps a region inside the page once it has been reported.
void ClampRegion(RegionRecord& r, int width, int height) {
    auto clamp = [](int32_t v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    r.left = clamp(r.left, 0, width);
    r.right = clamp(r.right, 0, width);
    r.top = clamp(r.top, 0, height);
    r.bottom = clamp(r.bottom, 0, height);
}

void ReportRegionFaults(int count, int width, int height) {
    char text[256];
    for (int i = 0; i < count; ++i) {
        const RegionRecord& r = g.regions[i];
        if (r.right > width) {
            std::snprintf(text, sizeof text, "left=%d,right=%d,top=%d,bottom=%d,image width=%d",
                          r.left, r.right, r.top, r.bottom, width);
            g.platform->ShowMessage(text, "Region right > width");
        }
        if (r.left < 0 || r.top < 0) g.platform->ShowMessage("region left or top <0", "RZOCR SDK");
        if (r.bottom > height) {
            std::snprintf(text, sizeof text, "left=%d,right=%d,top=%d,bottom=%d,image height=%d",
                          r.left, r.right, r.top, r.bottom, height);
            g.platform->ShowMessage(text, "Region bottom > height");
        }
    }
}

struct FormLibrary {
    void* module = nullptr;
    FrameLineDetectFn detect = nullptr;
    VertexCalBlocksFn blocks = nullptr;
    GetCellImageFn cell = nullptr;
    FreeBlockFn free = nullptr;
};

FormLibrary LoadFormLibrary() {
    FormLibrary form;
    form.module = g.platform->LoadLibraryFromSearchPath("FORM.DLL");
    form.detect = Bind<FrameLineDetectFn>(form.module, "frameline_detect");
    form.blocks = Bind<VertexCalBlocksFn>(form.module, "vertex_cal_blocks");
    form.cell = Bind<GetCellImageFn>(form.module, "get_cell_image");
    form.free = Bind<FreeBlockFn>(form.module, "free_block");
    if (!form.detect || !form.blocks || !form.cell || !form.free) {
        if (form.module) g.platform->UnloadLibrary(form.module);
        form = FormLibrary{};
    }
    return form;
}

// An answer of the neural engine: kNeuralUnavailable (its runtime or models
// did not load) is noted, and is a decline like any other.
int NeuralAnswer(int result) {
    if (result != kNeuralUnavailable) return result;
    g.neuralFailed = true;
    return kNeuralDeclined;
}

// Reads the text lines of one rectangle for the engine of the region's
// language: ordinary regions, table cells and tables read as plain lines all
// go through here.
int ReadTextLines(const EngineRecord& engine, RegionJob* job) {
    const int result = engine.oneRegion(job);
    return &engine == &g.neural ? NeuralAnswer(result) : result;
}

bool StartNeural();

// A table cell: read by the neural engine's line recognizer where it reads
// the language (so a Traditional UI keeps chi_tra), by `engine` where the
// neural engine is missing or hands the cell back.
int ReadCellText(const EngineRecord& engine, RegionJob* cell) {
    if (g.neuralTablePage && NeuralReadsLanguage(cell->language) && StartNeural() && g.neural.textLines) {
        int result = NeuralAnswer(g.neural.textLines(cell));
        if (result != kNeuralDeclined) return result;
    }
    return ReadTextLines(engine, cell);
}

// The lines of text beside a table: read by the neural engine where it reads
// the language, by `engine` where it cannot or hands the region back (Latin
// text), as on pages without tables.
int ReadTextBesideTable(const EngineRecord& engine, RegionJob* region) {
    if (g.neuralTablePage && region->attribute == kRegionHorizontal && NeuralReadsLanguage(region->language) &&
        StartNeural() && g.neural.textLines) {
        int result = NeuralAnswer(g.neural.textLines(region));
        if (result != kNeuralDeclined) return result;
    }
    return ReadTextLines(engine, region);
}

// The cells of a table region one by one. `read` tells whether the form
// library gave a grid at all.
int RecognizeCells(const FormLibrary& form, PageDescriptor* page, const RegionRecord& region, const RegionJob& job,
                   OutputContext& out, const EngineRecord& engine, bool& read) {
    read = false;
    if (!form.module) return kSuccess;
    int32_t rect[4] = {region.left, region.top, region.right, region.bottom};
    int cells = form.detect(page->rows, (page->width + 7) / 8, page->width, page->height, rect);
    if (cells <= 0 || form.blocks(cells) != 0) return kSuccess;
    read = true;
    out.cellCount = cells;
    int result = kSuccess;
    for (int i = 0; i < cells && result == kSuccess; ++i) {
        FormCell cell{};
        if (form.cell(i, &cell) != 0) continue;
        if (cell.width > 0 && cell.height > 0 && cell.rows) {
            // Every cell keeps its place in the grid; only cells with ink are read.
            uint8_t record[kTraceRecordSize] = {};
            Put16(record, 1);
            Put32(record + 4, cell.left), Put32(record + 8, cell.top);
            Put32(record + 12, cell.right), Put32(record + 16, cell.bottom);
            if (!WriteTrace(record)) result = kCannotWrite;
            else if (cell.hasContent) {
                out.cellIndex = i, out.inCell = 1;
                out.cellOriginX = cell.left, out.cellOriginY = cell.top;
                RegionJob cellJob = job;
                cellJob.pageWidth = cell.width, cellJob.pageHeight = cell.height, cellJob.rows = cell.rows;
                cellJob.left = 0, cellJob.top = 0, cellJob.right = cell.width, cellJob.bottom = cell.height;
                cellJob.attribute = cell.attribute;
                result = ReadCellText(engine, &cellJob);
            }
        }
        form.free(i);
    }
    out.inCell = 0, out.cellCount = 1, out.cellIndex = 0;
    return result;
}

// A table region: cell by cell when the form library finds its grid. When it
// finds none, or the cells give no text at all, the region is read as
// ordinary lines and its trace record (at `recordOffset`) and region record
// say so, so the table layout keeps those lines as they are: a table's text
// is never dropped for want of a grid.
int RecognizeTable(const FormLibrary& form, PageDescriptor* page, RegionRecord& region, RegionJob job,
                   OutputContext& out, const EngineRecord& engine, long recordOffset, const uint8_t* record) {
    const uint32_t textBefore = g.textByteCount;
    bool read = false;
    int result = RecognizeCells(form, page, region, job, out, engine, read);
    if (result != kSuccess || (read && g.textByteCount != textBefore) || TextStopped()) return result;
    uint8_t lines[kTraceRecordSize];
    std::memcpy(lines, record, kTraceRecordSize);
    lines[20] = kRegionHorizontal;
    if (!RewriteTrace(recordOffset, lines)) return kCannotWrite;
    region.attribute = kRegionHorizontal;
    out.cellCount = 1, out.cellIndex = 0, out.inCell = 0;
    job.attribute = kRegionHorizontal;
    // Its rules would join its lines into one block: the lines are read without them.
    kova::tables::WipeRulingLines(kova::tables::BitPage{page->rows, page->width, page->height},
                                  kova::tables::Box{region.left, region.top, region.right, region.bottom});
    return ReadTextLines(engine, &job);
}

bool StartNeural() {
    EngineRecord& e = g.neural;
    if (e.started) return true;
    if (g.neuralUnavailable) return false;
    e.module = InModuleFolder([&] { return g.platform->LoadLibraryFile(g.moduleFolder + e.library); });
    e.start = Bind<RecogStartFn>(e.module, "RecogStart");
    e.end = Bind<RecogEndFn>(e.module, "RecogEnd");
    e.oneRegion = Bind<RecogOneRegionFn>(e.module, "RecogOneRegion");
    e.textLines = Bind<RecogOneRegionFn>(e.module, KOVA_NEURAL_TEXT_LINES);  // optional
    // The library logs why it cannot start (no runtime, no models).
    if (!e.start || !e.end || !e.oneRegion || InModuleFolder([&] { return e.start(g.params.get()); }) != 0) {
        g.neuralFailed = e.module != nullptr;  // no library at all: an install without the engine
        if (e.module) g.platform->UnloadLibrary(e.module);
        g.neural = EngineRecord{KOVA_NEURAL_LIBRARY};
        g.neuralUnavailable = true;
        return false;
    }
    e.started = true;
    return true;
}

// Simplified Chinese pages without tables go to the neural engine first.
RegionRecord Region0OfPage(int width, int height, int language) {
    RegionRecord whole{};
    whole.right = width, whole.bottom = height;
    whole.attribute = kRegionHorizontal;
    whole.language = static_cast<uint8_t>(language);
    return whole;
}

// A page whose lines are shaped like Latin text keeps Tesseract's layout
// and models, and the neural engine does not read it at all.
bool LinesLookLatin(const PageDescriptor& page, const RegionRecord* regions, int count) {
    trace::Phase phase("line-shapes");
    kova::neural::LineShapes shapes;
    const kova::neural::BitRows bits{page.rows, page.width, page.height};
    for (int i = 0; i < count; ++i) {
        const RegionRecord& r = regions[i];
        if (r.attribute == kRegionHorizontal)
            kova::neural::AddLineShapes(bits, r.left, r.top, r.right, r.bottom, shapes);
    }
    const bool latin = kova::neural::MostlyLatinLines(shapes);
    if (trace::Enabled())
        phase.Detail("latin " + std::to_string(shapes.latin) + " other " + std::to_string(shapes.other));
    return latin;
}

bool LatinModelBeside(int language) {
    const char* models = kova::engines::LanguageModels(language);
    return models && std::strchr(models, '+');
}

// A page whose lines are mostly Latin: the neural engine leaves it to
// Tesseract, and where a Latin model is read beside the language's own the
// engines may read its Latin lines with that model alone (kHintLatinPage).
// Pages of other languages are not looked at.
bool LatinPage(const PageDescriptor& page, int language) {
    if (!NeuralReadsLanguage(language) && !LatinModelBeside(language)) return false;
    return LinesLookLatin(page, page.regions, page.regionCount);
}

bool NeuralReadsPage(const PageDescriptor& page) {
    if (!NeuralReadsLanguage(g.params->language)) return false;
    for (int i = 0; i < page.regionCount; ++i)
        if (page.regions[i].attribute == kRegionTable) return false;
    if (*g.latinPage) return false;
    return StartNeural();
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[4096];
    size_t n;
    out.clear();
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) out.append(chunk, n);
    const bool whole = !std::ferror(file);
    std::fclose(file);
    return whole;
}

}  // namespace

void SetDriverEnvironment(DriverPlatform* platform, PageSource* pages, const BuiltinEngine& builtin,
                          TableLayoutFn tableLayout) {
    g.platform = platform;
    g.pages = pages;
    g.tableLayout = tableLayout;
    EngineRecord& zero = g.engines[0];
    zero.start = builtin.start;
    zero.end = builtin.end;
    zero.oneRegion = builtin.oneRegion;
    zero.oneRegionEx = builtin.oneRegionEx;
}

bool SidecarName(const std::string& path, const char* ending, std::string& out) {
    if (path.size() > size_t(kMaxSidecarPath)) return false;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    out = path.substr(0, dot + 1) + std::string(ending, 3);
    return true;
}

uint16_t ConvertCode(uint16_t unicode) {
    if (!g.params->keepFullWidth && unicode >= 0xFF01 && unicode <= 0xFF5E && unicode != 0xFF0C)
        return static_cast<uint16_t>((unicode & 0xFF) + 0x20);
    UnicodeToInnerFn toInner = g.codePages[g.params->codePage % kova::engines::kCodePageCount].toInner;
    if (!toInner) return '*';
    uint16_t code = toInner(unicode);
    return code ? code : toInner(0xFF0A);
}

int OnProgress(int kind, int value, OutputContext* out) {
    if (TextStopped()) return 0;
    if (kind == 0) {
        out->progressTotal = value;
        return 1;
    }
    if (kind != 1) return 1;
    if (!g.platform->PumpMessages()) return 0;
    if (!g.progress.setPercent) return 1;
    int total = out->progressTotal > 0 ? out->progressTotal : 1;
    int cells = out->cellCount > 0 ? out->cellCount : 1;
    int regions = out->regionCount > 0 ? out->regionCount : 1;
    int percent = ((value * 100 / total) / cells + out->cellIndex * 100 / cells + out->regionIndex * 100) / regions;
    return g.progress.setPercent(percent);
}

int OnNewLine(int a, int b, int c, int, OutputContext* out) {
    if (TextStopped()) return 1;
    uint8_t record[kTraceRecordSize] = {};
    Put16(record, 2);
    Put32(record + 4, a), Put32(record + 8, b), Put32(record + 12, c), Put32(record + 16, c);
    if (!WriteTrace(record)) return 0;
    const bool first = g.lineNumber == -1;
    if (!MakeRoom(out, first ? 0 : 2)) return 1;
    if (!first) Append(out, "\r\n", 2);
    g.column = 0;
    ++g.lineNumber;
    g_recognizedLines.emplace_back();
    return 1;
}

int OnSpaces(int count, OutputContext* out) {
    if (TextStopped()) return 1;
    if (count < 0) count = 0;
    if (!MakeRoom(out, size_t(count))) return 1;
    g.text->append(size_t(count), ' ');
    ShowText(out);
    if (!g_recognizedLines.empty()) g_recognizedLines.back().text.append(size_t(count), ' ');
    g.column += count;
    return 1;
}

int OnCharacter(int code, int left, int top, int right, int bottom, const uint8_t* candidates16,
                const uint8_t* block39, uint8_t flag, int32_t value, OutputContext* out) {
    if (TextStopped()) return 0;
    if (!MakeRoom(out, 2)) return 1;
    const int language = g.regionLanguage;
    uint16_t character = static_cast<uint16_t>(code);
    if (language != kova::engines::kEnglishLanguage) {
        if (!candidates16) return 1;
        std::memcpy(&character, candidates16, 2);
    }
    if (character == 0) return 1;
    if (out->inCell) {
        left += out->cellOriginX, right += out->cellOriginX;
        top += out->cellOriginY, bottom += out->cellOriginY;
    }
    uint8_t record[kTraceRecordSize] = {};
    Put16(record, 3);
    Put32(record + 4, g.column), Put32(record + 8, g.lineNumber);
    Put32(record + 12, left), Put32(record + 16, top), Put32(record + 20, right), Put32(record + 24, bottom);
    Put16(record + 28, g.characterNumber);
    record[30] = flag;
    record[32] = static_cast<uint8_t>(value);
    if (!WriteTrace(record)) return 0;

    uint8_t candidateRecord[kCandidateRecordSize] = {};
    if (language == kova::engines::kEnglishLanguage) {
        Put16(candidateRecord, character);
        candidateRecord[10] = record[30];
        if (!WriteAll(g.candidates, candidateRecord, sizeof candidateRecord)) return 0;
    } else if (language == kova::engines::kKoreanLanguage) {
        if (!WriteAll(g.candidates, candidates16, kCandidateRecordSize)) return 0;
    } else {
        std::memcpy(candidateRecord, candidates16, kCandidateRecordSize);
        for (int i = 0; i < 5; ++i) {
            uint16_t c;
            std::memcpy(&c, candidateRecord + 2 * i, 2);
            if (c != 0 && c != 0xFFFF) Put16(candidateRecord + 2 * i, ConvertCode(c));
        }
        static const uint8_t kNoBlock[kCharacterBlockSize] = {};
        if (!WriteAll(g.candidates, candidateRecord, sizeof candidateRecord) ||
            !WriteAll(g.characters, block39 ? block39 : kNoBlock, kCharacterBlockSize))
            return 0;
        character = ConvertCode(character);
    }
    char bytes[2] = {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8)};
    int n = (character >> 8) == 0 ? 1 : 2;
    Append(out, bytes, size_t(n));
    NoteCharacter(bytes, n, left, top, right, bottom);
    g.column += n;
    g.textByteCount += n;
    ++g.characterNumber;
    return 1;
}

int InitRecognition(int codePage, int language, unsigned options, void* progressModule) {
    EndRecognition();
    g.neuralFailed = false;
    g.moduleFolder = g.platform->ModuleFolder();
    g.settingsFile = g.moduleFolder + "qn_ocr.ini";
    g.inversionCheck = (options & 4) != 0;
    g.regions.reset(new (std::nothrow) RegionRecord[kRegionCapacity]());
    g.params.reset(new (std::nothrow) RecognitionParams{});
    g.page.reset(new (std::nothrow) PageDescriptor{});
    if (!g.regions || !g.params || !g.page) {
        g.regions.reset(), g.params.reset(), g.page.reset();
        return kOutOfMemory;
    }
    if (progressModule) {
        ProgressModule& p = g.progress;
        p.module = progressModule;
        p.start = Bind<int (*)()>(progressModule, "Rzocr_Callback_ProgressStart");
        p.finish = Bind<void (*)()>(progressModule, "Rzocr_Callback_ProgressFinish");
        p.setStage = Bind<int (*)(int, const char*)>(progressModule, "Rzocr_Callback_ProgressSetStage");
        p.setPercent = Bind<int (*)(int)>(progressModule, "Rzocr_Callback_ProgressSetPerc");
        if (!p.start || !p.finish || !p.setStage || !p.setPercent) {
            g.progress = ProgressModule{};
            g.regions.reset(), g.params.reset(), g.page.reset();
            return kProgressMissing;
        }
    }
    *g.params = RecognitionParams{codePage, language, static_cast<int32_t>(options & 1)};
    g.tableLayoutOn = (options & 2) != 0;
    // A language is available when its Tesseract models are installed.
    if (!LanguageAvailable(language)) {
        g.params->codePage = 255;
        g.params->language = 255;
        return kUnavailable;
    }
    return kSuccess;
}

int SelectEngine() {
    RecognitionParams& params = *g.params;
    if (params.language < 0 || params.language > 7 || params.codePage < 0 || params.codePage > 5)
        return kUnavailable;
    EngineRecord& engine = g.engines[kEngineOfLanguage[params.language]];
    if (!engine.started) {
        if (engine.library && !engine.module) {
            engine.module = InModuleFolder([&] { return g.platform->LoadLibraryFile(g.moduleFolder + engine.library); });
            if (!engine.module) return kLibraryMissing;
            engine.start = Bind<RecogStartFn>(engine.module, "RecogStart");
            engine.end = Bind<RecogEndFn>(engine.module, "RecogEnd");
            engine.oneRegion = Bind<RecogOneRegionFn>(engine.module, "RecogOneRegion");
            engine.oneRegionEx = Bind<RecogOneRegionExFn>(engine.module, "RecogOneRegionEx");
            if (!engine.start || !engine.end || !engine.oneRegion) return kLibraryMissing;
        }
        if (!engine.start) return kLibraryMissing;
        trace::Phase phase("engine-start");
        int result = InModuleFolder([&] { return engine.start(&params); });
        engine.currentLanguage = params.language;
        engine.started = true;
        if (result != 0) return result;
    } else if (engine.currentLanguage != params.language) {
        engine.end();
        int result = InModuleFolder([&] { return engine.start(&params); });
        engine.currentLanguage = params.language;
        if (result != 0) return result;
    }
    if (params.language != kova::engines::kEnglishLanguage) {
        CodePageRecord& page = g.codePages[params.codePage];
        if (!page.module) {
            page.module = g.platform->LoadLibraryFile(g.moduleFolder + page.library);
            if (!page.module) return kLibraryMissing;
            page.toInner = Bind<UnicodeToInnerFn>(page.module, "UnicodeToInner");
            if (!page.toInner) return kLibraryMissing;
            page.load = Bind<LoadCodeLibraryFn>(page.module, "LoadCodeLibrary");
            if (page.load) page.load();
        }
    }
    if (!g.englishCheckerActive) {
        EngineRecord& english = g.engines[1];
        if (!english.module) {
            english.module = InModuleFolder([&] { return g.platform->LoadLibraryFile(g.moduleFolder + english.library); });
            if (!english.module) return kSuccess;  // English checking is simply unavailable
        }
        auto checkStart = Bind<CheckEngRecogStartFn>(english.module, "CheckEngRecogStart");
        g.checkEnd = Bind<CheckEngRecogEndFn>(english.module, "CheckEngRecogEnd");
        g.reRecogEnglish = Bind<ReRecogEnglishFn>(english.module, "ReRecogEnglish");
        if (checkStart && g.checkEnd && g.reRecogEnglish) {
            if (InModuleFolder([&] { return checkStart(); }) == 0) g.englishCheckerActive = true;
            english.currentLanguage = kova::engines::kEnglishLanguage;
        }
        english.start = Bind<RecogStartFn>(english.module, "RecogStart");
        english.end = Bind<RecogEndFn>(english.module, "RecogEnd");
        english.oneRegion = Bind<RecogOneRegionFn>(english.module, "RecogOneRegion");
        english.oneRegionEx = Bind<RecogOneRegionExFn>(english.module, "RecogOneRegionEx");
        if (!english.start || !english.end || !english.oneRegion) return kLibraryMissing;
    }
    return kSuccess;
}

int RecognizeRegions(RecognitionParams* params, PageDescriptor* page, std::string& text) {
    text.clear();
    g.textByteCount = 0;
    int result = SelectEngine();
    if (result != kSuccess) return result;
    std::string tracePath, candidatePath, characterPath;
    if (!SidecarName(page->picturePath, "TRC", tracePath) ||
        !SidecarName(page->picturePath, "SIM", candidatePath) ||
        !SidecarName(page->picturePath, "CHR", characterPath))
        return kCannotCreate;
    g.trace = CreateUnbuffered(tracePath);
    g.candidates = g.trace ? CreateUnbuffered(candidatePath) : nullptr;
    g.characters = g.candidates ? CreateUnbuffered(characterPath) : nullptr;
    if (!g.characters) {
        CloseOutputFiles();
        return kCannotCreate;
    }
    g.lastRecordOffset = -1;
    uint8_t header[4];
    Put16(header, params->codePage), Put16(header + 2, params->language);
    if (!WriteAll(g.trace, header, sizeof header)) {
        CloseOutputFiles();
        return kCannotWrite;
    }
    g.column = 0, g.lineNumber = -1, g.characterNumber = 0;
    g_recognizedLines.clear();
    OutputContext out{};
    out.regionCount = page->regionCount;
    out.cellCount = 1;
    g.text = &text;
    g.overflow = false, g.outOfMemory = false;
    ShowText(&out);
    RegionJob job{};
    job.pageWidth = page->width, job.pageHeight = page->height, job.rows = page->rows;
    job.regionCount = page->regionCount;
    job.output = &out;
    job.onProgress = OnProgress, job.onNewLine = OnNewLine, job.onSpaces = OnSpaces, job.onCharacter = OnCharacter;

    FormLibrary form;
    bool tablePage = false;
    for (int i = 0; i < page->regionCount && !tablePage; ++i)
        if (page->regions[i].attribute == kRegionTable) {
            form = LoadFormLibrary();
            tablePage = true;
        }
    const bool latinPage = g.latinPage ? *g.latinPage : LatinPage(*page, params->language);
    job.hints = latinPage && LatinModelBeside(params->language) ? kHintLatinPage : 0;
    // The Latin rule of the neural route holds for pages with tables as well.
    g.neuralTablePage = tablePage && !g.neuralRun && NeuralReadsLanguage(params->language) && !latinPage;

    for (int i = 0; i < page->regionCount && result == kSuccess; ++i) {
        RegionRecord& region = page->regions[i];
        params->language = region.language;
        g.regionLanguage = region.language;
        result = SelectEngine();
        if (result != kSuccess) break;
        if (!MarkEmptyRegionRecord()) {
            result = kCannotWrite;
            break;
        }
        uint8_t record[kTraceRecordSize] = {};
        Put32(record + 4, region.left), Put32(record + 8, region.top);
        Put32(record + 12, region.right), Put32(record + 16, region.bottom);
        record[20] = region.attribute, record[21] = region.language;
        if (!WriteTrace(record)) {
            result = kCannotWrite;
            break;
        }
        const long recordOffset = g.lastRecordOffset;
        EngineRecord& engine = g.neuralRun ? g.neural : g.engines[kEngineOfLanguage[region.language % 8]];
        out.regionIndex = i;
        job.left = region.left, job.top = region.top, job.right = region.right, job.bottom = region.bottom;
        job.attribute = region.attribute, job.language = region.language, job.regionIndex = i;
        if (region.attribute == kRegionHorizontal || region.attribute == kRegionVertical) {
            out.cellCount = 1, out.cellIndex = 0, out.inCell = 0;
            result = g.neuralTablePage ? ReadTextBesideTable(engine, &job) : ReadTextLines(engine, &job);
        } else if (region.attribute == kRegionTable) {
            result = RecognizeTable(form, page, region, job, out, engine, recordOffset, record);
        }
    }
    // Text that could not be kept stopped the engine through the callbacks:
    // the run fails rather than end with part of its text.
    if (g.outOfMemory) result = kOutOfMemory;
    else if (g.overflow) result = kTextTooLong;
    if (result == kSuccess && !MarkEmptyRegionRecord()) result = kCannotWrite;
    if (form.module) g.platform->UnloadLibrary(form.module);
    if (result != kSuccess) text.clear();
    g.text = nullptr;
    CloseOutputFiles();
    return result;
}

int RecognizeImageFile(const char* picturePath, const char* textPath, unsigned flags) {
    if (!g.params || !g.regions || !g.page) return kBadArgument;
    int configured = g.platform->ReadProfileInt(g.settingsFile, "MemAllocate", "CharBufferSize", kDefaultBufferSize);
    if (configured <= 0) return kBadArgument;
    if (g.progress.start && g.progress.start() == 0) return kCancelled;
    if (flags & 0xFF00) return kBadFlags;
    if (!picturePath || !*picturePath) return kBadArgument;

    double phaseStart = trace::Enabled() ? trace::NowMs() : 0;
    int result = g.pages->PreparePage(picturePath);
    if (result != 0) return result;
    g.pages->InvertIfMostlyBlack();
    if (trace::Enabled())
        trace::Write("page-prepare", trace::NowMs() - phaseStart, "%dx%d grey %d", g.pages->Width(),
                     g.pages->Height(), int(g.pages->HasGreyPage()));
    const int width = g.pages->Width(), height = g.pages->Height();

    std::memset(g.regions.get(), 0, sizeof(RegionRecord) * kRegionCapacity);
    RegionRecord& whole = g.regions[0];
    whole.left = 0, whole.top = 0, whole.right = width, whole.bottom = height;
    whole.attribute = static_cast<uint8_t>(g.platform->ReadProfileInt(g.settingsFile, "ImageLayout", "Attribute", 0));
    whole.language = static_cast<uint8_t>(g.params->language);
    PageDescriptor& page = *g.page;
    page = PageDescriptor{};
    page.picturePath = picturePath;
    page.width = width, page.height = height;
    page.xResolution = g.pages->XResolution(), page.yResolution = g.pages->YResolution();
    page.one = 1;
    page.rows = g.pages->Rows();
    page.regionCount = 1;
    page.regions = g.regions.get();

    // The neural engine loads its models while the layout is analysed, unless
    // the page already looks Latin as a whole (the layout's regions decide
    // for pages of several columns).
    if (NeuralReadsLanguage(g.params->language)) {
        RegionRecord all = Region0OfPage(width, height, g.params->language);
        all.right = width - 1, all.bottom = height - 1;
        if (!LinesLookLatin(page, &all, 1)) StartNeural();
    }
    if (flags & kFlagLayout) {
        if (!BindLayout()) {
            g.pages->ReleasePage();
            return kLibraryMissing;
        }
        int32_t rectangle[4] = {whole.left, whole.top, whole.right, whole.bottom};
        LayoutRequest request{};
        request.width = width, request.height = height, request.one = 1, request.rows = page.rows;
        request.xResolution = page.xResolution, request.yResolution = page.yResolution;
        request.rectangle = rectangle;
        request.capacity = kRegionCapacity;
        request.regions = g.regions.get();
        request.mode = 0;
        phaseStart = trace::Enabled() ? trace::NowMs() : 0;
        result = g.autoLayout(&request);
        if (trace::Enabled()) trace::Write("layout", trace::NowMs() - phaseStart, "regions %d", request.regionCount);
        if (result != 0) {
            g.pages->ReleasePage();
            return result;
        }
        page.regionCount = request.regionCount < 0 ? 0
                         : request.regionCount > kRegionCapacity ? kRegionCapacity : request.regionCount;
        ReportRegionFaults(page.regionCount, width, height);
    }
    // Whatever the layout said, nothing below reads or writes outside the page.
    for (int i = 0; i < page.regionCount; ++i) ClampRegion(g.regions[i], width, height);

    // The setting only says where the text starts; it grows as it needs.
    std::string text;
    try {
        text.reserve(std::min<size_t>(size_t(configured), kMaxTextBytes));
    } catch (const std::bad_alloc&) {
        g.pages->ReleasePage();
        return kOutOfMemory;
    }
    bool wholePage = page.regionCount == 1 && g.regions[0].left == 0 && g.regions[0].top == 0 &&
                     g.regions[0].right == width - 1 && g.regions[0].bottom == height - 1;
    phaseStart = trace::Enabled() ? trace::NowMs() : 0;
    if (!wholePage) {
        for (int i = 0; i < page.regionCount; ++i) {
            const RegionRecord& r = g.regions[i];
            if (g.pages->HasGreyPage()) {
                g.pages->ClearRegion(r.left, r.top, r.right, r.bottom);
                g.pages->BinarizeRegion(r.left, r.top, r.right, r.bottom, g.inversionCheck);
            } else if (g.inversionCheck) {
                g.pages->InvertRegionIfDark(r.left, r.top, r.right, r.bottom);
            }
        }
    }
    if (trace::Enabled()) trace::Write("region-prepare", trace::NowMs() - phaseStart, "");
    phaseStart = trace::Enabled() ? trace::NowMs() : 0;
    g.latinPage = LatinPage(page, g.params->language);
    struct ForgetVerdict {
        ~ForgetVerdict() { g.latinPage.reset(); }
    } forgetVerdict;
    if (NeuralReadsPage(page)) {
        // The whole page as one region; the engine finds and orders the lines.
        RegionRecord* layoutRegions = page.regions;
        const int layoutCount = page.regionCount;
        RegionRecord whole = Region0OfPage(width, height, g.params->language);
        page.regions = &whole, page.regionCount = 1;
        g.neuralRun = true;
        result = RecognizeRegions(g.params.get(), &page, text);
        g.neuralRun = false;
        page.regions = layoutRegions, page.regionCount = layoutCount;
        if (result == kNeuralDeclined)  // a page of Latin text: the layout's regions as usual
            result = RecognizeRegions(g.params.get(), &page, text);
    } else {
        result = RecognizeRegions(g.params.get(), &page, text);
    }
    if (trace::Enabled()) trace::Write("regions", trace::NowMs() - phaseStart, "result %d", result);

    std::string tracePath, candidatePath, sidecarText;
    bool named = SidecarName(picturePath, "TRC", tracePath) && SidecarName(picturePath, "SIM", candidatePath) &&
                 SidecarName(picturePath, "TXT", sidecarText);
    if (result == kSuccess && named) {
        int lastLanguage = page.regionCount > 0 ? g.regions[page.regionCount - 1].language : g.params->language;
        // The English re-check rewrites the file in place; the text is taken
        // back whole, and only from a file that held all of it to begin with.
        if (WriteWholeFile(sidecarText, text) && lastLanguage != kova::engines::kEnglishLanguage &&
            g.reRecogEnglish) {
            trace::Phase phase("english-recheck");
            g.reRecogEnglish(tracePath.c_str(), candidatePath.c_str(), sidecarText.c_str(), page.rows,
                             height, width, page.xResolution, page.yResolution);
            std::string reread;
            if (ReadWholeFile(sidecarText, reread)) text = std::move(reread);
        }
    }
    g.pages->ReleasePage();
    if (result != kSuccess) return result;

    bool anyTable = false;
    for (int i = 0; i < page.regionCount; ++i) anyTable |= g.regions[i].attribute == kRegionTable;
    if (g.tableLayoutOn && anyTable && g.tableLayout) {
        trace::Phase phase("table-layout");
        text = g.tableLayout(picturePath, text);
    }

    FILE* file = std::fopen(textPath, "wb");
    if (!file) return kCannotCreate;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        std::fclose(file);
        return kCannotWrite;
    }
    std::fclose(file);
    if (g.progress.finish) g.progress.finish();
    return kSuccess;
}

const std::vector<RecognizedLine>& RecognizedLines() { return g_recognizedLines; }

bool NeuralEngineFailed() { return g.neuralFailed; }

int EndRecognition() {
    if (g.englishCheckerActive && g.checkEnd) g.checkEnd();
    g.englishCheckerActive = false;
    if (g.neural.started && g.neural.end) g.neural.end();
    if (g.neural.module) g.platform->UnloadLibrary(g.neural.module);
    g.neural = EngineRecord{KOVA_NEURAL_LIBRARY};
    g.neuralUnavailable = false;
    for (EngineRecord& engine : g.engines) {
        if (engine.started && engine.end) engine.end();
        if (engine.library && engine.module) {
            g.platform->UnloadLibrary(engine.module);
            engine.module = nullptr;
            engine.start = nullptr, engine.end = nullptr;
            engine.oneRegion = nullptr, engine.oneRegionEx = nullptr;
        }
        engine.started = false;
        engine.currentLanguage = -1;
    }
    for (CodePageRecord& page : g.codePages) {
        if (page.module) g.platform->UnloadLibrary(page.module);
        page.module = nullptr, page.toInner = nullptr, page.load = nullptr;
    }
    if (g.platform) UnloadLayout();
    g.checkEnd = nullptr, g.reRecogEnglish = nullptr;
    g.progress = ProgressModule{};
    g.regions.reset(), g.params.reset(), g.page.reset();
    return kSuccess;
}

}  // namespace kova::driver
