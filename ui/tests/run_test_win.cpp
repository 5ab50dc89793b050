// Recognition runs end to end: the real window, its runner and the HTTPS
// double of the service. A "picture" holds the text the double answers with.
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "app/message_box.h"
#include "cloud_settings.h"
#include "local/kept_recognizer_win.h"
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

class RunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }

    // Picture mode with these pictures listed, then "buttonOCR".
    void RunPictures(Window& w, const std::vector<std::wstring>& pictures) {
        ASSERT_TRUE(w.Click(L"Pic-OCR"));
        for (const std::wstring& p : pictures) w.frame().AddImage(p);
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
    std::vector<std::wstring> pictures = {WritePicture(L"a.png", "alpha"), WritePicture(L"b.jpg", "贝塔"),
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
        for (const std::wstring& p : pictures) w.frame().AddImage(p);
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
    // Each picture's text under its name.
    const std::wstring merged =
        L"【m1.png】\r\none\r\n\r\n【m2.png】\r\ntwo\r\nthree\r\n\r\n【m3.png】\r\nfour\r\n\r\n";
    EXPECT_EQ(w.Text(L"ocrText"), merged);
    EXPECT_EQ(w.frame().lastResultText, w.Text(L"ocrText"));
    EXPECT_TRUE(w.frame().mergedText.empty());
    // Written as a batch writes its files: into a fresh folder, in the chosen format.
    const std::wstring folder = out + L"\\识别结果";
    EXPECT_EQ(w.frame().outputFolder, folder);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::wstring>{L"合并结果.txt"});
    EXPECT_EQ(ReadFileBytes(folder + L"\\合并结果.txt"), Utf16File(merged));
    EXPECT_TRUE(Messages().empty());

    // A merged result cannot be proof-read against one picture; the
    // message sends nobody to a list this page does not have.
    Plugins().proofread = [](HWND, const std::wstring&, const std::wstring& text) { return text; };
    ASSERT_TRUE(w.Click(L"DiffText"));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().key, L"MergeBatchCannotDiff");

    // In another format each picture is its own part of the one file.
    Settings().outputFormat = 2;  // Markdown
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    WhenDialogAppears([](CSmallDialog& d) {
        ASSERT_TRUE(d.Find(L"optMerge")->Activate());
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
    });
    for (const wchar_t* name : {L"m1.png", L"m2.png"}) w.frame().AddImage(Profile().path(name));
    w.frame().RefreshIntakePage();
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(FolderEntries(out + L"\\识别结果1"), std::vector<std::wstring>{L"合并结果.md"});
    EXPECT_EQ(ReadFileBytes(out + L"\\识别结果1\\合并结果.md"), "## m1.png\n\none\n\n## m2.png\n\ntwo\n\nthree\n");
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
    std::vector<std::wstring> pictures = {WritePicture(L"ok.png", "fine"), WritePicture(L"bad.png", kNotAPicture),
                                          WritePicture(L"never.png", "unused")};
    RunPictures(w, pictures);
    EXPECT_EQ(w.Page(), IntakePage);
    // The pictures stay listed, ready to be run again.
    EXPECT_EQ(w.frame().jobPaths, pictures);
    EXPECT_TRUE(w.frame().fileTextMap.empty());
    EXPECT_TRUE(w.Visible(L"LayoutAddPic2"));
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加 3 张图片");
    EXPECT_TRUE(FileExists(out + L"\\识别结果\\ok.png.txt"));
    EXPECT_FALSE(FileExists(out + L"\\识别结果\\never.png.txt"));
    // The service's message, shown by the runner, then where the files are.
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].key, L"AIPError216201");
    EXPECT_EQ(Messages()[1].key, L"BatchStopped");
    EXPECT_EQ(Messages()[1].text, L"已保存在：" + out + L"\\识别结果；停在“bad.png”。");
}

