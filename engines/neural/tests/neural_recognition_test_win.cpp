// qnyzy32 end to end under Wine with the neural engine: everyday pictures
// through the bridge, each with the number of errors today's build makes on
// it as its bound, and the fallback to Tesseract when ONNX Runtime or a
// model is missing.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "gdiplus_session.h"
#include "gdiplus_support.h"
#include "local/kept_recognizer_win.h"
#include "local/local_recognizer_bridge.h"
#include "output/output_format.h"
#include "test_support.h"

using namespace testing_support;

namespace {

std::wstring Corpus(const std::wstring& name) { return ProgramFolder() + L"\\neural-corpus\\" + name; }

// A picture of the corpus, or of the bundled samples.
std::wstring Picture(const std::wstring& name) {
    const std::wstring sample = std::wstring(KOVA_SAMPLES_DIR) + L"\\" + name;
    return FileExists(sample + L".png") ? sample : Corpus(name);
}

std::wstring Truth(const std::wstring& name) { return Utf8ToWide(ReadFileBytes(Picture(name) + L".txt")); }

std::wstring RecognizerLog() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kovaOCR\\recognizer.log";
}

// An install folder whose recognition\ holds every file of the build's but
// the ones named in `leaveOut` (hard links, so no copies of the models).
void LinkInstall(const std::wstring& from, const std::wstring& to, const std::vector<std::wstring>& leaveOut) {
    CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((from + L"\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            LinkInstall(from + L"\\" + name, to + L"\\" + name, leaveOut);
        } else if (!CreateHardLinkW((to + L"\\" + name).c_str(), (from + L"\\" + name).c_str(), nullptr)) {
            ASSERT_TRUE(CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE)) << name.size();
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

class NeuralRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Environment();
        Environment().userDataFolder = profile.folder();
        Environment().installFolder = BinFolder();
    }
    void TearDown() override {
        EndKeptRecognizer();  // it may run from an install in the test's folder
        Environment() = saved;
    }

    std::wstring Recognize(const std::wstring& picture) {
        LocalRecognizerBridge bridge;
        std::wstring text;
        EXPECT_TRUE(bridge.RecognizeLocally(picture, text)) << int(bridge.lastFailure());
        return text;
    }

    TestProfile profile{L"neural_recognition"};
    AppEnvironment saved;
};

}  // namespace

// The errors allowed on each picture are the ones today's build makes: one
// more fails. Raising a bound is an edit of this table with its reason.
TEST_F(NeuralRecognitionTest, EverydayPicturesAreReadWithoutNewErrors) {
    ASSERT_TRUE(FileExists(BinFolder() + L"\\recognition\\onnxruntime.dll"));
    const struct {
        const wchar_t* picture;
        size_t errors;
    } budgets[] = {
        {L"ui_light", 0}, {L"ui_dark", 0},   {L"chat", 0},      {L"article", 0},       {L"receipt", 0},
        {L"photo_page", 0}, {L"menu_light", 0}, {L"menu_dark", 0}, {L"file_list", 0},     {L"toast", 0},
        {L"screenshot", 0}, {L"page", 1},    {L"table", 0},     {L"release_notes", 2}, {L"vertical_poem", 1},
        {L"mail_names", 0},
    };
    for (const auto& b : budgets) {
        SCOPED_TRACE(kova::output::ToUtf8(b.picture));
        const std::wstring truth = Truth(b.picture);
        ASSERT_FALSE(truth.empty());
        const std::wstring text = Recognize(Picture(b.picture) + L".png");
        const size_t errors = CharacterErrors(truth, text);
        EXPECT_LE(errors, b.errors) << "read:\n" << kova::output::ToUtf8(text);
        if (errors < b.errors) std::printf("%ls: %zu errors, fewer than its bound\n", b.picture, errors);
    }
}

