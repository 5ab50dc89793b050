// Recognition runs end to end: the real window, its runner and the HTTPS
// double of the service. A "picture" holds the text the double answers with.
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "navigation.h"
#include "plugins.h"
#include "service_double.h"
#include "ui_test_support.h"

using namespace ui_test;
using testing_support::FileExists;
using testing_support::ProgramFolder;
using testing_support::ReadFileBytes;

namespace {

const std::string kNotAPicture = "\xFF\xFE\x01";  // the double answers error 216201

std::string Utf16File(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return bytes;
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (wcscmp(entry.cFileName, L".") && wcscmp(entry.cFileName, L"..")) names.push_back(entry.cFileName);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

class RunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }

    // Picture mode with these pictures listed, then "buttonOCR".
    void RunPictures(Window& w, const std::vector<std::string>& pictures) {
        ASSERT_TRUE(w.Click(L"Pic-OCR"));
        for (const std::string& p : pictures) w.frame().AddImage(p);
        w.frame().RefreshIntakePage();
        ASSERT_TRUE(w.Click(L"buttonOCR"));
        ASSERT_TRUE(w.WaitIdle());
    }

    std::wstring out = Profile().path(L"out");
};

}  // namespace

TEST_F(RunTest, OnePictureEndsOnTheResultPageAndWritesNothing) {
    Window w;
    RunPictures(w, {WritePicture(L"one.png", "第一行\nsecond line")});
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"第一行\r\nsecond line\r\n");
    EXPECT_EQ(w.frame().lastResultText, L"第一行\r\nsecond line\r\n");
    EXPECT_TRUE(FolderEntries(out).empty());
    EXPECT_TRUE(w.Control(L"buttonOCR")->IsEnabled());
    EXPECT_TRUE(w.Visible(L"cancleFiles"));
    EXPECT_FALSE(w.Visible(L"scanAni"));
    w.SaveShot(L"page4-result");
}

TEST_F(RunTest, BatchSavesOneUtf16FilePerPictureInAFreshFolder) {
    Window w;
    std::vector<std::string> pictures = {WritePicture(L"a.png", "alpha"), WritePicture(L"b.jpg", "贝塔"),
                                         WritePicture(L"c.bmp", "gamma\ndelta")};
    RunPictures(w, pictures);
    EXPECT_EQ(w.Page(), BatchPage);
    std::wstring folder = out + L"\\识别结果";
    EXPECT_EQ(w.frame().outputFolder, folder);
    EXPECT_EQ(ReadFileBytes(folder + L"\\a.png.txt"), Utf16File(L"alpha\r\n"));
    EXPECT_EQ(ReadFileBytes(folder + L"\\b.jpg.txt"), Utf16File(L"贝塔\r\n"));
    EXPECT_EQ(ReadFileBytes(folder + L"\\c.bmp.txt"), Utf16File(L"gamma\r\ndelta\r\n"));
    EXPECT_EQ(w.frame().fileTextMap.size(), 3u);

    // The list shows every picture with its file size.
    auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
    ASSERT_EQ(list->GetCount(), 3);
    toolkit::CPaintManagerUI& pm = w.frame().PaintManager();
    EXPECT_EQ(pm.FindSubControlByName(list->GetItemAt(0), L"fileName")->GetText(), Profile().path(L"a.png"));
    EXPECT_EQ(pm.FindSubControlByName(list->GetItemAt(0), L"fileSize")->GetText(), L"5 字节");
    EXPECT_EQ(pm.FindSubControlByName(list->GetItemAt(2), L"fileName")->GetText(), Profile().path(L"c.bmp"));
    w.SaveShot(L"page5-batch");

    // "openOCRFolder" selects the first file of the folder in Explorer.
    ASSERT_TRUE(w.Click(L"openOCRFolder"));
    ASSERT_EQ(ShellCalls().size(), 1u);
    EXPECT_EQ(ShellCalls()[0].file, L"Explorer.exe");
    EXPECT_EQ(ShellCalls()[0].parameters.rfind(L" /select," + folder + L"\\", 0), 0u);

    // The next batches take the next free names.
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    for (const wchar_t* expected : {L"\\识别结果1", L"\\识别结果2"}) {
        for (const std::string& p : pictures) w.frame().AddImage(p);
        w.frame().RefreshIntakePage();
        ASSERT_TRUE(w.Click(L"buttonOCR"));
        ASSERT_TRUE(w.WaitIdle());
        EXPECT_EQ(w.frame().outputFolder, out + expected);
        EXPECT_TRUE(FileExists(out + expected + L"\\b.jpg.txt"));
        ASSERT_TRUE(w.Click(L"BackResultOK"));
    }
}