TEST_F(RunTest, PicturesStayOnThePageAfterAFailedRecognition) {
    Window w;
    const std::wstring picture = WritePicture(L"refused.png", kNotAPicture);
    RunPictures(w, {picture});
    EXPECT_EQ(w.Page(), IntakePage);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"AIPError216201");
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{picture});
    EXPECT_TRUE(w.Visible(L"LayoutAddPic2"));
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加图片：refused.png");
    EXPECT_TRUE(w.Visible(L"buttonOCR"));
    EXPECT_TRUE(w.Control(L"buttonOCR")->IsEnabled());

    // Run again as it is: the same picture goes again.
    service_double::Reset();
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(service_double::Requests().size(), 2u);  // token and the picture
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{picture});

    // An identity card that fails keeps both sides in their slots.
    ASSERT_TRUE(w.Click(L"Back"));
    ASSERT_TRUE(w.Click(L"Licensen-OCR"));
    ASSERT_TRUE(w.Click(L"IdCardOCR"));
    const std::wstring front = WritePicture(L"front.jpg", kNotAPicture), back = WritePicture(L"back.jpg", "签发机关=某局");
    w.frame().idCardFront = front;
    w.frame().idCardBack = back;
    w.frame().RefreshCardSlot(true);
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.Page(), IntakePage);
    EXPECT_EQ(w.frame().idCardFront, front);
    EXPECT_EQ(w.frame().idCardBack, back);
    EXPECT_TRUE(w.Visible(L"IdcardFrontOk"));
    EXPECT_TRUE(w.Control(L"buttonOCR")->IsEnabled());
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
    for (const std::wstring& p : {WritePicture(L"n1.png", "ignored"), WritePicture(L"n2.png", "two")}) w.frame().AddImage(p);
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

namespace {

// Width of text in the font the result box's own window draws with.
int TextWidth(HWND box, const std::wstring& text) {
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    return size.cx;
}

HWND ResultBoxWindow(Window& w) {
    auto* box = static_cast<toolkit::CRichEditUI*>(w.frame().Find(L"ocrText")->GetInterface(L"RichEdit"));
    return box ? box->GetNativeWindow() : nullptr;
}

}  // namespace

TEST_F(RunTest, BoxDrawnTablesAreShownInAFontWhereTheirGridsLineUp) {
    Window w;
    RunPictures(w, {WritePicture(L"table.png", "┌──┬─┐\n│甲乙│AB│\n└──┴─┘")});
    ASSERT_EQ(w.Page(), ResultPage);
    HWND box = ResultBoxWindow(w);
    ASSERT_NE(box, nullptr);
    // A box character and an ideograph are each two Latin letters wide.
    const int two = TextWidth(box, L"AB");
    EXPECT_GT(two, 0);
    EXPECT_EQ(TextWidth(box, L"─"), two);
    EXPECT_EQ(TextWidth(box, L"甲"), two);
    EXPECT_EQ(TextWidth(box, L"┌──┬─┐"), TextWidth(box, L"│甲乙│AB│"));
    w.SaveShot(L"page4-result-table");

    // Text without a table keeps the page's own font.
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    w.frame().AddImage(WritePicture(L"plain.png", "plain text"));
    w.frame().RefreshIntakePage();
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    ASSERT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)),
              w.frame().PaintManager().GetFont(
                  static_cast<toolkit::CRichEditUI*>(w.frame().Find(L"ocrText")->GetInterface(L"RichEdit"))->GetFont()));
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
    std::wstring picture = WritePicture(L"capture.png", "截图文字");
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
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{picture});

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
        EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{page});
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
    std::vector<std::wstring> pictures;
    std::wstring answer;
    void Install() {
        Plugins().proofread = [this](HWND, const std::wstring& picture, const std::wstring& text) {
            texts.push_back(text);
            pictures.push_back(picture);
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
    std::wstring first = WritePicture(L"one\\same.png", "from one");
    std::wstring second = WritePicture(L"two\\same.png", "from two");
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
    const std::wstring merged = L"【m1.png】\r\none\r\n\r\n【m2.png】\r\ntwo\r\n\r\n";
    EXPECT_EQ(w.Text(L"ocrText"), merged);
    EXPECT_EQ(w.frame().lastResultText, merged);
    EXPECT_EQ(ReadFileBytes(out + L"\\识别结果\\合并结果.txt"), Utf16File(merged));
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

// ---- Names outside code page 936, and leaving during a local recognition or a message ----

namespace {

// The text of a UTF-16 LE result file (after its byte-order mark).
std::wstring ReadUtf16(const std::wstring& path) {
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 2) return L"<missing>";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

class LocalRunTest : public RunTest {
protected:
    void TearDown() override {
        EndKeptRecognizer();
        SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", nullptr);
    }

    // An install folder whose recognizer is the bridge tests' stand-in in this mode.
    void UseFakeRecognizer(const wchar_t* mode) {
        EndKeptRecognizer();  // a kept stand-in knows only the mode it started with
        std::wstring install = Profile().path(L"install");
        CreateDirectoryW(install.c_str(), nullptr);
        CreateDirectoryW((install + L"\\recognition").c_str(), nullptr);
        ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\fake_recognizer.exe").c_str(),
                              (install + L"\\recognition\\QNYZY32.dll").c_str(), FALSE));
        Environment().installFolder = install;
        Environment().userDataFolder = Profile().folder();
        SetEnvironmentVariableW(L"KOVA_FAKE_RECOGNIZER", mode);
    }
};

int RecognizersRunning() { return testing_support::ProcessesNamed(L"qnyzy32.dll"); }

}  // namespace