// The rows of the article's third line, cut right around its ink, saved as a
// PNG `rows` pixels high (shrunk when lower than the line).
bool SaveTightLine(const std::wstring& path, int rows) {
    Gdiplus::Bitmap article(Corpus(L"article.png").c_str());
    const int width = int(article.GetWidth()), height = int(article.GetHeight());
    auto inked = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Gdiplus::Color c;
                article.GetPixel(x, y, &c);
                if ((c.GetR() * 299 + c.GetG() * 587 + c.GetB() * 114) / 1000 < 160) return true;
            }
        return false;
    };
    int top = 0, bottom = 0, line = 0;
    for (int y = 0; y < height && line < 3; ++y) {
        if (!inked(0, width, y, y + 1)) continue;
        top = y;
        while (y < height && inked(0, width, y, y + 1)) ++y;
        bottom = y, ++line;
    }
    int left = 0, right = width;
    while (left < right && !inked(left, left + 1, top, bottom)) ++left;
    while (right > left && !inked(right - 1, right, top, bottom)) --right;
    if (line < 3 || right <= left) return false;
    const int cropWidth = right - left, cropHeight = bottom - top;
    const int outHeight = std::min(rows, cropHeight), outWidth = cropWidth * outHeight / cropHeight;
    Gdiplus::Bitmap out(outWidth, outHeight, PixelFormat24bppRGB);
    Gdiplus::Graphics g(&out);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.DrawImage(&article, Gdiplus::Rect(0, 0, outWidth, outHeight), left, top, cropWidth, cropHeight,
                Gdiplus::UnitPixel);
    CLSID png;
    return FindPictureEncoder(L"image/png", png) && out.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// A screen region drawn right around one line, and small interface text
