// The driver with fake libraries and a fake page: region checks, the trace
// file, code conversion and the text buffer limits.
#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "trace_record.h"

using namespace kova::driver;
namespace fs = std::filesystem;

namespace {

// ---- Fake engine: plays a script of callback calls per region ----
struct Event {
    enum Kind { kLine, kSpaces, kChar } kind;
    uint16_t code;
};
struct Script {
    std::vector<std::vector<Event>> regions;  // by region index
    std::vector<RegionJob> jobs;              // what the engine was asked
    std::vector<int> answers;                 // what the callbacks answered
    bool ignoreStop = false;                  // keep calling after being told to stop
    bool byCall = false;                      // regions[] by call, not by region index
} g_script;

int KOVA_ENGINE_CALL EngineStart(RecognitionParams*) { return 0; }
void KOVA_ENGINE_CALL EngineEnd() {}
int KOVA_ENGINE_CALL EngineRegion(RegionJob* job) {
    g_script.jobs.push_back(*job);
    const int index = g_script.byCall ? int(g_script.jobs.size()) - 1 : job->regionIndex;
    if (index >= int(g_script.regions.size())) return 0;
    for (const Event& e : g_script.regions[index]) {
        int answer = 1;
        if (e.kind == Event::kLine) answer = job->onNewLine(1, 2, 3, 4, job->output);
        if (e.kind == Event::kSpaces) answer = job->onSpaces(e.code, job->output);
        if (e.kind == Event::kChar) {
            uint8_t candidates[16] = {};
            std::memcpy(candidates, &e.code, 2);
            uint8_t block[39] = {7};
            answer = job->onCharacter(e.code, 10, 20, 30, 40, candidates, block, 1, 0x1234, job->output);
        }
        g_script.answers.push_back(answer);
        bool goOn = answer && job->onProgress(1, 0, job->output);
        if (!goOn && !g_script.ignoreStop) return 15;
    }
    return 0;
}

// ---- Fake code page: GB-like codes, lead byte in the low byte ----
uint16_t KOVA_ENGINE_CALL FakeToInner(uint16_t u) {
    switch (u) {
    case 0x4E2D: return 0xD0D6;  // 中
    case 0xFF0C: return 0xACA3;  // full-width comma
    case 0xFF0A: return 0xAAA3;  // full-width asterisk
    case 0xFF21: return 0xC1A3;  // full-width A
    default: return u < 0x80 ? u : 0;
    }
}

// ---- Fake layout ----
std::vector<RegionRecord> g_layout;
int KOVA_ENGINE_CALL FakeAutoLayout(LayoutRequest* request) {
    for (size_t i = 0; i < g_layout.size(); ++i) request->regions[i] = g_layout[i];
    request->regionCount = int(g_layout.size());
    return 0;
}
int KOVA_ENGINE_CALL FakeOther(LayoutRequest*) { return 0; }

// ---- Fake form library: a table of `g_cells` (or -1: no grid) ----
struct FakeCell {
    int left, top, right, bottom, hasContent;
};
int g_cellCount = -1;
std::vector<FakeCell> g_cells;
uint8_t g_cellBits[8] = {};
uint8_t* g_cellRows[4] = {g_cellBits, g_cellBits + 2, g_cellBits + 4, g_cellBits + 6};
int FakeDetect(uint8_t**, int, int, int, const int32_t*) { return g_cellCount; }
int FakeBlocks(int) { return 0; }
int FakeCellImage(int index, FormCell* cell) {
    const FakeCell& c = g_cells.at(size_t(index));
    *cell = FormCell{};
    cell->left = c.left, cell->top = c.top, cell->right = c.right, cell->bottom = c.bottom;
    cell->hasContent = c.hasContent;
    cell->width = 16, cell->height = 4, cell->rows = g_cellRows;
    return 0;
}
int FakeFreeBlock(int) { return 0; }

class FakePlatform : public DriverPlatform {
public:
    std::string folder;
    std::map<std::string, std::map<std::string, void*>> libraries;  // file name → symbols
    std::map<std::string, int> profile;                            // "section/key" → value
    std::vector<std::pair<std::string, std::string>> messages;