TEST_F(LocalRunTest, PicturesNamedOutsideCodePage936RunLocallyAndInTheCloud) {
    // Hangul, accented Latin and an emoji have no form in code page 936.
    const std::wstring folderName = L"사진 café";
    ASSERT_TRUE(CreateDirectoryW(Profile().path(folderName).c_str(), nullptr));
    const std::wstring names[] = {L"ü 한국어 😀.png", L"é.png"};
    struct Case {
        const char* road;
        bool local;
        std::wstring expected[2];  // the text each picture gives
    } cases[] = {
        // The stand-in recognizer answers with the size of the picture it was given.
        {"local", true, {L"60x64", L"30x70"}},
        // The service double answers with the picture's bytes.
        {"cloud", false, {L"甲", L"乙"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        ResetWorld();
        std::wstring paths[2];
        if (c.local) {
            UseFakeRecognizer(L"size");
            Settings().useHighQuality = 0;
            // High enough to be read as they are (lower ones are enlarged first).
            paths[0] = WritePng(folderName + L"\\" + names[0], 60, 64);
            paths[1] = WritePng(folderName + L"\\" + names[1], 30, 70);
        } else {
            Settings().useHighQuality = 1;
            paths[0] = WritePicture(folderName + L"\\" + names[0], "甲");
            paths[1] = WritePicture(folderName + L"\\" + names[1], "乙");
        }
        ProofreadRecorder proofread;
        proofread.Install();

        // One picture: the result page and its proof-reading.
        Window w;
        RunPictures(w, {paths[0]});
        EXPECT_EQ(w.Page(), ResultPage);
        EXPECT_NE(w.Text(L"ocrText").find(c.expected[0]), std::wstring::npos) << w.Text(L"ocrText");
        ASSERT_TRUE(w.Click(L"DiffText"));
        ASSERT_EQ(proofread.pictures.size(), 1u);
        EXPECT_EQ(proofread.pictures[0], paths[0]);

        // Both as a batch: rows and text files named after the pictures.
        ASSERT_TRUE(w.Click(L"BackResultOK"));
        for (const std::wstring& p : paths) w.frame().AddImage(p);
        w.frame().RefreshIntakePage();
        ASSERT_TRUE(w.Click(L"buttonOCR"));
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_EQ(w.Page(), BatchPage);
        auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
        ASSERT_EQ(list->GetCount(), 2);
        for (int row : {0, 1}) {
            SCOPED_TRACE(row);
            EXPECT_EQ(w.frame().PaintManager().FindSubControlByName(list->GetItemAt(row), L"fileName")->GetText(),
                      paths[row]);
            std::wstring file = w.frame().outputFolder + L"\\" + names[row] + L".txt";
            EXPECT_NE(ReadUtf16(file).find(c.expected[row]), std::wstring::npos) << ReadUtf16(file);
            ASSERT_TRUE(DiffButton(w, row)->Activate());
            EXPECT_EQ(proofread.pictures.back(), paths[row]);
            EXPECT_NE(proofread.texts.back().find(c.expected[row]), std::wstring::npos);
        }
        EXPECT_TRUE(Messages().empty()) << Messages()[0].key;
        // Locally nothing went to the service; in the cloud each picture did.
        EXPECT_EQ(service_double::Requests().size(), c.local ? 0u : 6u);
    }
}

TEST_F(LocalRunTest, FirstRunWithoutNetworkReadsLocallyAndSaysSoOnce) {
    // As installed, with the high-precision default, but the service's
    // host cannot be reached.
    UseFakeRecognizer(L"read here");
    Settings().useHighQuality = 1;
    CloudSettings().host = "127.0.0.1:9";
    Window w;
    RunPictures(w, {WritePng(L"first.png", 60, 64)});
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_NE(w.Text(L"ocrText").find(L"read here"), std::wstring::npos) << w.Text(L"ocrText");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"ReadLocallyOffline");
    EXPECT_EQ(Messages()[0].text, L"无法连接识别服务，已使用本地识别。");
    EXPECT_EQ(Messages()[0].style, 64u);

    // A batch says so once, not with every picture.
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    for (const wchar_t* name : {L"b1.png", L"b2.png", L"b3.png"}) w.frame().AddImage(WritePng(name, 60, 64));
    w.frame().RefreshIntakePage();
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.Page(), BatchPage);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1].key, L"ReadLocallyOffline");
    EXPECT_NE(ReadUtf16(w.frame().outputFolder + L"\\b3.png.txt").find(L"read here"), std::wstring::npos);
}