// captured as it is (the line 8 to 12 pixels high): read whole.
TEST_F(NeuralRecognitionTest, TightlyCroppedAndTinyLinesAreRead) {
    const std::wstring sentence = L"为方便市民夜间出行，自12月1日起新增夜班线路N12路，";
    const struct {
        const wchar_t* name;
        int rows;
        size_t errors;  // today's
    } cases[] = {{L"tight.png", 1000, 0}, {L"12px.png", 12, 1}, {L"11px.png", 11, 0}, {L"10px.png", 10, 0},
                 {L"9px.png", 9, 3},     {L"8px.png", 8, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(kova::output::ToUtf8(c.name));
        const std::wstring path = profile.path(c.name);
        ASSERT_TRUE(SaveTightLine(path, c.rows));
        const std::wstring text = Recognize(path);
        EXPECT_LE(CharacterErrors(sentence, text), c.errors) << kova::output::ToUtf8(text);
    }
}

// A corpus picture turned by the picture library (not by the recognizer's
// own turning) and saved as a PNG.
bool SaveTurned(const std::wstring& name, Gdiplus::RotateFlipType turn, const std::wstring& path) {
    Gdiplus::Bitmap picture(Corpus(name).c_str());
    CLSID png;
    return picture.GetLastStatus() == Gdiplus::Ok && picture.RotateFlip(turn) == Gdiplus::Ok &&
           FindPictureEncoder(L"image/png", png) && picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// A page scanned sideways or upside down reads as it does upright, lines in
// order; the line boxes lie on the picture as it is (standing for a page on
// its side).
TEST_F(NeuralRecognitionTest, PagesTurnedSidewaysOrUpsideDownAreReadUpright) {
    const struct {
        const wchar_t* picture;
        Gdiplus::RotateFlipType turn;
        bool sideways;
        size_t errors;  // today's
    } cases[] = {
        {L"article", Gdiplus::Rotate90FlipNone, true, 0},   {L"article", Gdiplus::Rotate180FlipNone, false, 0},
        {L"article", Gdiplus::Rotate270FlipNone, true, 0},  {L"receipt", Gdiplus::Rotate90FlipNone, true, 0},
        {L"receipt", Gdiplus::Rotate180FlipNone, false, 0}, {L"chat", Gdiplus::Rotate270FlipNone, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kova::output::ToUtf8(c.picture) + " turned " + std::to_string(int(c.turn)));
        const std::wstring path = profile.path(L"turned.png");
        ASSERT_TRUE(SaveTurned(std::wstring(c.picture) + L".png", c.turn, path));
        LocalRecognizerBridge bridge;
        std::wstring text;
        ASSERT_TRUE(bridge.RecognizeLocally(path, text)) << int(bridge.lastFailure());
        EXPECT_LE(CharacterErrors(Truth(c.picture), text), c.errors) << kova::output::ToUtf8(text);
        const std::wstring truth = Truth(c.picture);
        const std::wstring firstLine = truth.substr(0, truth.find_first_of(L"\r\n"));
        EXPECT_EQ(text.substr(0, text.find(L"\r\n")), firstLine) << kova::output::ToUtf8(text);
        ASSERT_FALSE(bridge.lineBoxes().empty());
        const kova::output::LineBox& box = bridge.lineBoxes().front();
        EXPECT_EQ(box.height > box.width, c.sideways) << box.width << " x " << box.height;
    }
}

TEST_F(NeuralRecognitionTest, ChineseLinesInOrderWithoutInventedSpaces) {
    std::wstring text = Recognize(Corpus(L"article.png"));
    size_t title = text.find(L"公交线路调整通知\r\n");
    size_t line = text.find(L"为方便市民夜间出行，自12月1日起新增夜班线路N12路，\r\n");
    size_t link = text.find(L"返回首页");
    EXPECT_NE(title, std::wstring::npos);
    EXPECT_NE(line, std::wstring::npos);
    EXPECT_NE(link, std::wstring::npos);
    EXPECT_LT(title, line);
    EXPECT_LT(line, link);
}

// Gaps a screenshot shows (menu items, a file name and its state, a word and
// a figure) come out as spaces; none is invented inside Chinese text.
TEST_F(NeuralRecognitionTest, VisibleGapsComeOutAsSpaces) {
    const std::wstring screenshot = Recognize(Picture(L"screenshot") + L".png");
    for (const wchar_t* line : {L"文件 编辑 视图 帮助\r\n", L"发票_2024年3月.png 已完成\r\n"})
        EXPECT_NE(screenshot.find(line), std::wstring::npos) << kova::output::ToUtf8(line) << " in\n"
                                                             << kova::output::ToUtf8(screenshot);
    const std::wstring files = Recognize(Corpus(L"file_list.png"));
    EXPECT_NE(files.find(L"共 4 个项目"), std::wstring::npos) << kova::output::ToUtf8(files);
    EXPECT_NE(files.find(L"1.2 MB"), std::wstring::npos) << kova::output::ToUtf8(files);
    const std::wstring article = Recognize(Corpus(L"article.png"));
    EXPECT_NE(article.find(L"为方便市民夜间出行，自12月1日起新增夜班线路N12路，"), std::wstring::npos)
        << kova::output::ToUtf8(article);
}

// With its runtime on two threads a run (qn_ocr.ini), the kept recognizer
// still ends by itself when asked: its models close before their library
// is unloaded (with them open, the runtime's worker threads hung the exit).
TEST_F(NeuralRecognitionTest, RecognizerOnTwoThreadsEndsWhenAsked) {
    const std::wstring install = profile.path(L"two threads");
    LinkInstall(BinFolder(), install, {L"qn_ocr.ini"});
    ASSERT_TRUE(WriteFileBytes(install + L"\\recognition\\qn_ocr.ini", "[Neural]\r\nIntraOpThreads=2\r\n"));
    Environment().installFolder = install;
    EndKeptRecognizer();
    const std::wstring text = Recognize(Corpus(L"toast.png"));
    EXPECT_EQ(CharacterErrors(Truth(L"toast"), text), 0u) << kova::output::ToUtf8(text);
    EXPECT_TRUE(KeptRecognizer::Shared().running());
    EXPECT_TRUE(EndKeptRecognizer()) << "the recognizer did not end within 2 s of being asked";
}

// Without the runtime, or with a line recognizer that does not load (the
// detector has, and may have started on the page), Tesseract reads the
// picture and the log says why.
TEST_F(NeuralRecognitionTest, WithoutTheRuntimeOrAModelTesseractReadsAndTheLogSaysWhy) {
    struct Case {
        std::vector<std::wstring> leaveOut;
        const char* mentioned;
    } cases[] = {
        {{L"onnxruntime.dll"}, "onnxruntime.dll"},
        {{L"ch_PP-OCRv4_rec_infer.onnx", L"ch_PP-OCRv4_rec_infer.ort"}, "ch_PP-OCRv4_rec_infer.onnx"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentioned);
        std::wstring install = profile.path(L"install" + std::to_wstring(n++));
        CreateDirectoryW(install.c_str(), nullptr);
        LinkInstall(BinFolder() + L"\\recognition", install + L"\\recognition", c.leaveOut);
        ASSERT_TRUE(FileExists(install + L"\\recognition\\kovaneural.dll"));
        for (const std::wstring& file : c.leaveOut) ASSERT_FALSE(FileExists(install + L"\\recognition\\" + file));
        Environment().installFolder = install;
        const size_t logBefore = ReadFileBytes(RecognizerLog()).size();

        std::wstring text = Recognize(Corpus(L"toast.png"));
        EXPECT_NE(text.find(L"识别完成"), std::wstring::npos);
        // Tesseract's errors on it today.
        EXPECT_LE(CharacterErrors(Truth(L"toast"), text), 3u) << kova::output::ToUtf8(text);

        std::string log = ReadFileBytes(RecognizerLog());
        ASSERT_GT(log.size(), logBefore);
        std::string added = log.substr(logBefore);
        EXPECT_NE(added.find("reading with Tesseract"), std::string::npos) << added;
        EXPECT_NE(added.find(c.mentioned), std::string::npos) << added;
    }
}

// A page of English with one line of Chinese is left to Tesseract: its
// Latin lines are read once, with the Latin model alone, and the Chinese
// line with the Chinese model, so it still comes out as Chinese.
TEST_F(NeuralRecognitionTest, PageOfEnglishIsReadWithTheLatinModelAndItsChineseLineAsChinese) {
    const std::wstring trace = profile.path(L"trace.txt");
    ASSERT_TRUE(SetEnvironmentVariableW(L"KOVA_RECOGNIZER_TRACE", trace.c_str()));
    std::wstring text = Recognize(Corpus(L"release_notes.png"));
    SetEnvironmentVariableW(L"KOVA_RECOGNIZER_TRACE", nullptr);

    EXPECT_NE(text.find(L"Screen captures are copied to the clipboard as soon as they are read.\r\n"),
              std::wstring::npos);
    size_t chinese = text.find(L"设置页面可以切换语言");
    size_t after = text.find(L"Scanner pages can be recognised");
    ASSERT_NE(chinese, std::wstring::npos) << kova::output::ToUtf8(text);
    EXPECT_LT(chinese, after);

    // Readings by model: one per line, the Chinese model for the Chinese line only.
    std::map<std::string, int> readings;
    std::istringstream lines(ReadFileBytes(trace));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string at, pid, phase, ms, model;
        if (fields >> at >> pid >> phase >> ms >> model && phase == "tess-read") ++readings[model];
    }
    EXPECT_EQ(readings["eng"], 6);
    EXPECT_EQ(readings["chi_sim"], 1);
}

// An install folder named outside the ANSI code page (936 here): the neural
// engine still finds its runtime and models, and reads the page itself.
TEST_F(NeuralRecognitionTest, InstallFolderOutsideTheCodePageStillReadsWithTheNeuralEngine) {
    const std::wstring trace = profile.path(L"trace.txt");
    for (const wchar_t* name : {L"Программа", L"프로그램 😀"}) {
        SCOPED_TRACE(kova::output::ToUtf8(name));
        const std::wstring install = profile.path(name);
        ASSERT_TRUE(CreateDirectoryW(install.c_str(), nullptr));
        LinkInstall(BinFolder() + L"\\recognition", install + L"\\recognition", {});
        Environment().installFolder = install;
        DeleteFileW(trace.c_str());
        ASSERT_TRUE(SetEnvironmentVariableW(L"KOVA_RECOGNIZER_TRACE", trace.c_str()));
        LocalRecognizerBridge bridge;
        std::wstring text;
        EXPECT_TRUE(bridge.RecognizeLocally(Corpus(L"article.png"), text)) << int(bridge.lastFailure());
        SetEnvironmentVariableW(L"KOVA_RECOGNIZER_TRACE", nullptr);
        EXPECT_NE(text.find(L"公交线路调整通知\r\n"), std::wstring::npos) << kova::output::ToUtf8(text);
        // The neural engine's own reading of the page is in the trace.
        int neuralReadings = 0;
        std::istringstream lines(ReadFileBytes(trace));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string at, pid, phase;
            if (fields >> at >> pid >> phase && phase == "neural-read") ++neuralReadings;
        }
        EXPECT_EQ(neuralReadings, 1);
    }
}