TEST_F(RunTest, MergedBatchShowsEveryTextOnTheResultPage) {
    Settings().remindMergeBatch = 1;
    Window w;
    auto asked = WhenDialogAppears([](CSmallDialog& d) {
        ASSERT_TRUE(d.Find(L"optMerge")->Activate());
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());  // the top-right close starts the batch too
    });
    RunPictures(w, {WritePicture(L"m1.png", "one"), WritePicture(L"m2.png", "two\nthree"),
                    WritePicture(L"m3.png", "four")});
    EXPECT_TRUE(*asked);
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"one\r\n\r\ntwo\r\nthree\r\n\r\nfour\r\n\r\n");
    EXPECT_EQ(w.frame().lastResultText, w.Text(L"ocrText"));
    EXPECT_TRUE(w.frame().mergedText.empty());
    EXPECT_TRUE(FolderEntries(out).empty());

    // A merged result cannot be proof-read against one picture.
    Plugins().proofread = [](HWND, const std::wstring&, const std::wstring& text) { return text; };
    ASSERT_TRUE(w.Click(L"DiffText"));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().key, L"MergeBatchCannotDiff");
}

TEST_F(RunTest, MergePromptLeftAsItIsSavesFiles) {
    Settings().remindMergeBatch = 1;
    Window w;
    auto asked = WhenDialogAppears([](CSmallDialog& d) { ASSERT_TRUE(d.Find(L"btnClose")->Activate()); });
    RunPictures(w, {WritePicture(L"d1.png", "x"), WritePicture(L"d2.png", "y")});
    EXPECT_TRUE(*asked);
    EXPECT_EQ(w.Page(), BatchPage);
    EXPECT_EQ(FolderEntries(out + L"\\识别结果").size(), 2u);
}

TEST_F(RunTest, FailingPictureEndsTheBatchAndKeepsEarlierFiles) {
    Window w;
    RunPictures(w, {WritePicture(L"ok.png", "fine"), WritePicture(L"bad.png", kNotAPicture),
                    WritePicture(L"never.png", "unused")});
    EXPECT_EQ(w.Page(), IntakePage);
    EXPECT_TRUE(w.frame().jobPaths.empty());
    EXPECT_TRUE(w.frame().fileTextMap.empty());
    EXPECT_TRUE(w.Visible(L"LayoutAddPic1"));
    EXPECT_TRUE(FileExists(out + L"\\识别结果\\ok.png.txt"));
    EXPECT_FALSE(FileExists(out + L"\\识别结果\\never.png.txt"));
    ASSERT_EQ(Messages().size(), 1u);  // the service's message, shown by the runner
    EXPECT_EQ(Messages()[0].key, L"AIPError216201");
}

TEST_F(RunTest, EmptyPictureShowsTheStoredKeyAfterTheRun) {
    Window w;
    RunPictures(w, {WritePicture(L"empty.png", "")});
    EXPECT_EQ(w.Page(), IntakePage);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"ImageSizeIsZero");
    EXPECT_TRUE(w.frame().runner.errorKey.empty());
    EXPECT_TRUE(w.Control(L"buttonOCR")->IsEnabled());
}