// In local mode the intake page starts the recognizer while the user is
// still choosing pictures, and that one reads them; in the cloud's mode none
// is started.
TEST_F(LocalRunTest, IntakePageStartsTheLocalRecognizerBeforeThePicturesCome) {
    UseFakeRecognizer(L"read ahead");
    const unsigned before = KeptRecognizer::Shared().starts();
    {
        Settings().useHighQuality = 1;
        Window w;
        ASSERT_TRUE(w.Click(L"Pic-OCR"));
        EXPECT_EQ(KeptRecognizer::Shared().starts(), before);
    }
    Settings().useHighQuality = 0;
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    EXPECT_EQ(KeptRecognizer::Shared().starts(), before + 1);
    EXPECT_EQ(RecognizersRunning(), 1);
    w.frame().AddImage(WritePng(L"ahead.png", 60, 64));
    w.frame().RefreshIntakePage();
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_NE(w.Text(L"ocrText").find(L"read ahead"), std::wstring::npos) << w.Text(L"ocrText");
    EXPECT_EQ(KeptRecognizer::Shared().starts(), before + 1);
}

TEST_F(LocalRunTest, ClosingDuringALocalRecognitionEndsTheRecognizerAtOnce) {
    // A recognizer that never finishes and shows no work: the bridge alone
    // would wait for it for 15 s.
    UseFakeRecognizer(L"sleep");
    Settings().useHighQuality = 0;
    DWORD start = 0;
    {
        Window w;
        ASSERT_TRUE(w.Click(L"Pic-OCR"));
        w.frame().AddImage(WritePng(L"slow.png", 40, 20));
        w.frame().RefreshIntakePage();
        ASSERT_TRUE(w.Click(L"buttonOCR"));
        ASSERT_TRUE(Pump(10000, [] { return RecognizersRunning() > 0; })) << "the recognizer never started";
        start = GetTickCount();
    }  // the window goes, and with it its runner
    // Closing the window costs a second or two under Wine; the bridge alone
    // would have waited 15 s for the silent recognizer.
    EXPECT_LT(GetTickCount() - start, 8000u) << "the exit waited for the recognizer";
    EXPECT_EQ(RecognizersRunning(), 0);
    EXPECT_EQ(service_double::Requests().size(), 0u) << "the picture went to the service after the exit";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RunTest, ClosingWhileTheWorkerShowsAMessageEndsTheRun) {
    // The service refuses the picture; its message is a real dialog on the
    // worker thread, owned by the main window.
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic", "json": {"error_code": 17, "error_msg": "limit"}}])");
    SetMessageSink(nullptr);
    Settings().useHighQuality = 1;
    DWORD start = 0;
    {
        Window w;
        ASSERT_TRUE(w.Click(L"Pic-OCR"));
        w.frame().AddImage(WritePicture(L"limit.png", "text"));
        w.frame().RefreshIntakePage();
        ASSERT_TRUE(w.Click(L"buttonOCR"));
        auto dialogShown = [] {
            HWND d = FindWindowW(L"KovaOCRDialogClass", nullptr);
            if (!d) d = FindWindowW(L"KovaOCRPlainDialogClass", nullptr);
            return d && IsWindowVisible(d);
        };
        ASSERT_TRUE(Pump(20000, dialogShown)) << "no message was shown";
        start = GetTickCount();
    }  // the window goes while the message is open
    EXPECT_LT(GetTickCount() - start, 5000u) << "the message kept the program alive";
    Pump(200);
    EXPECT_EQ(FindWindowW(L"KovaOCRDialogClass", nullptr), nullptr);
    EXPECT_EQ(FindWindowW(L"KovaOCRPlainDialogClass", nullptr), nullptr);
}