    std::string ModuleFolder() override { return folder; }
    void* LoadLibraryFile(const std::string& path) override {
        auto found = libraries.find(path.substr(folder.size()));
        return found == libraries.end() ? nullptr : &found->second;
    }
    void* LoadLibraryFromSearchPath(const char* name) override { return LoadLibraryFile(folder + name); }
    void* Symbol(void* module, const char* name) override {
        auto& symbols = *static_cast<std::map<std::string, void*>*>(module);
        auto found = symbols.find(name);
        return found == symbols.end() ? nullptr : found->second;
    }
    void UnloadLibrary(void*) override {}
    std::string CurrentFolder() override { return "."; }
    void SetCurrentFolder(const std::string&) override {}
    bool FileExists(const std::string& path) override { return path.find("tessdata/") != std::string::npos; }
    int ReadProfileInt(const std::string&, const char* section, const char* key, int fallback) override {
        auto found = profile.find(std::string(section) + "/" + key);
        return found == profile.end() ? fallback : found->second;
    }
    void ShowMessage(const std::string& text, const char* title) override { messages.emplace_back(text, title); }
    bool PumpMessages() override { return true; }
};

class FakePage : public PageSource {
public:
    int width = 100, height = 80;
    std::vector<uint8_t> bits = std::vector<uint8_t>(size_t((100 + 7) / 8) * 80);
    std::vector<uint8_t*> rows;
    std::vector<std::string> calls;
    FakePage() {
        for (int y = 0; y < height; ++y) rows.push_back(&bits[size_t(y) * ((width + 7) / 8)]);
    }
    int PreparePage(const char*) override { return 0; }
    void InvertIfMostlyBlack() override {}
    bool HasGreyPage() override { return true; }
    void ClearRegion(int l, int t, int r, int b) override { Note("clear", l, t, r, b); }
    void BinarizeRegion(int l, int t, int r, int b, bool) override { Note("binarize", l, t, r, b); }
    void InvertRegionIfDark(int, int, int, int) override {}
    void ReleasePage() override {}
    int Width() override { return width; }
    int Height() override { return height; }
    int XResolution() override { return 300; }
    int YResolution() override { return 300; }
    uint8_t** Rows() override { return rows.data(); }
    void Fill(int l, int t, int r, int b) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) rows[y][x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
    int Ink(int l, int t, int r, int b) const {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) n += (rows[y][x >> 3] >> (7 - (x & 7))) & 1;
        return n;
    }
    void Note(const char* what, int l, int t, int r, int b) {
        calls.push_back(std::string(what) + " " + std::to_string(l) + "," + std::to_string(t) + "," +
                        std::to_string(r) + "," + std::to_string(b));
    }
};

RegionRecord Region(int l, int t, int r, int b, uint8_t attribute = 0) {
    RegionRecord region{};
    region.left = l, region.top = t, region.right = r, region.bottom = b, region.attribute = attribute;
    return region;
}

std::vector<Event> Line(const std::u16string& text) {
    std::vector<Event> events{{Event::kLine, 0}};
    for (char16_t c : text) events.push_back(c == u' ' ? Event{Event::kSpaces, 1} : Event{Event::kChar, c});
    return events;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kova_driver_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        platform.folder = dir.string() + "/";
        platform.libraries["qnlay32.dll"] = {{"AutoLayout", (void*)FakeAutoLayout},
                                             {"AutoDetect", (void*)FakeOther},
                                             {"AdjustSkew", (void*)FakeOther}};
        platform.libraries["qngb32.dll"] = {{"UnicodeToInner", (void*)FakeToInner}};
        SetDriverEnvironment(&platform, &page, BuiltinEngine{EngineStart, EngineEnd, EngineRegion, nullptr});
        g_script = Script{};
        g_layout.clear();
        g_cellCount = -1;
        g_cells.clear();
        picture = (dir / "tmp.bmp").string();
        text = (dir / "out.txt").string();
    }
    void TearDown() override {
        EndRecognition();
        fs::remove_all(dir);
    }
    int Run(unsigned options = 2) {
        int result = InitRecognition(0, 0, options, nullptr);
        if (result != 0) return result;
        return RecognizeImageFile(picture.c_str(), text.c_str(), 2);
    }
    // Type and attribute of every trace record.
    std::vector<std::pair<int, int>> TraceRecords() {
        std::string bytes = ReadBytes(dir / "tmp.TRC");
        std::vector<std::pair<int, int>> records;
        for (size_t at = 4; at + 36 <= bytes.size(); at += 36)
            records.emplace_back(uint8_t(bytes[at]), bytes[at] == 0 ? uint8_t(bytes[at + 20]) : 0);
        return records;
    }

    fs::path dir;
    FakePlatform platform;
    FakePage page;
    std::string picture, text;
};

}  // namespace