TEST_F(RunTest, NoTextGivesTheNoneTextWithoutReplacingTheLastResult) {
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic", "times": 2,
                                "json": {"log_id": 1, "words_result_num": 0, "words_result": []}}])");
    Window w;
    w.frame().lastResultText = L"earlier";
    RunPictures(w, {WritePicture(L"blank.png", "ignored")});
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"未识别到文字。");
    EXPECT_EQ(w.frame().lastResultText, L"earlier");

    // In a batch the text takes the file's place.
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    service_double::Reset();
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic",
                                "json": {"log_id": 1, "words_result_num": 0, "words_result": []}}])");
    for (const std::string& p : {WritePicture(L"n1.png", "ignored"), WritePicture(L"n2.png", "two")}) w.frame().AddImage(p);
    w.frame().RefreshIntakePage();
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(ReadFileBytes(out + L"\\识别结果\\n1.png.txt"), Utf16File(L"未识别到文字。"));
}

TEST_F(RunTest, IdentityCardPairEndsOnOneResult) {
    Window w;
    ASSERT_TRUE(w.Click(L"Licensen-OCR"));
    ASSERT_TRUE(w.Click(L"IdCardOCR"));
    // Without a front picture nothing starts.
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"NoIdcardFront");
    EXPECT_FALSE(w.frame().IsBusy());

    w.frame().idCardFront = WritePicture(L"front.jpg", "姓名=张三");
    w.frame().idCardBack = WritePicture(L"back.jpg", "签发机关=某局");
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"姓名\xFF1A张三\r\n签发机关\xFF1A某局\r\n");
    EXPECT_TRUE(FolderEntries(out).empty());

    // The same file for both sides still gives one result and an idle window.
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    w.frame().idCardFront = w.frame().idCardBack = WritePicture(L"same.jpg", "姓名=李四");
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_FALSE(w.frame().IsBusy());
}

TEST_F(RunTest, CopyPutsTheResultOnTheClipboard) {
    Window w;
    RunPictures(w, {WritePicture(L"copy.png", "复制我")});
    Settings().remindWhenCopy = 0;
    ASSERT_TRUE(w.Click(L"CopyText"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, L"复制我\r\n");

    // With the reminder on, the notice appears; "do not remind" sticks.
    Settings().remindWhenCopy = 1;
    auto noticed = WhenDialogAppears([](CSmallDialog& d) {
        ASSERT_TRUE(d.Find(L"NotRemind")->Activate());
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
    });
    ASSERT_TRUE(w.Click(L"CopyText"));
    EXPECT_TRUE(*noticed);
    EXPECT_EQ(Settings().remindWhenCopy, 0);
    EXPECT_EQ(ReadIni(L"RemindWhenCopy"), L"0");
}

TEST_F(RunTest, ProofreadingAListRowRewritesItsFileWithOneByteOrderMark) {
    Window w;
    RunPictures(w, {WritePicture(L"p1.png", "first"), WritePicture(L"p2.png", "second")});
    ASSERT_EQ(w.Page(), BatchPage);
    auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
    auto diffOf = [&](int row) { return w.frame().PaintManager().FindSubControlByName(list->GetItemAt(row), L"btnDiff"); };

    std::vector<std::wstring> seen;
    int edits = 0;
    Plugins().proofread = [&](HWND, const std::wstring& picture, const std::wstring& text) {
        seen.push_back(picture + L"|" + text);
        return L"edited " + std::to_wstring(++edits);
    };
    std::wstring file = out + L"\\识别结果\\p2.png.txt";
    ASSERT_TRUE(diffOf(1)->Activate());
    ASSERT_TRUE(diffOf(1)->Activate());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Profile().path(L"p2.png") + L"|second\r\n");
    EXPECT_EQ(seen[1], Profile().path(L"p2.png") + L"|edited 1");
    EXPECT_EQ(ReadFileBytes(file), Utf16File(L"edited 2"));

    // A picture without a saved file says so.
    w.frame().fileTextMap.clear();
    Messages().clear();
    ASSERT_TRUE(diffOf(0)->Activate());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"OCRNotResult");
}

TEST_F(RunTest, ProofreadingTheResultPageKeepsTheEdit) {
    Window w;
    RunPictures(w, {WritePicture(L"r.png", "raw")});
    Plugins().proofread = [](HWND, const std::wstring& picture, const std::wstring& text) {
        return picture == Profile().path(L"r.png") && text == L"raw\r\n" ? L"fixed" : L"wrong call";
    };
    ASSERT_TRUE(w.Click(L"DiffText"));
    EXPECT_EQ(w.Text(L"ocrText"), L"fixed");
    EXPECT_EQ(w.frame().lastResultText, L"fixed");
}