TEST_F(RunTest, BatchFilesComeInTheChosenFormatWithParagraphsJoined) {
    Settings().outputFormat = 3;  // JSON
    Settings().joinParagraphs = 1;
    Window w;
    RunPictures(w, {WritePicture(L"j1.png", "[10,10,400,20]Joined across\n[10,34,120,20]two lines."),
                    WritePicture(L"j2.png", "plain")});
    ASSERT_EQ(w.Page(), BatchPage);
    std::wstring folder = out + L"\\识别结果";
    EXPECT_EQ(FolderEntries(folder).size(), 2u);
    std::string json = ReadFileBytes(folder + L"\\j1.png.json");
    EXPECT_NE(json.find("\"text\":\"Joined across two lines.\\r\\n\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"text\":\"two lines.\",\"box\":{\"left\":10,\"top\":34,\"width\":120,\"height\":20}"),
              std::string::npos)
        << json;
    EXPECT_FALSE(FileExists(folder + L"\\j1.png.txt"));

    // Proof-reading a row opens its text; the edit is written as JSON, the
    // untouched line of the paragraph keeping its box.
    std::vector<std::wstring> seen;
    Plugins().proofread = [&](HWND, const std::wstring&, const std::wstring& text) {
        seen.push_back(text);
        return std::wstring(L"Joined across two limes.\r\n");
    };
    auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
    ASSERT_TRUE(w.frame().PaintManager().FindSubControlByName(list->GetItemAt(0), L"btnDiff")->Activate());
    EXPECT_EQ(seen, std::vector<std::wstring>{L"Joined across two lines.\r\n"});
    json = ReadFileBytes(folder + L"\\j1.png.json");
    EXPECT_NE(json.find("\"text\":\"Joined across two limes.\\r\\n\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"text\":\"Joined across\",\"box\":{\"left\":10,\"top\":10,\"width\":400,\"height\":20}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"text\":\"two limes.\",\"box\":null,\"confidence\":null}"), std::string::npos) << json;
    EXPECT_FALSE(FileExists(folder + L"\\j1.png.txt"));
    EXPECT_TRUE(Messages().empty());
}

// ---- A batch that stops early, edits of every format, and a capture from the batch list ----

namespace {

std::wstring ClipboardText() {
    if (!OpenClipboard(nullptr)) return L"<clipboard busy>";
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    std::wstring copied = text ? text : L"<no text>";
    if (text) GlobalUnlock(data);
    CloseClipboard();
    return copied;
}

// The picture each row of the batch list names.
std::vector<std::wstring> ListedRows(Window& w) {
    auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
    std::vector<std::wstring> names;
    for (int i = 0; i < list->GetCount(); ++i)
        names.push_back(w.frame().PaintManager().FindSubControlByName(list->GetItemAt(i), L"fileName")->GetText());
    return names;
}

// The output folder stops taking files (a full disk, say) from the given
// result of the run on: just before the window handles it, a file takes the
// folder's place. Restore() puts the folder back.
class FolderFillsUp {
public:
    FolderFillsUp(const std::wstring& folder, int fromResult) : folder_(folder), left_(fromResult) {
        active_ = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, Watch, nullptr, GetCurrentThreadId());
    }
    ~FolderFillsUp() {
        UnhookWindowsHookEx(hook_);
        active_ = nullptr;
    }
    bool filled() const { return filled_; }
    void Restore() {
        DeleteFileW(folder_.c_str());
        MoveFileW((folder_ + L" away").c_str(), folder_.c_str());
    }

private:
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
        auto* m = reinterpret_cast<CWPSTRUCT*>(lParam);
        if (code >= 0 && active_ && m->message == WM_OCR_RESULT && --active_->left_ == 0) active_->Fill();
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    void Fill() {
        filled_ = MoveFileW(folder_.c_str(), (folder_ + L" away").c_str()) &&
                  testing_support::WriteFileBytes(folder_, "not a folder");
    }
    static inline FolderFillsUp* active_ = nullptr;
    std::wstring folder_;
    int left_;
    bool filled_ = false;
    HHOOK hook_ = nullptr;
};

}  // namespace