TEST_F(DriverTest, TextOfSeveralRegionsInTheCodePage) {
    g_layout = {Region(0, 0, 50, 40), Region(0, 40, 100, 80)};
    g_script.regions = {Line(u"ab c"), Line(u"\u4E2Dx")};
    ASSERT_EQ(Run(), 0);
    // Lines are separated, not preceded, by CR LF; 中 arrives lead byte first.
    EXPECT_EQ(ReadBytes(text), "ab c\r\n\xD6\xD0x");
    EXPECT_EQ(ReadBytes(dir / "tmp.TXT"), "ab c\r\n\xD6\xD0x");
    // One candidate record per character, converted; one character block each.
    std::string sim = ReadBytes(dir / "tmp.SIM");
    ASSERT_EQ(sim.size(), 5u * 16);
    EXPECT_EQ(sim.substr(48, 2), "\xD6\xD0");
    EXPECT_EQ(ReadBytes(dir / "tmp.CHR").size(), 5u * 39);
    // The trace header names code page 0 and language 0.
    EXPECT_EQ(ReadBytes(dir / "tmp.TRC").substr(0, 4), std::string(4, '\0'));
}

// Every character record places its character in the text (column and line)
// and names its candidate record (its number); lines and characters keep what
// the engine told of them.
TEST_F(DriverTest, TraceRecordsPlaceEveryCharacter) {
    namespace tf = kova::trace_file;
    g_layout = {Region(0, 0, 50, 40), Region(0, 40, 100, 80)};
    g_script.regions = {Line(u"ab c"), Line(u"\u4E2Dx")};
    ASSERT_EQ(Run(), 0);
    const std::string text = ReadBytes(this->text), trace = ReadBytes(dir / "tmp.TRC");
    const std::string sim = ReadBytes(dir / "tmp.SIM");
    const std::string lines[] = {text.substr(0, text.find("\r\n")), text.substr(text.find("\r\n") + 2)};
    struct Place {
        int column, line, number;
    };
    std::vector<Place> places;
    int lineRecords = 0;
    for (size_t at = tf::kHeaderSize; at + tf::kRecordSize <= trace.size(); at += tf::kRecordSize) {
        tf::TraceRecord r;
        std::memcpy(r.bytes, trace.data() + at, tf::kRecordSize);
        if (r.Type() == tf::kLineRecord) {
            ++lineRecords;
            EXPECT_EQ(std::vector<int>({r.Value(tf::kLineTop), r.Value(tf::kLineBottom), r.Value(tf::kLineLeft),
                                        r.Value(tf::kLineLeftAgain)}),
                      std::vector<int>({1, 2, 3, 3}));
        }
        if (r.Type() != tf::kCharacterRecord) continue;
        const Place place{r.Value(tf::kCharacterColumn), r.Value(tf::kCharacterLine), r.Get16(tf::kCharacterNumber)};
        places.push_back(place);
        EXPECT_EQ(std::vector<int>({r.Value(tf::kCharacterLeft), r.Value(tf::kCharacterTop),
                                    r.Value(tf::kCharacterRight), r.Value(tf::kCharacterBottom)}),
                  std::vector<int>({10, 20, 30, 40}));
        EXPECT_EQ(r.bytes[tf::kCharacterFlag], 1);
        EXPECT_EQ(r.bytes[tf::kCharacterValue], 0x34);
        // Its candidate record holds its code, lead byte first.
        ASSERT_LE((place.number + 1) * tf::kCandidateRecordSize, sim.size());
        std::string code = sim.substr(place.number * tf::kCandidateRecordSize + tf::kCandidateCodes, 2);
        if (code[1] == 0) code.resize(1);
        ASSERT_LT(place.line, 2);
        EXPECT_EQ(lines[place.line].substr(size_t(place.column), code.size()), code) << "character " << place.number;
    }
    EXPECT_EQ(lineRecords, 2);
    // a, b, c after the space, then 中 (two bytes) and x.
    const std::vector<std::vector<int>> expected = {{0, 0, 0}, {1, 0, 1}, {3, 0, 2}, {0, 1, 3}, {2, 1, 4}};
    std::vector<std::vector<int>> got;
    for (const Place& p : places) got.push_back({p.column, p.line, p.number});
    EXPECT_EQ(got, expected);
}

