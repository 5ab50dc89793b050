// The driver with a fake neural engine library: which pages it reads whole,
// and how the other engines take over when it cannot or will not.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "neural/neural_engine_abi.h"

using namespace kova::driver;
namespace fs = std::filesystem;

namespace {

// The built-in engine reads every region as "<index letter><index letter>".
std::vector<RegionJob> g_builtinJobs;
// The job structs are what the tests look at, so the start only has to succeed, and 0 is the
// answer for success.
int KOVA_ENGINE_CALL BuiltinStart(RecognitionParams*) { return 0; }
void KOVA_ENGINE_CALL BuiltinEnd() {}
// Plays an engine's output through the driver's callbacks: one new line, then `count` copies of
// one character, all with the same 10 by 10 box. Both fake neural entries and the built-in engine
// use it, so their texts differ only in code and count. The callbacks' answers are not looked at,
// so a request to stop has no effect here.
int Emit(RegionJob* job, uint16_t code, int count) {
    uint8_t candidates[16] = {};
    // The driver takes a non-English character from the first code of the candidate record, so the
    // code goes into its first two bytes and the other fourteen stay zero.
    std::memcpy(candidates, &code, 2);
    job->onNewLine(0, 10, 0, 0, job->output);
    for (int i = 0; i < count; ++i) job->onCharacter(code, 0, 0, 10, 10, candidates, nullptr, 0, 0, job->output);
    return 0;
}
// Region 0 reads as "aa" and region 1 as "bb", so the output text shows which regions this engine
// read and in what order. Table cells carry the index of their table region: two cells of region 1
// both read "bb". The job is stored as a shallow copy, so its pointers still refer to the driver's
// or the page's data.
int KOVA_ENGINE_CALL BuiltinRegion(RegionJob* job) {
    g_builtinJobs.push_back(*job);
    return Emit(job, uint16_t('a' + job->regionIndex), 2);
}

// The tests fill this by position, as {start answer, region answer, {}}, so the order of the
// fields matters. `starts` comes last and falls back to 0 when it is left out.
struct NeuralScript {
    int startAnswer = 0;
    int regionAnswer = 0;  // 0 or kNeuralDeclined
    std::vector<RegionJob> jobs;
    int starts = 0;  // how often its models were asked to load
} g_neural;
// Counts before answering, so a failing start is counted as well; a count of 0 means the driver
// did not ask at all.
int KOVA_ENGINE_CALL NeuralStart(RecognitionParams*) {
    ++g_neural.starts;
    return g_neural.startAnswer;
}
void KOVA_ENGINE_CALL NeuralEnd() {}
// The job is recorded before the answer is chosen, so a declined page still counts as one job.
// When the scripted answer is not 0 nothing is emitted, and the driver has no neural text for that
// page.
int KOVA_ENGINE_CALL NeuralRegion(RegionJob* job) {
    g_neural.jobs.push_back(*job);
    return g_neural.regionAnswer != 0 ? g_neural.regionAnswer : Emit(job, 0x4E2D, 1);  // 中
}

// Gives the inner code whose low byte is written first: 0x4E2D becomes 0xD0D6, which the text file
// holds as D6 D0, and 0x56FD becomes 0xFAB9, held as B9 FA. ASCII passes unchanged, which keeps
// the built-in engine's letters readable, and every other code gives 0.
uint16_t KOVA_ENGINE_CALL ToInner(uint16_t u) {
    return u == 0x4E2D ? 0xD0D6 : u == 0x56FD ? 0xFAB9 : u < 0x80 ? u : 0;
}

std::vector<RegionRecord> g_layout;
// Answers with the regions the test put into g_layout, whatever the picture holds, so region order
// and kind are fully under the test's control.
int KOVA_ENGINE_CALL Layout(LayoutRequest* request) {
    for (size_t i = 0; i < g_layout.size(); ++i) request->regions[i] = g_layout[i];
    request->regionCount = int(g_layout.size());
    return 0;
}
// Serves for both AutoDetect and AdjustSkew: it succeeds and leaves the request as it was.
int KOVA_ENGINE_CALL LayoutOther(LayoutRequest*) { return 0; }

// The image of every table cell.
uint8_t g_cellBits[2 * 4] = {};
// Four rows of two bytes, which is 16 by 4 pixels at one bit each. The address of this array also
// marks a job as a table cell, see NeuralLines.
uint8_t* g_cellRows[4] = {g_cellBits, g_cellBits + 2, g_cellBits + 4, g_cellBits + 6};

// The neural engine's line reader: reads a table cell or a line beside the
// table as "国" or hands it back.
struct LineScript {
    // Separate answers let a test hand back the line beside the table while the cells are read, or
    // the other way round. Filled by position: line answer, cell answer, then the two job lists.
    int lineAnswer = 0, cellAnswer = 0;  // 0 or kNeuralDeclined
    std::vector<RegionJob> lines, cells;
} g_neuralLines;
int KOVA_ENGINE_CALL NeuralLines(RegionJob* job) {
    // Cells are told from page regions by the address of their rows, not by their size. CellImage
    // hands out g_cellRows for each cell, while a region beside the table comes with the page's
    // own rows.
    const bool cell = job->rows == g_cellRows;
    (cell ? g_neuralLines.cells : g_neuralLines.lines).push_back(*job);
    int answer = cell ? g_neuralLines.cellAnswer : g_neuralLines.lineAnswer;
    return answer != 0 ? answer : Emit(job, 0x56FD, 1);  // 国
}

// A form library finding a grid of two cells, both with ink.
int TwoCells(uint8_t**, int, int, int, const int32_t*) { return 2; }
// Stands for both vertex_cal_blocks and free_block in the tests with a grid, as both are called
// with one int here.
int Blocks(int) { return 0; }
int CellImage(int index, FormCell* cell) {
    *cell = FormCell{};
    // The two cells lie side by side in the lower half of the page: index 0 spans x 0 to 49, index
    // 1 spans 50 to 99, both y 40 to 79.
    cell->left = 50 * index, cell->top = 40, cell->right = 50 * index + 49, cell->bottom = 79;
    cell->hasContent = 1;
    // The image size is set apart from the cell's box: 16 by 4 fits g_cellBits, while the box is
    // about 50 by 40. A test that sees a 16 by 4 job therefore knows that the cell's image was
    // passed and not its place on the page.
    cell->width = 16, cell->height = 4, cell->rows = g_cellRows;
    return 0;
}

// The form library that SetUp installs: it answers -1 throughout, so a test that wants a table has
// to replace it with TwoCells and its companions.
int NoGrid(uint8_t**, int, int, int, const int32_t*) { return -1; }
int NoBlocks(int) { return -1; }
int NoCell(int, FormCell*) { return -1; }

// Replaces the operating system with maps: a library is a map from symbol name to function
// pointer, and its handle is the address of that map. Erasing an entry of `libraries` makes the
// handle invalid, so entries may be changed only while the driver holds no handle to them.
class Platform : public DriverPlatform {
public:
    std::string folder;
    std::map<std::string, std::map<std::string, void*>> libraries;
    std::string ModuleFolder() override { return folder; }
    void* LoadLibraryFile(const std::string& path) override {
        // Libraries are keyed by bare name, so the folder prefix is cut off: "<folder>qngb32.dll"
        // is looked up as "qngb32.dll". This relies on `folder` ending in a slash and on the path
        // starting with it.
        auto found = libraries.find(path.substr(folder.size()));
        return found == libraries.end() ? nullptr : &found->second;
    }
    // The folder is put in front only because LoadLibraryFile cuts it off again; both ways of
    // loading thus find the same entries.
    void* LoadLibraryFromSearchPath(const char* name) override { return LoadLibraryFile(folder + name); }
    void* Symbol(void* module, const char* name) override {
        auto& symbols = *static_cast<std::map<std::string, void*>*>(module);
        auto found = symbols.find(name);
        return found == symbols.end() ? nullptr : found->second;
    }
    // Does nothing, because the maps belong to the fixture and are loaded again by later
    // recognitions.
    void UnloadLibrary(void*) override {}
    std::string CurrentFolder() override { return "."; }
    void SetCurrentFolder(const std::string&) override {}
    // Only paths with "tessdata/" in them are reported as present, and the disk is not asked, so
    // the result does not depend on what is installed on the machine.
    bool FileExists(const std::string& path) override { return path.find("tessdata/") != std::string::npos; }
    // Hands back the caller's fallback, so the driver runs with its own default settings.
    int ReadProfileInt(const std::string&, const char*, const char*, int fallback) override { return fallback; }
    void ShowMessage(const std::string&, const char*) override {}
    bool PumpMessages() override { return true; }
};

class Page : public PageSource {
public:
    // One bit a pixel, rows padded to whole bytes: 100 pixels need 12.5 bytes, so 13, for 80 rows.
    // All zero is a page without ink.
    std::vector<uint8_t> bits = std::vector<uint8_t>(13 * 80);
    std::vector<uint8_t*> rows;
    Page() {
        // The row pointers point into `bits`, so that vector must keep its size; tests that clear
        // the page overwrite it in place.
        for (int y = 0; y < 80; ++y) rows.push_back(&bits[size_t(y) * 13]);
    }
    // The path is ignored, and no test here writes tmp.bmp: the page is whatever has been drawn
    // into `bits`.
    int PreparePage(const char*) override { return 0; }
    void InvertIfMostlyBlack() override {}
    bool HasGreyPage() override { return true; }
    void ClearRegion(int, int, int, int) override {}
    void BinarizeRegion(int, int, int, int, bool) override {}
    void InvertRegionIfDark(int, int, int, int) override {}
    void ReleasePage() override {}
    int Width() override { return 100; }
    int Height() override { return 80; }
    int XResolution() override { return 300; }
    int YResolution() override { return 300; }
    uint8_t** Rows() override { return rows.data(); }