TEST_F(RunTest, BatchStoppedAfterUnwritableFilesStillShowsTheirTexts) {
    // The first text reaches its file, the next two find the disk full, the
    // fourth picture ends the run.
    const std::wstring folder = out + L"\\识别结果";
    const std::vector<std::wstring> done = {WritePicture(L"one.png", "one"), WritePicture(L"two.png", "two"),
                                            WritePicture(L"three.png", "three")};
    std::vector<std::wstring> pictures = done;
    pictures.push_back(WritePicture(L"bad.png", kNotAPicture));
    pictures.push_back(WritePicture(L"never.png", "never"));
    Window w;
    {
        FolderFillsUp disk(folder, 2);
        RunPictures(w, pictures);
        ASSERT_TRUE(disk.filled());
        disk.Restore();
    }
    // The finished pictures are listed; each row opens its text, from the
    // file or, where none could be written, from memory.
    EXPECT_EQ(w.Page(), BatchPage);
    EXPECT_EQ(w.frame().jobPaths, done);
    ASSERT_EQ(ListedRows(w), done);
    ProofreadRecorder proofread;
    proofread.Install();
    for (int row : {0, 1, 2}) ASSERT_TRUE(DiffButton(w, row)->Activate());
    EXPECT_EQ(proofread.texts, (std::vector<std::wstring>{L"one\r\n", L"two\r\n", L"three\r\n"}));
    EXPECT_EQ(proofread.pictures, done);

    // The user is told what was not written and where the written files are.
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Messages()[0].key, L"AIPError216201");
    EXPECT_EQ(Messages()[1].key, L"SaveTextFailed");
    for (const wchar_t* file : {L"\\two.png.txt", L"\\three.png.txt"})
        EXPECT_NE(Messages()[1].text.find(folder + file), std::wstring::npos) << Messages()[1].text;
    EXPECT_EQ(Messages()[1].text.find(L"one.png.txt"), std::wstring::npos) << Messages()[1].text;
    EXPECT_EQ(Messages()[2].key, L"BatchStopped");
    EXPECT_EQ(Messages()[2].text, L"已保存在：" + folder + L"；停在“bad.png”。");

    // "Copy all" takes every text, the written and the unwritten.
    Settings().remindWhenCopy = 0;
    ASSERT_TRUE(w.Click(L"CopyAllText"));
    EXPECT_EQ(ClipboardText(), L"one\r\n\r\ntwo\r\n\r\nthree\r\n\r\n");

    ASSERT_TRUE(w.Click(L"BackResultOK"));
    EXPECT_TRUE(ListedRows(w).empty());
    EXPECT_TRUE(w.frame().unsavedTexts.empty());
}