// The neural road missing from an install (its runtime, a model, the key
// list): Tesseract reads the picture, and the bridge learns it from the
// recognizer so that the user can be told. An install without the neural
// engine at all is no missing road.
TEST_F(NeuralRecognitionTest, MissingNeuralRoadIsToldToTheBridge) {
    struct Case {
        std::vector<std::wstring> leaveOut;
        bool unavailable;
    } cases[] = {
        {{}, false},
        {{L"onnxruntime.dll"}, true},                                           // fails while loading
        {{L"ch_PP-OCRv4_rec_infer.onnx", L"ch_PP-OCRv4_rec_infer.ort"}, true},  // the detector loads, not this
        {{L"ppocr_keys_v1.txt"}, true},                                         // fails at its start
        {{L"kovaneural.dll"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const std::wstring install = profile.path(L"road" + std::to_wstring(n++));
        CreateDirectoryW(install.c_str(), nullptr);
        LinkInstall(BinFolder() + L"\\recognition", install + L"\\recognition", c.leaveOut);
        Environment().installFolder = install;
        LocalRecognizerBridge bridge;
        std::wstring text;
        ASSERT_TRUE(bridge.RecognizeLocally(Corpus(L"toast.png"), text)) << int(bridge.lastFailure());
        EXPECT_NE(text.find(L"识别完成"), std::wstring::npos);
        EXPECT_EQ(bridge.neuralUnavailable(), c.unavailable);
    }
}