    // Sets the pixels of a box whose right and bottom are exclusive. The leftmost pixel is the
    // highest bit: x = 10 falls in byte 1 with mask 0x20. Nothing is clipped, so callers must stay
    // within 100 by 80.
    void Ink(int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) bits[size_t(y) * 13 + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
    // Lines of Latin-shaped text: x-height letters, some ascenders and descenders.
    void LatinLines(std::initializer_list<int> tops) {
        // Each line is 16 pixels high and holds twelve letters, at x = 2, 10, up to 90. Tops must
        // be at least 16 apart to keep lines from touching, and at most 64 to stay on the page.
        for (int top : tops)
            for (int i = 0, x = 2; x + 6 < 100; ++i, x += 8) {
                // The body of a letter, between top + 4 and top + 12: a bar across the top with
                // two stems below it, much like an "n".
                Ink(x, top + 4, x + 6, top + 6), Ink(x, top + 6, x + 2, top + 12), Ink(x + 4, top + 6, x + 6, top + 12);
                // Letters 0, 3, 6 and 9 get an ascender up to the top of the line; letters 2 and 7
                // get a descender below. The uneven outline is what sets these lines apart from
                // SquareLines.
                if (i % 3 == 0) Ink(x, top, x + 2, top + 4);
                if (i % 5 == 2) Ink(x + 4, top + 12, x + 6, top + 16);
            }
    }
    // Lines of ideograph-like squares that fill their height.
    void SquareLines(std::initializer_list<int> tops) {
        // Seven squares a line, 12 wide and 14 high with gaps of 2, all sharing the same top and
        // bottom.
        for (int top : tops)
            for (int x = 2; x + 12 < 100; x += 14) Ink(x, top, x + 12, top + 14);
    }
};

// Fields not named here stay zero from the value initialisation.
RegionRecord Region(int l, int t, int r, int b, uint8_t attribute, uint8_t language) {
    RegionRecord region{};
    region.left = l, region.top = t, region.right = r, region.bottom = b;
    region.attribute = attribute, region.language = language;
    return region;
}

std::string ReadBytes(const fs::path& path) {
    // Binary mode keeps the "\r\n" between lines as it was written. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NeuralDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder bears the test's name, so that tests of this fixture run at the same time do
        // not overwrite each other's output and side files.
        dir = fs::temp_directory_path() /
              ("kova_driver_neural_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
        platform.folder = dir.string() + "/";
        platform.libraries["qnlay32.dll"] = {
            {"AutoLayout", (void*)Layout}, {"AutoDetect", (void*)LayoutOther}, {"AdjustSkew", (void*)LayoutOther}};
        platform.libraries["qngb32.dll"] = {{"UnicodeToInner", (void*)ToInner}};
        platform.libraries["FORM.DLL"] = {{"frameline_detect", (void*)NoGrid},
                                          {"vertex_cal_blocks", (void*)NoBlocks},
                                          {"get_cell_image", (void*)NoCell},
                                          {"free_block", (void*)NoBlocks}};
        // Has the whole-page entry but not the line reader; tests that want the latter add
        // KOVA_NEURAL_TEXT_LINES themselves.
        platform.libraries[KOVA_NEURAL_LIBRARY] = {
            {"RecogStart", (void*)NeuralStart}, {"RecogEnd", (void*)NeuralEnd}, {"RecogOneRegion", (void*)NeuralRegion}};
        SetDriverEnvironment(&platform, &page, BuiltinEngine{BuiltinStart, BuiltinEnd, BuiltinRegion, nullptr});
        // The scripts and job lists are globals, because plain C callbacks cannot reach the
        // fixture, so what an earlier test left in them has to be cleared.
        g_neural = NeuralScript{};
        g_neuralLines = LineScript{};
        g_builtinJobs.clear();
        picture = (dir / "tmp.bmp").string();
        text = (dir / "out.txt").string();
    }
    void TearDown() override {
        // Runs while `platform` and `page` still exist, since the driver only borrows them. Tests
        // that end their recognition in a loop come here with it already ended.
        EndRecognition();
        fs::remove_all(dir);
    }
    // Starts a recognition and reads one page, giving back the first result that is not 0. It
    // leaves the recognition open, so a test can go on to a second page or ask NeuralEngineFailed;
    // a caller that runs it again in a loop ends it first.
    int Run(int language, std::vector<RegionRecord> layout) {
        g_layout = std::move(layout);
        int result = InitRecognition(0, language, 2, nullptr);
        return result != 0 ? result : RecognizeImageFile(picture.c_str(), text.c_str(), 2);
    }

    fs::path dir;
    Platform platform;
    Page page;
    std::string picture, text;
};

}  // namespace

TEST_F(NeuralDriverTest, SimplifiedPageIsReadWholeByTheNeuralEngine) {
    // Two regions are laid out so that one job with the bounds of the full page, checked below,
    // can only mean that the regions were not passed one by one.
    ASSERT_EQ(Run(0, {Region(0, 0, 50, 40, kRegionHorizontal, 0), Region(0, 40, 100, 80, kRegionHorizontal, 0)}), 0);
    EXPECT_EQ(ReadBytes(text), "\xD6\xD0");
    ASSERT_EQ(g_neural.jobs.size(), 1u);
    const RegionJob& job = g_neural.jobs[0];
    EXPECT_EQ(job.left, 0);
    EXPECT_EQ(job.top, 0);
    EXPECT_EQ(job.right, 100);
    EXPECT_EQ(job.bottom, 80);
    EXPECT_EQ(job.language, 0);
    EXPECT_EQ(g_neural.starts, 1);
    EXPECT_TRUE(g_builtinJobs.empty());
    // The side files describe what the neural engine read.
    EXPECT_EQ(ReadBytes(dir / "tmp.SIM").size(), 16u);
    // One character gives one 39-byte block, even though Emit passes null for it; the 16 bytes
    // above are its one candidate record.
    EXPECT_EQ(ReadBytes(dir / "tmp.CHR").size(), 39u);
}

TEST_F(NeuralDriverTest, PageOfLatinLinesNeverReachesTheNeuralEngine) {
    page.LatinLines({4, 30, 56});
    ASSERT_EQ(Run(0, {Region(0, 0, 99, 79, kRegionHorizontal, 0)}), 0);
    EXPECT_EQ(g_neural.starts, 0);  // not even its models are loaded
    EXPECT_TRUE(g_neural.jobs.empty());
    ASSERT_EQ(g_builtinJobs.size(), 1u);
    EXPECT_EQ(ReadBytes(text), "aa");
}

TEST_F(NeuralDriverTest, OtherEnginesReadWhenTheNeuralEngineCannot) {
    struct Case {
        const char* name;
        int startAnswer, regionAnswer;
        bool libraryPresent;
        int language;
        uint8_t secondAttribute;
        size_t neuralJobs;
    } cases[] = {
        {"Latin page declined", 0, kNeuralDeclined, true, 0, kRegionHorizontal, 1},
        {"runtime missing: start fails", 17, 0, true, 0, kRegionHorizontal, 0},
        {"no neural library", 0, 0, false, 0, kRegionHorizontal, 0},
        {"Traditional Chinese", 0, 0, true, 1, kRegionHorizontal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_neural = NeuralScript{c.startAnswer, c.regionAnswer, {}};
        g_builtinJobs.clear();
        if (!c.libraryPresent) platform.libraries.erase(KOVA_NEURAL_LIBRARY);
        ASSERT_EQ(Run(c.language, {Region(0, 0, 50, 40, kRegionHorizontal, uint8_t(c.language)),
                                   Region(0, 40, 100, 80, c.secondAttribute, uint8_t(c.language))}),
                  0);
        // One "aa" or "bb" for each region, joined by a line break. The neural engine's character
        // would show up as D6 D0.
        EXPECT_EQ(ReadBytes(text), "aa\r\nbb");
        EXPECT_EQ(g_neural.jobs.size(), c.neuralJobs);
        EXPECT_EQ(g_builtinJobs.size(), 2u);
        EXPECT_EQ(ReadBytes(dir / "tmp.SIM").size(), 4u * 16);  // only the second reading's characters
        // Ends the recognition before the next case, so that its start is asked for anew and a
        // failure noted in this case does not carry over.
        EndRecognition();
    }
}

TEST_F(NeuralDriverTest, FailedStartIsNotRetriedWithinARecognition) {
    g_neural.startAnswer = 17;
    const std::vector<RegionRecord> layout = {Region(0, 0, 100, 80, kRegionHorizontal, 0)};
    ASSERT_EQ(Run(0, layout), 0);
    // From here a start would succeed, so a driver that tried again on the second page would leave
    // a neural job and the text D6 D0. The second page goes without InitRecognition, which is what
    // makes it the same recognition; it reuses the layout Run stored.
    g_neural.startAnswer = 0;
    ASSERT_EQ(RecognizeImageFile(picture.c_str(), text.c_str(), 2), 0);
    EXPECT_TRUE(g_neural.jobs.empty());
    EXPECT_EQ(ReadBytes(text), "aa");
}

// On a page with a table, the cells and the line beside the table go to the
// neural engine's line reader where it reads the language; the built-in
// engine reads what it cannot or will not.
TEST_F(NeuralDriverTest, TablePagesAreReadByTheNeuralLineReaderWhereItCan) {
    // The counts follow the jobs, not the text: a line or cell that is handed back counts once for
    // the neural reader and once more for the built-in engine. With the cells handed back that
    // makes 1 line and 2 cells, then 2 built-in jobs.
    struct Case {
        const char* name;
        int startAnswer, lineAnswer, cellAnswer;
        bool lineEntry;
        int language;
        const char* text;  // the line above, then the two cells
        size_t neuralLines, neuralCells, builtinJobs;
    } cases[] = {
        {"Simplified: the neural engine reads it all", 0, 0, 0, true, 0, "\xB9\xFA\r\n\xB9\xFA\r\n\xB9\xFA", 1, 2, 0},
        {"Latin line above handed back", 0, kNeuralDeclined, 0, true, 0, "aa\r\n\xB9\xFA\r\n\xB9\xFA", 1, 2, 1},
        {"cells handed back", 0, 0, kNeuralDeclined, true, 5, "\xB9\xFA\r\nbb\r\nbb", 1, 2, 2},
        {"runtime missing: start fails", 17, 0, 0, true, 0, "aa\r\nbb\r\nbb", 0, 0, 3},
        {"an older library without the line reader", 0, 0, 0, false, 0, "aa\r\nbb\r\nbb", 0, 0, 3},
        {"Traditional Chinese stays with chi_tra", 0, 0, 0, true, 1, "aa\r\nbb\r\nbb", 0, 0, 3},
    };
    platform.libraries["FORM.DLL"] = {{"frameline_detect", (void*)TwoCells},
                                      {"vertex_cal_blocks", (void*)Blocks},
                                      {"get_cell_image", (void*)CellImage},
                                      {"free_block", (void*)Blocks}};
    // Copied before any case adds the line reader. Each case starts from this copy; otherwise the
    // entry added for the first cases would still be there for the one that plays a library
    // without it.
    const auto neuralLibrary = platform.libraries[KOVA_NEURAL_LIBRARY];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_neural = NeuralScript{c.startAnswer, 0, {}};
        g_neuralLines = LineScript{c.lineAnswer, c.cellAnswer, {}, {}};
        g_builtinJobs.clear();
        platform.libraries[KOVA_NEURAL_LIBRARY] = neuralLibrary;
        if (c.lineEntry) platform.libraries[KOVA_NEURAL_LIBRARY][KOVA_NEURAL_TEXT_LINES] = (void*)NeuralLines;
        ASSERT_EQ(Run(c.language, {Region(0, 0, 100, 40, kRegionHorizontal, uint8_t(c.language)),
                                   Region(0, 40, 100, 80, kRegionTable, uint8_t(c.language))}),
                  0);
        EXPECT_EQ(ReadBytes(text), c.text);
        EXPECT_EQ(g_builtinJobs.size(), c.builtinJobs);
        EXPECT_TRUE(g_neural.jobs.empty());  // a page with a table is never read whole
        ASSERT_EQ(g_neuralLines.lines.size(), c.neuralLines);
        for (const RegionJob& job : g_neuralLines.lines) {
            // The region beside the table, on the page.
            EXPECT_EQ(job.rows, page.rows.data());
            // Right 100 and bottom 40 are the bounds of the first region, so the table below is
            // not part of the job.
            EXPECT_EQ(job.right, 100);
            EXPECT_EQ(job.bottom, 40);
        }
        ASSERT_EQ(g_neuralLines.cells.size(), c.neuralCells);
        for (const RegionJob& job : g_neuralLines.cells) {
            // Each cell's own image, whole, in the region's language.
            EXPECT_EQ(job.right - job.left, 16);
            EXPECT_EQ(job.bottom - job.top, 4);
            EXPECT_EQ(job.language, c.language);
        }
        EndRecognition();
    }
}

TEST_F(NeuralDriverTest, TablePageOfLatinLinesStaysWithTheOtherEngines) {
    platform.libraries["FORM.DLL"] = {{"frameline_detect", (void*)TwoCells},
                                      {"vertex_cal_blocks", (void*)Blocks},
                                      {"get_cell_image", (void*)CellImage},
                                      {"free_block", (void*)Blocks}};
    // The line reader is installed, so the empty job lists below come from the driver's choice and
    // not from a lack of the entry.
    platform.libraries[KOVA_NEURAL_LIBRARY][KOVA_NEURAL_TEXT_LINES] = (void*)NeuralLines;
    // The last line ends at 42 + 16 = 58, just above the table's top at 60.
    page.LatinLines({2, 22, 42});  // above the table
    ASSERT_EQ(Run(0, {Region(0, 0, 100, 60, kRegionHorizontal, 0), Region(0, 60, 100, 80, kRegionTable, 0)}), 0);
    EXPECT_EQ(ReadBytes(text), "aa\r\nbb\r\nbb");
    EXPECT_TRUE(g_neuralLines.lines.empty());
    EXPECT_TRUE(g_neuralLines.cells.empty());
    // One job for the text region and two for the cells.
    ASSERT_EQ(g_builtinJobs.size(), 3u);
    for (const RegionJob& job : g_builtinJobs) EXPECT_EQ(job.hints, kHintLatinPage);  // the cells' jobs too
}

// The engines learn that a page is Latin text, so that they can read its
// Latin lines with the Latin model alone; only for languages read with a
// Latin model beside their own.
TEST_F(NeuralDriverTest, EnginesAreToldOfAPageOfLatinText) {
    struct Case {
        const char* name;
        bool latinLines;
        int language;
        uint8_t hints;
    } cases[] = {
        {"Latin lines, Simplified with English", true, 0, kHintLatinPage},
        {"Latin lines, Traditional with English", true, 1, kHintLatinPage},
        {"Latin lines, Simplified alone", true, 5, 0},
        {"lines of ideographs, Traditional with English", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ink only ever sets bits, so the former case's lines have to be wiped first. Filling in
        // place keeps the row pointers valid.
        std::fill(page.bits.begin(), page.bits.end(), 0);
        if (c.latinLines) page.LatinLines({4, 30, 56});
        else page.SquareLines({4, 30, 56});
        g_builtinJobs.clear();
        ASSERT_EQ(Run(c.language, {Region(0, 0, 99, 79, kRegionHorizontal, uint8_t(c.language))}), 0);
        ASSERT_EQ(g_builtinJobs.size(), 1u);
        EXPECT_EQ(g_builtinJobs[0].hints, c.hints);
        EndRecognition();
    }
    // Regions handed over on their own are judged the same way.
    std::fill(page.bits.begin(), page.bits.end(), 0);
    page.LatinLines({4, 30, 56});
    // RecognizeRegions needs an open recognition, and the loop has ended its last one. No layout
    // is run here: the regions come from the caller's descriptor.
    ASSERT_EQ(InitRecognition(0, 0, 2, nullptr), 0);
    RegionRecord region = Region(0, 0, 99, 79, kRegionHorizontal, 0);
    RecognitionParams params{0, 0, 0};
    PageDescriptor descriptor{};
    descriptor.picturePath = picture.c_str();
    descriptor.width = 100, descriptor.height = 80, descriptor.one = 1;
    // The descriptor only points at the rows and the region, so both must outlive the call.
    descriptor.rows = page.rows.data(), descriptor.regionCount = 1, descriptor.regions = &region;
    // Hides the fixture's `text`: this one receives the recognised text itself, not the path of a
    // file.
    std::string text;
    g_builtinJobs.clear();
    ASSERT_EQ(RecognizeRegions(&params, &descriptor, text), 0);
    ASSERT_EQ(g_builtinJobs.size(), 1u);
    EXPECT_EQ(g_builtinJobs[0].hints, kHintLatinPage);
}

// A neural engine whose runtime or models do not load (at its start, or in
// the background: kNeuralUnavailable) leaves the page to the other engines
// and is noted for the recognizer's starter; one that is simply not
// installed, or declines a page, is not. Each recognition starts afresh.
TEST_F(NeuralDriverTest, NeuralEngineThatCannotLoadIsNoted) {
    // `failed` is expected for both ways of not loading, a start that answers 17 and a region call
    // that answers kNeuralUnavailable. The text is "aa\r\nbb" with or without a failure, so only
    // NeuralEngineFailed tells them apart.
    struct Case {
        const char* name;
        int startAnswer, regionAnswer;
        bool libraryPresent;
        const char* text;
        bool failed;
    } cases[] = {
        {"runtime missing: start fails", 17, 0, true, "aa\r\nbb", true},
        {"models fail to load in the background", 0, kNeuralUnavailable, true, "aa\r\nbb", true},
        {"Latin page declined", 0, kNeuralDeclined, true, "aa\r\nbb", false},
        {"no neural library", 0, 0, false, "aa\r\nbb", false},
        {"reads the page", 0, 0, true, "\xD6\xD0", false},
    };
    const auto neuralLibrary = platform.libraries[KOVA_NEURAL_LIBRARY];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_neural = NeuralScript{c.startAnswer, c.regionAnswer, {}};
        // Erased and then put back from the copy, so each case decides for itself whether the
        // library is there, whatever the case before it did.
        platform.libraries.erase(KOVA_NEURAL_LIBRARY);
        if (c.libraryPresent) platform.libraries[KOVA_NEURAL_LIBRARY] = neuralLibrary;
        ASSERT_EQ(Run(0, {Region(0, 0, 50, 40, kRegionHorizontal, 0), Region(0, 40, 100, 80, kRegionHorizontal, 0)}),
                  0);
        EXPECT_EQ(ReadBytes(text), c.text);
        // Asked before EndRecognition, while the recognition it speaks of is still open.
        EXPECT_EQ(NeuralEngineFailed(), c.failed);
        EndRecognition();
    }
}