TEST_F(RunTest, ProofreadEditsAreWrittenBackInTheRowsOwnFormat) {
    // Two pictures; the service reads two lines with their boxes in each.
    const char* answer = R"([{"path": "/rest/2.0/ocr/v1/general_basic", "times": 2, "json": {"log_id": 1,
        "words_result_num": 2, "words_result": [
          {"words": "原文第一行", "location": {"left": 4, "top": 2, "width": 30, "height": 8}},
          {"words": "second", "location": {"left": 4, "top": 12, "width": 20, "height": 8}}]}}])";
    const std::wstring edited = L"改过的第一行\r\nsecond\r\n";
    struct Case {
        int setting;
        const wchar_t* extension;
        std::string whole;                         // the file after the edit, when given
        std::vector<std::string> present, absent;  // parts of it
    } cases[] = {
        {1, L".txt", "改过的第一行\r\nsecond\r\n", {}, {}},
        {2, L".md", "改过的第一行\n\nsecond\n", {}, {}},
        // The corrected line keeps its box, without the recognizer's confidence.
        {3, L".json", "",
         {R"("text":"改过的第一行\r\nsecond\r\n")",
          R"({"text":"改过的第一行","box":{"left":4,"top":2,"width":30,"height":8},"confidence":null})"},
         {"原文"}},
        // The page keeps its picture; its text layer maps 改 (U+6539), no longer 原 (U+539F).
        {4, L".pdf", "", {"%PDF-", "/DCTDecode", "> <6539>"}, {"> <539F>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ResetWorld();
        service_double::Script(answer);
        Settings().outputFormat = c.setting;
        Window w;
        RunPictures(w, {WritePng(L"e1.png", 60, 30), WritePng(L"e2.png", 60, 30)});
        ASSERT_EQ(w.Page(), BatchPage);
        const std::wstring folder = out + L"\\识别结果";
        const std::wstring file = folder + L"\\e1.png" + c.extension;
        const std::wstring other = folder + L"\\e2.png" + c.extension;
        const std::string otherBefore = ReadFileBytes(other);
        ASSERT_FALSE(otherBefore.empty());

        ProofreadRecorder proofread;
        proofread.Install();
        proofread.answer = edited;
        ASSERT_TRUE(DiffButton(w, 0)->Activate());
        EXPECT_TRUE(Messages().empty()) << Messages()[0].key;
        const std::string after = ReadFileBytes(file);
        if (!c.whole.empty()) {
            EXPECT_EQ(after, c.whole);
        }
        for (const std::string& part : c.present) EXPECT_NE(after.find(part), std::string::npos) << part << "\n" << after;
        for (const std::string& part : c.absent) EXPECT_EQ(after.find(part), std::string::npos) << part << "\n" << after;
        EXPECT_EQ(FolderEntries(folder).size(), 2u) << "a temporary file was left behind";
        EXPECT_EQ(ReadFileBytes(other), otherBefore) << "another row's file changed";

        // The row opens the edit next time.
        proofread.answer.clear();
        ASSERT_TRUE(DiffButton(w, 0)->Activate());
        EXPECT_EQ(proofread.texts, (std::vector<std::wstring>{L"原文第一行\r\nsecond\r\n", edited}));
    }
}

TEST_F(RunTest, PdfEditWithoutItsPictureLeavesTheFileAndKeepsTheEdit) {
    service_double::Script(R"([{"path": "/rest/2.0/ocr/v1/general_basic", "times": 2, "json": {"log_id": 1,
        "words_result_num": 1, "words_result": [{"words": "原文"}]}}])");
    Settings().outputFormat = 4;
    Window w;
    const std::wstring picture = WritePng(L"gone.png", 60, 30);
    RunPictures(w, {picture, WritePng(L"kept.png", 60, 30)});
    ASSERT_EQ(w.Page(), BatchPage);
    const std::wstring file = out + L"\\识别结果\\gone.png.pdf";
    const std::string before = ReadFileBytes(file);
    ASSERT_NE(before.find("/DCTDecode"), std::string::npos);

    // The picture went meanwhile: a page without it would lose it.
    ASSERT_TRUE(DeleteFileW(picture.c_str()));
    ProofreadRecorder proofread;
    proofread.Install();
    proofread.answer = L"改过";
    ASSERT_TRUE(DiffButton(w, 0)->Activate());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"EditNeedsPicture");
    EXPECT_NE(Messages()[0].text.find(file), std::wstring::npos) << Messages()[0].text;
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_EQ(FolderEntries(out + L"\\识别结果").size(), 2u);

    proofread.answer.clear();
    ASSERT_TRUE(DiffButton(w, 0)->Activate());
    EXPECT_EQ(proofread.texts.back(), L"改过");
}