TEST_F(RunTest, ProofreadingAnIdentityCardShowsBothSidesInOnePicture) {
    Window w;
    w.frame().mode = IdCardOcr;
    w.frame().jobPaths = {WritePng(L"card front.png", 300, 200), WritePng(L"card back.png", 400, 100)};
    w.frame().ShowPage(ResultPage);
    std::wstring picture;
    Plugins().proofread = [&](HWND, const std::wstring& p, const std::wstring& text) {
        picture = p;
        return text;
    };
    ASSERT_TRUE(w.Click(L"DiffText"));
    EXPECT_NE(picture.find(L"kovaOCR\\IdCards\\idc"), std::wstring::npos) << picture;
    EXPECT_EQ(ReadFileBytes(picture).substr(0, 3), "\xFF\xD8\xFF");  // a JPEG
    {
        Gdiplus::Image combined(picture.c_str());
        EXPECT_EQ(combined.GetWidth(), 400u);
        EXPECT_EQ(combined.GetHeight(), 300u);
    }
    DeleteFileW(picture.c_str());
}

TEST_F(RunTest, CapturedPictureIsRecognisedAtOnce) {
    std::string picture = WritePicture(L"capture.png", "截图文字");
    int started = 0;
    Plugins().capture.start = [&](HWND) { ++started; };
    Plugins().capture.isOpen = [] { return false; };
    Plugins().capture.savedPath = [&] { return Profile().path(L"capture.png"); };
    Window w;
    ShowWindow(w.hwnd(), SW_HIDE);
    SendMessageW(w.hwnd(), WM_HOTKEY, 1, 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(w.frame().mode, ScreenshotOcr);
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));

    PostMessageW(w.hwnd(), WM_SCREENCUT_SAVED, 0, 0);
    Pump(2000, [&] { return w.frame().IsBusy(); });
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"截图文字\r\n");
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::string>{picture});

    // The hotkey only beeps while a run goes on.
    w.frame().StartAnimation();
    SendMessageW(w.hwnd(), WM_HOTKEY, 1, 0);
    EXPECT_EQ(started, 1);
    w.frame().StopAnimation();
}

void PlugInScanner();  // scanner_plugin_win.cpp

TEST_F(RunTest, ScannedPagesAreRecognisedWhenTheScannerCloses) {
    // The test manager with its virtual scanner, as the program's own.
    const std::wstring dsm = Environment().installFolder + L"\\TWAINDSM.dll";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\twain-dsm\\TWAINDSM.dll").c_str(), dsm.c_str(), FALSE));
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", "2");
    PlugInScanner();
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring page = std::wstring(temp) + L"kovaOCR\\Scanner\\pic.jpg";
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic",
                                "json": {"log_id": 1, "words_result_num": 1, "words_result": [{"words": "扫描页"}]}}])");
    {
        Window w;
        ASSERT_TRUE(w.Click(L"ScannerPage"));
        EXPECT_EQ(w.frame().mode, ScannerOcr);
        // The manager's own dialog asks for one page; it arrives, the scanner
        // closes, and the page is recognised at once.
        Pump(30000, [&] { return w.Page() == ResultPage && !w.frame().IsBusy(); });
        ASSERT_TRUE(w.WaitIdle());
        EXPECT_EQ(w.Page(), ResultPage);
        EXPECT_EQ(w.frame().jobPaths, std::vector<std::string>{NarrowAnsi(page)});
        EXPECT_EQ(w.Text(L"ocrText"), L"扫描页\r\n");
        EXPECT_TRUE(Messages().empty());
        EXPECT_TRUE(FileExists(page));
    }
    Plugins() = MainWindowPlugins{};
    SetEnvironmentVariableA("KOVA_TWAIN_PAGES", nullptr);
    EXPECT_FALSE(FileExists(page)) << "the pages go with the main window";
    EXPECT_TRUE(DeleteFileW(dsm.c_str())) << "the manager was unloaded with the window";
}