TEST_F(DriverTest, RegionChecksAgainstThePage) {
    struct Case {
        const char* name;
        RegionRecord region;
        std::vector<std::pair<std::string, std::string>> messages;
    };
    const Case cases[] = {
        {"right = width passes", Region(0, 0, 100, 80), {}},
        {"right = width + 1", Region(5, 6, 101, 70),
         {{"left=5,right=101,top=6,bottom=70,image width=100", "Region right > width"}}},
        {"negative left", Region(-3, 0, 50, 50), {{"region left or top <0", "RZOCR SDK"}}},
        {"bottom past the page", Region(1, 2, 50, 99),
         {{"left=1,right=50,top=2,bottom=99,image height=80", "Region bottom > height"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.messages.clear();
        g_script.jobs.clear();
        g_layout = {c.region};
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(platform.messages, c.messages);
        // The engine never gets a rectangle outside the page.
        ASSERT_EQ(g_script.jobs.size(), 1u);
        const RegionJob& job = g_script.jobs[0];
        EXPECT_GE(job.left, 0);
        EXPECT_GE(job.top, 0);
        EXPECT_LE(job.right, 100);
        EXPECT_LE(job.bottom, 80);
        EndRecognition();
    }
}

TEST_F(DriverTest, RegionPreparationSkippedOnlyForTheExactWholePage) {
    g_layout = {Region(0, 0, 99, 79)};
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(page.calls.empty());
    EndRecognition();
    g_layout = {Region(0, 0, 100, 80)};  // the initial whole-page region does not count
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(page.calls, (std::vector<std::string>{"clear 0,0,100,80", "binarize 0,0,100,80"}));
}

TEST_F(DriverTest, RegionsThatProduceNothingAreMarkedInTheTrace) {
    g_layout = {Region(0, 0, 10, 10), Region(0, 10, 50, 20), Region(0, 20, 50, 30, 5), Region(0, 30, 50, 40)};
    g_script.regions = {{}, Line(u"ok"), {}, {}};
    ASSERT_EQ(Run(), 0);
    // region (3), line, two characters, region, region of attribute 5 (3), last region (3)
    EXPECT_EQ(TraceRecords(), (std::vector<std::pair<int, int>>{
                                  {0, 3}, {0, 0}, {2, 0}, {3, 0}, {3, 0}, {0, 3}, {0, 3}}));
    // The attribute-5 region never reached the engine.
    EXPECT_EQ(g_script.jobs.size(), 3u);
}

TEST_F(DriverTest, TableCellsAreReadOneByOne) {
    platform.libraries["FORM.DLL"] = {{"frameline_detect", (void*)FakeDetect}, {"vertex_cal_blocks", (void*)FakeBlocks},
                                      {"get_cell_image", (void*)FakeCellImage}, {"free_block", (void*)FakeFreeBlock}};
    g_layout = {Region(0, 0, 100, 80, kRegionTable)};
    g_cells = {{0, 0, 50, 40, 1}, {50, 0, 100, 40, 0}, {0, 40, 100, 80, 1}};
    g_cellCount = 3;
    g_script.byCall = true;
    g_script.regions = {Line(u"ab"), Line(u"c")};
    page.Fill(10, 10, 80, 12);
    ASSERT_EQ(Run(0), 0);
    EXPECT_EQ(page.Ink(10, 10, 80, 12), 140) << "the page is left as it is";
    EXPECT_EQ(ReadBytes(text), "ab\r\nc");
    // The empty cell keeps its place in the trace but is not read.
    ASSERT_EQ(g_script.jobs.size(), 2u);
    EXPECT_EQ(g_script.jobs[1].rows, g_cellRows);
    EXPECT_EQ(TraceRecords(), (std::vector<std::pair<int, int>>{
                                  {0, 2}, {1, 0}, {2, 0}, {3, 0}, {3, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST_F(DriverTest, LinesKeepTheBoxesOfTheirCharactersInPagePixels) {
    g_layout = {Region(0, 0, 50, 40), Region(0, 40, 100, 80)};
    g_script.regions = {Line(u"ab c"), Line(u"\u4E2Dx")};
    ASSERT_EQ(Run(), 0);
    const std::vector<RecognizedLine>& lines = RecognizedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "ab c");
    EXPECT_EQ(lines[1].text, "\xD6\xD0x");
    EXPECT_TRUE(lines[0].hasBox);
    EXPECT_EQ(std::vector<int>({lines[0].left, lines[0].top, lines[0].right, lines[0].bottom}),
              std::vector<int>({10, 20, 30, 40}));

    // In a table, a cell's characters are placed by the cell's origin.
    platform.libraries["FORM.DLL"] = {{"frameline_detect", (void*)FakeDetect}, {"vertex_cal_blocks", (void*)FakeBlocks},
                                      {"get_cell_image", (void*)FakeCellImage}, {"free_block", (void*)FakeFreeBlock}};
    g_layout = {Region(0, 0, 100, 80, kRegionTable)};
    g_cells = {{0, 0, 50, 40, 1}, {50, 0, 100, 40, 0}, {0, 40, 100, 80, 1}};
    g_cellCount = 3;
    g_script = Script{};
    g_script.byCall = true;
    g_script.regions = {Line(u"ab"), Line(u"c")};
    ASSERT_EQ(Run(0), 0);
    ASSERT_EQ(RecognizedLines().size(), 2u);
    const RecognizedLine& c = RecognizedLines()[1];
    EXPECT_EQ(c.text, "c");
    EXPECT_EQ(std::vector<int>({c.left, c.top, c.right, c.bottom}), std::vector<int>({10, 60, 30, 80}));
}

// Whatever keeps a table region from being read cell by cell, its text comes
// out as ordinary lines and the trace says the region is ordinary text.
TEST_F(DriverTest, TableWithoutAGridIsReadAsLines) {
    const std::map<std::string, void*> form = {{"frameline_detect", (void*)FakeDetect},
                                               {"vertex_cal_blocks", (void*)FakeBlocks},
                                               {"get_cell_image", (void*)FakeCellImage},
                                               {"free_block", (void*)FakeFreeBlock}};
    struct Case {
        const char* name;
        bool library;
        int cellCount;
        std::vector<std::pair<int, int>> trace;
    };
    const Case cases[] = {
        {"no form library", false, 3, {{0, 0}, {2, 0}, {3, 0}, {3, 0}}},
        {"no grid found", true, -1, {{0, 0}, {2, 0}, {3, 0}, {3, 0}}},
        {"a grid of no cells", true, 0, {{0, 0}, {2, 0}, {3, 0}, {3, 0}}},
        // The cells were there but gave no text: their records stay, the lines follow.
        {"cells without text", true, 3, {{0, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.library) platform.libraries["FORM.DLL"] = form;
        else platform.libraries.erase("FORM.DLL");
        g_layout = {Region(5, 6, 90, 70, kRegionTable)};
        g_cells = {{0, 0, 50, 40, 1}, {50, 0, 100, 40, 1}, {0, 40, 100, 80, 1}};
        g_cellCount = c.cellCount;
        g_script = Script{};
        g_script.byCall = true;
        // Cells read nothing; the region read as lines gives "xy".
        g_script.regions.assign(c.library && c.cellCount > 0 ? size_t(c.cellCount) : 0, {});
        g_script.regions.push_back(Line(u"xy"));
        // A frame of 2-pixel rules around a speck of ink.
        std::fill(page.bits.begin(), page.bits.end(), 0);
        page.Fill(10, 10, 80, 12), page.Fill(10, 58, 80, 60), page.Fill(10, 10, 12, 60), page.Fill(78, 10, 80, 60);
        page.Fill(40, 30, 43, 33);
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(ReadBytes(text), "xy");
        EXPECT_EQ(TraceRecords(), c.trace);
        // The lines were read without the rules; the ink between them stays.
        EXPECT_EQ(page.Ink(0, 0, 100, 80), 9);
        const RegionJob& lines = g_script.jobs.back();
        EXPECT_EQ(lines.rows, page.rows.data());
        EXPECT_EQ(lines.attribute, kRegionHorizontal);
        EXPECT_EQ(std::vector<int>({lines.left, lines.top, lines.right, lines.bottom}),
                  std::vector<int>({5, 6, 90, 70}));
        EndRecognition();
    }
}

TEST_F(DriverTest, FullWidthFoldingAndUnconvertibleCharacters) {
    struct Case { unsigned options; char16_t in; std::string out; };
    const Case cases[] = {
        {2, u'\uFF21', "A"},          // full-width A folds to ASCII
        {2, u'\uFF0C', "\xA3\xAC"},   // the full-width comma does not fold
        {3, u'\uFF21', "\xA3\xC1"},   // keep full width: through the code page
        {2, u'\u0E01', "\xA3\xAA"},   // not in the code page: full-width asterisk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.in));
        g_layout = {Region(0, 0, 50, 50)};
        g_script.regions = {Line(std::u16string(1, c.in))};
        ASSERT_EQ(Run(c.options), 0);
        EXPECT_EQ(ReadBytes(text), c.out);
        EndRecognition();
    }
}

namespace {

// A fake English checker whose re-check rewrites the text file: every 'x'
// becomes 'y'.
int KOVA_ENGINE_CALL CheckStart() { return 0; }
void KOVA_ENGINE_CALL CheckEnd() {}
int ReRecheck(const char*, const char*, const char* textPath, uint8_t**, int, int, int, int) {
    std::string text = ReadBytes(textPath);
    std::replace(text.begin(), text.end(), 'x', 'y');
    std::ofstream(textPath, std::ios::binary) << text;
    return 0;
}

// A page of `lines` lines, each 60 ideographs, a space and 20 letters: 143
// bytes a line with its line break in the code page.
std::vector<Event> DensePage(int lines, std::string& expected) {
    const std::u16string line = std::u16string(60, u'\u4E2D') + u" " + std::u16string(20, u'x');
    std::string lineBytes;
    for (int k = 0; k < 60; ++k) lineBytes += "\xD6\xD0";
    lineBytes += " " + std::string(20, 'x');
    std::vector<Event> events;
    expected.clear();
    for (int i = 0; i < lines; ++i) {
        const std::vector<Event> one = Line(line);
        events.insert(events.end(), one.begin(), one.end());
        expected += (i ? "\r\n" : "") + lineBytes;
    }
    return events;
}

}  // namespace

// A long scrolling screenshot or a dense band gives more than 64 KiB of
// text in one run: all of it is written, whatever the buffer setting says
// (it only sets where the buffer starts), and after the English re-check
// has rewritten it.
TEST_F(DriverTest, TextBeyond64KiBComesOutWhole) {
    std::string expected;
    const std::vector<Event> page500 = DensePage(500, expected);
    ASSERT_GT(expected.size(), 70000u);
    std::string checked = expected;
    std::replace(checked.begin(), checked.end(), 'x', 'y');
    struct Case {
        const char* name;
        int setting;  // 0: not set
        bool englishCheck;
    } cases[] = {{"default", 0, false},     {"10 bytes", 10, false},     {"65535", 65535, false},
                 {"65536", 65536, false},   {"100000", 100000, false},   {"English re-check", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.profile.erase("MemAllocate/CharBufferSize");
        if (c.setting) platform.profile["MemAllocate/CharBufferSize"] = c.setting;
        platform.libraries.erase("qncutle.dll");
        if (c.englishCheck)
            platform.libraries["qncutle.dll"] = {
                {"CheckEngRecogStart", (void*)CheckStart}, {"CheckEngRecogEnd", (void*)CheckEnd},
                {"ReRecogEnglish", (void*)ReRecheck},      {"RecogStart", (void*)EngineStart},
                {"RecogEnd", (void*)EngineEnd},            {"RecogOneRegion", (void*)EngineRegion}};
        const std::string& wanted = c.englishCheck ? checked : expected;
        g_layout = {Region(0, 0, 50, 50)};
        g_script = Script{};
        g_script.regions = {page500};
        ASSERT_EQ(Run(), kSuccess);
        const std::string text = ReadBytes(this->text);
        EXPECT_EQ(text.size(), wanted.size());
        EXPECT_TRUE(text == wanted) << "the text differs from byte "
                                    << (std::mismatch(text.begin(), text.end(), wanted.begin(), wanted.end()).first -
                                        text.begin());
        EXPECT_EQ(RecognizedLines().size(), 500u);
        // The engine was never asked to stop.
        EXPECT_EQ(std::count(g_script.answers.begin(), g_script.answers.end(), 0), 0);
        EndRecognition();
    }
}

// Past the driver's ceiling (far more text than any picture the readers take
// can carry: only a runaway engine gets there) the run fails with its own
// result and writes no text, rather than ending as success with part of it,
// also when the engine goes on after being told to stop. The next run starts
// afresh.
TEST_F(DriverTest, TextPastTheCeilingFailsTheRun) {
    std::vector<Event> flood{{Event::kLine, 0}};
    const size_t runs = kMaxTextBytes / 60000 + 1;
    flood.insert(flood.end(), runs, Event{Event::kSpaces, 60000});
    flood.push_back({Event::kChar, u'a'});
    for (bool ignoreStop : {false, true}) {
        SCOPED_TRACE(ignoreStop ? "engine goes on" : "engine stops");
        g_layout = {Region(0, 0, 50, 50)};
        g_script = Script{};
        g_script.regions = {flood};
        g_script.ignoreStop = ignoreStop;
        fs::remove(text);
        EXPECT_EQ(Run(), kTextTooLong);
        EXPECT_FALSE(fs::exists(text));
        if (ignoreStop) {
            EXPECT_EQ(g_script.answers.back(), 0) << "the character past the ceiling is refused";
        } else {
            EXPECT_LT(g_script.answers.size(), flood.size()) << "the engine was told to stop at the ceiling";
        }
        EndRecognition();

        g_script = Script{};
        g_script.regions = {Line(u"ok")};
        ASSERT_EQ(Run(), kSuccess);
        EXPECT_EQ(ReadBytes(text), "ok");
        EndRecognition();
    }
}

TEST_F(DriverTest, BufferSettingOfZeroOrLessFails) {
    g_layout = {Region(0, 0, 50, 50)};
    g_script.regions = {Line(u"abc")};
    for (int setting : {0, -1}) {
        platform.profile["MemAllocate/CharBufferSize"] = setting;
        EXPECT_EQ(Run(), kBadArgument) << setting;
        EndRecognition();
    }
}

TEST_F(DriverTest, FailuresReportTheirResult) {
    EXPECT_EQ(InitRecognition(0, 0, 2, nullptr), 0);
    EXPECT_EQ(RecognizeImageFile(picture.c_str(), text.c_str(), 0x100), kBadFlags);
    EXPECT_EQ(RecognizeImageFile("", text.c_str(), 2), kBadArgument);
    // A picture name without an extension cannot name its side files.
    std::string bare = (dir / "picture").string();
    EXPECT_EQ(RecognizeImageFile(bare.c_str(), text.c_str(), 2), kCannotCreate);
    EXPECT_FALSE(fs::exists(dir / "picture.TRC"));
    // Without the layout library nothing runs.
    EndRecognition();
    platform.libraries.erase("qnlay32.dll");
    EXPECT_EQ(Run(), kLibraryMissing);
    EndRecognition();
    // A language out of range is not available and both indices become 255.
    EXPECT_EQ(InitRecognition(0, 9, 2, nullptr), kUnavailable);
    // A missing code-page library stops the run.
    platform.libraries["qnlay32.dll"] = {{"AutoLayout", (void*)FakeAutoLayout},
                                         {"AutoDetect", (void*)FakeOther}, {"AdjustSkew", (void*)FakeOther}};
    platform.libraries.erase("qngb32.dll");
    g_layout = {Region(0, 0, 50, 50)};
    EXPECT_EQ(Run(), kLibraryMissing);
}

TEST(SidecarName, Table) {
    struct Case { std::string path; bool ok; std::string out; };
    const Case cases[] = {
        {"C:\\in\\tmp.bmp", true, "C:\\in\\tmp.TRC"},
        {"page.tiff", true, "page.TRC"},     // the rest is cut off
        {"a.b", true, "a.TRC"},
        {".bmp", false, ""},                 // '.' as first character
        {"noextension", false, ""},
        {std::string(237, 'x') + ".bmp", false, ""},  // 241 characters
        {std::string(236, 'x') + ".bmp", true, std::string(236, 'x') + ".TRC"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(SidecarName(c.path, "TRC", out), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
}