TEST_F(RunTest, CaptureFromTheBatchListStartsAFreshList) {
    Settings().copyOnCapture = 0;
    Window w;
    RunPictures(w, {WritePicture(L"old1.png", "old one"), WritePicture(L"old2.png", "old two")});
    ASSERT_EQ(ListedRows(w).size(), 2u);

    // The hotkey on the batch list; the capture is recognised at once.
    int captures = 0;
    Plugins().capture.start = [&](HWND) { ++captures; };
    SendMessageW(w.hwnd(), WM_HOTKEY, kCaptureHotKeyId, 0);
    ASSERT_EQ(captures, 1);
    const std::wstring capture = WritePicture(L"capture.png", "captured");
    Plugins().capture.savedPath = [capture] { return capture; };
    SendMessageW(w.hwnd(), WM_SCREENCUT_SAVED, 0, 0);
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"captured\r\n");
    EXPECT_TRUE(ListedRows(w).empty());
    EXPECT_TRUE(w.frame().fileTextMap.empty());

    // The next batch lists its own pictures only, each row opening its own text.
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    const std::vector<std::wstring> fresh = {WritePicture(L"new1.png", "new one"), WritePicture(L"new2.png", "new two")};
    RunPictures(w, fresh);
    ASSERT_EQ(ListedRows(w), fresh);
    ProofreadRecorder proofread;
    proofread.Install();
    for (int row : {0, 1}) ASSERT_TRUE(DiffButton(w, row)->Activate());
    EXPECT_EQ(proofread.pictures, fresh);
    EXPECT_EQ(proofread.texts, (std::vector<std::wstring>{L"new one\r\n", L"new two\r\n"}));
}

TEST_F(LocalRunTest, ScannedPdfPagesRunAsRowsWithTheirPages) {
    // The stand-in answers with each page picture's size.
    UseFakeRecognizer(L"size");
    Settings().useHighQuality = 0;
    const std::wstring fixtures = ProgramFolder() + L"\\pdf-fixtures\\";
    std::vector<std::wstring> pdfs;
    for (const wchar_t* name : {L"three_pages.pdf", L"g4_page.pdf"}) {
        pdfs.push_back(Profile().path(name));
        ASSERT_TRUE(CopyFileW((fixtures + name).c_str(), pdfs.back().c_str(), FALSE));
    }
    const wchar_t* labels[] = {L"three_pages.pdf 第 1 页（共 3 页）", L"three_pages.pdf 第 2 页（共 3 页）",
                               L"three_pages.pdf 第 3 页（共 3 页）", L"g4_page.pdf 第 1 页（共 1 页）"};
    const wchar_t* files[] = {L"three_pages_p1", L"three_pages_p2", L"three_pages_p3", L"g4_page_p1"};
    struct Case {
        int format;
        const wchar_t* extension;
    } cases[] = {{3, L".json"}, {4, L".pdf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Settings().outputFormat = c.format;
        Window w;
        ASSERT_TRUE(w.Click(L"Pic-OCR"));
        EXPECT_EQ(Drop(w.hwnd(), pdfs), 0);
        ASSERT_TRUE(w.Click(L"buttonOCR"));
        ASSERT_TRUE(w.WaitIdle());
        ASSERT_EQ(w.Page(), BatchPage);
        auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
        ASSERT_EQ(list->GetCount(), 4);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(w.frame().PaintManager().FindSubControlByName(list->GetItemAt(row), L"fileName")->GetText(),
                      labels[row]);
        std::vector<std::string> written;
        for (const wchar_t* file : files)
            written.push_back(ReadFileBytes(w.frame().outputFolder + L"\\" + file + c.extension));
        if (c.format == 3) {
            // Each page's number and size in points (img2pdf's 96 dpi; tiff2pdf's 300).
            EXPECT_NE(written[1].find("\"page\":2,\"pageSize\":{\"width\":480,\"height\":225}"), std::string::npos)
                << written[1];
            EXPECT_NE(written[1].find("640x300"), std::string::npos) << written[1];
            EXPECT_NE(written[3].find("\"page\":1,\"pageSize\":{\"width\":297.6,\"height\":216}"), std::string::npos)
                << written[3];
        } else {
            // The fax page keeps its coding; the JPEG page is the JPEG as it was.
            EXPECT_NE(written[3].find("/CCITTFaxDecode"), std::string::npos);
            EXPECT_NE(written[0].find("/DCTDecode"), std::string::npos);
            EXPECT_NE(written[0].find(ReadFileBytes(fixtures + L"page.jpg")), std::string::npos);
        }
        EXPECT_TRUE(Messages().empty()) << Messages()[0].key;
    }
}