namespace {

toolkit::CControlUI* DiffButton(Window& w, int row) {
    auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
    return w.frame().PaintManager().FindSubControlByName(list->GetItemAt(row), L"btnDiff");
}

// Records what each proof-read opening was given; hands back `answer`.
struct ProofreadRecorder {
    std::vector<std::wstring> texts;
    std::wstring answer;
    void Install() {
        Plugins().proofread = [this](HWND, const std::wstring&, const std::wstring& text) {
            texts.push_back(text);
            return answer.empty() ? text : answer;
        };
    }
};

}  // namespace

TEST_F(RunTest, SameNamesAndARepeatedPictureEachKeepTheirOwnText) {
    // Two folders with a picture of the same name, and the first picture
    // again at the end of the list.
    CreateDirectoryW(Profile().path(L"one").c_str(), nullptr);
    CreateDirectoryW(Profile().path(L"two").c_str(), nullptr);
    std::string first = WritePicture(L"one\\same.png", "from one");
    std::string second = WritePicture(L"two\\same.png", "from two");
    Window w;
    RunPictures(w, {first, second, first});
    ASSERT_FALSE(w.frame().IsBusy()) << "the run never ended";
    EXPECT_EQ(w.Page(), BatchPage);
    std::wstring folder = out + L"\\识别结果";
    EXPECT_EQ(ReadFileBytes(folder + L"\\same.png.txt"), Utf16File(L"from one\r\n"));
    EXPECT_EQ(ReadFileBytes(folder + L"\\same.png1.txt"), Utf16File(L"from two\r\n"));
    EXPECT_EQ(ReadFileBytes(folder + L"\\same.png2.txt"), Utf16File(L"from one\r\n"));

    // Each row opens its own file.
    ProofreadRecorder proofread;
    proofread.Install();
    for (int row : {0, 1, 2}) ASSERT_TRUE(DiffButton(w, row)->Activate());
    EXPECT_EQ(proofread.texts, (std::vector<std::wstring>{L"from one\r\n", L"from two\r\n", L"from one\r\n"}));
    ASSERT_EQ(w.frame().fileTextMap.size(), 3u);
    EXPECT_EQ(w.frame().fileTextMap[2], folder + L"\\same.png2.txt");
}

TEST_F(RunTest, RunThatCannotStartEndsAtOnce) {
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    w.frame().AddImage(WritePicture(L"a.png", "text"));
    w.frame().RefreshIntakePage();
    w.frame().runner.resultWindow = nullptr;  // the runner refuses every start
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    EXPECT_FALSE(w.frame().IsBusy());
    EXPECT_TRUE(w.Control(L"buttonOCR")->IsEnabled());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"RunNotStarted");
    ASSERT_TRUE(w.Click(L"Back"));  // not refused as during a run
    EXPECT_TRUE(Messages().size() == 1u);
    w.frame().runner.resultWindow = w.hwnd();
}

TEST_F(RunTest, UnwritableSavePathNamesTheFilesAndKeepsTheTexts) {
    // A file where the folder should go: nothing can be created below it.
    ASSERT_TRUE(testing_support::WriteFileBytes(Profile().path(L"blocker"), "x"));
    Settings().savePath = Profile().path(L"blocker\\out");
    Window w;
    RunPictures(w, {WritePicture(L"a.png", "alpha"), WritePicture(L"b.png", "beta")});
    EXPECT_EQ(w.Page(), BatchPage);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"SaveTextFailed");
    EXPECT_EQ(Messages()[0].style, 16u);
    std::wstring folder = Profile().path(L"blocker\\out\\识别结果");
    EXPECT_NE(Messages()[0].text.find(folder + L"\\a.png.txt"), std::wstring::npos) << Messages()[0].text;
    EXPECT_NE(Messages()[0].text.find(folder + L"\\b.png.txt"), std::wstring::npos) << Messages()[0].text;

    // The list rows still open the texts.
    ProofreadRecorder proofread;
    proofread.Install();
    ASSERT_TRUE(DiffButton(w, 1)->Activate());
    EXPECT_EQ(proofread.texts, std::vector<std::wstring>{L"beta\r\n"});
}

TEST_F(RunTest, ProofreadFilesHeldByOtherProgramsAreNeverEmptiedOrLost) {
    Window w;
    RunPictures(w, {WritePicture(L"p1.png", "first"), WritePicture(L"p2.png", "second")});
    ASSERT_EQ(w.Page(), BatchPage);
    std::wstring folder = out + L"\\识别结果";
    std::wstring file = folder + L"\\p1.png.txt";
    ProofreadRecorder proofread;
    proofread.Install();
    proofread.answer = L"edited";

    // A sync client reads and writes the file, sharing both but not deletion:
    // the text is read all the same; replacing the file fails and says so,
    // the file keeps its text and the edit is not lost.
    HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(DiffButton(w, 0)->Activate());
    EXPECT_EQ(proofread.texts, std::vector<std::wstring>{L"first\r\n"});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"EditNotSaved");
    CloseHandle(holder);
    EXPECT_EQ(ReadFileBytes(file), Utf16File(L"first\r\n"));
    std::vector<std::wstring> entries = FolderEntries(folder);
    EXPECT_EQ(entries.size(), 2u) << "a temporary file was left behind: " << testing::PrintToString(entries);

    // The next opening starts from the edit, and this time it is saved.
    proofread.answer = L"edited again";
    ASSERT_TRUE(DiffButton(w, 0)->Activate());
    EXPECT_EQ(proofread.texts.back(), L"edited");
    EXPECT_EQ(ReadFileBytes(file), Utf16File(L"edited again"));
    EXPECT_EQ(FolderEntries(folder).size(), 2u);

    // A file nobody may read is an error, not an empty text to edit.
    Messages().clear();
    std::wstring other = folder + L"\\p2.png.txt";
    HANDLE locked = CreateFileW(other.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(DiffButton(w, 1)->Activate());
    CloseHandle(locked);
    EXPECT_EQ(proofread.texts.size(), 2u) << "the dialog opened without the text";
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"ReadTextFailed");
    EXPECT_EQ(ReadFileBytes(other), Utf16File(L"second\r\n"));
}

TEST_F(RunTest, MergedBatchKeepsWhatCameBeforeAFailingPicture) {
    Settings().remindMergeBatch = 1;
    Window w;
    WhenDialogAppears([](CSmallDialog& d) {
        ASSERT_TRUE(d.Find(L"optMerge")->Activate());
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
    });
    RunPictures(w, {WritePicture(L"m1.png", "one"), WritePicture(L"m2.png", "two"),
                    WritePicture(L"bad.png", kNotAPicture), WritePicture(L"m4.png", "four")});
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"one\r\n\r\ntwo\r\n\r\n");
    EXPECT_EQ(w.frame().lastResultText, L"one\r\n\r\ntwo\r\n\r\n");
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].key, L"AIPError216201");
    EXPECT_EQ(Messages()[1].key, L"MergeStopped");
    EXPECT_NE(Messages()[1].text.find(L"bad.png"), std::wstring::npos) << Messages()[1].text;
}

TEST_F(RunTest, ClosingDuringABatchEndsTheProgramWithinSeconds) {
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic", "times": 3, "delay": 30, "json": {}}])");
    DWORD start = 0;
    {
        Window w;
        ASSERT_TRUE(w.Click(L"Pic-OCR"));
        for (const wchar_t* name : {L"s1.png", L"s2.png", L"s3.png"}) w.frame().AddImage(WritePicture(name, "slow"));
        w.frame().RefreshIntakePage();
        ASSERT_TRUE(w.Click(L"buttonOCR"));
        for (int i = 0; i < 100 && service_double::Requests().size() < 2; ++i) Pump(200);
        ASSERT_EQ(service_double::Requests().size(), 2u);  // the first picture is on its way
        start = GetTickCount();
    }  // the window goes, and with it its runner
    EXPECT_LT(GetTickCount() - start, 10000u) << "the exit waited for the upload";
    Json::Value requests = service_double::Requests();
    EXPECT_EQ(requests.size(), 2u) << "pictures were sent after the exit";
    EXPECT_TRUE(Messages().empty());
}
