// Bringing pictures in: drops on each page and mode, the open and folder
// dialogs, the intake page texts, shrinking oversized pictures and the batch
// list's size column.
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "navigation.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

// Drives the main window through its ways of taking in pictures and checks the resulting list in
// jobPaths, the page shown and the messages. SetUp resets the shared state, then a test creates
// its own Window, clicks to a page and drops files or opens a dialog. Drop returns how often the
// window moved: 0 means no shake, more than 4 means that it shook to refuse. System dialogs block
// the caller, so timer callbacks answer them from inside their modal loop.
class IntakeTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }
    // Builds a path inside the test profile and does not create the file, so it also serves for
    // names that are meant to be missing.
    std::wstring P(const wchar_t* name) { return Profile().path(name); }
};

}  // namespace

TEST_F(IntakeTest, DropOnTheHomePageStartsTheRecognition) {
    // The home page says: drop pictures into the window and the
    // recognition starts at once.
    WritePicture(L"up.PNG", "向上");
    // The second argument is the text that recognition later returns for the file. The mixed upper
    // and lower case of the endings checks that the filter ignores case.
    WritePicture(L"mixed.Jpeg", "mixed");
    WritePicture(L"skip.gif", "c");
    WritePicture(L"notes.txt", "c");
    Window w;
    EXPECT_EQ(Drop(w.hwnd(), {P(L"up.PNG"), P(L"skip.gif"), P(L"mixed.Jpeg"), P(L"notes.txt")}), 0);
    // Recognition goes on after Drop has returned, so the page, list and output files can be
    // checked once the window is idle.
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.frame().mode, PicOcr);
    // The two pictures keep their order from the drop, with the refused files between them left
    // out.
    EXPECT_EQ(w.frame().jobPaths, (std::vector<std::wstring>{P(L"up.PNG"), P(L"mixed.Jpeg")}));
    EXPECT_EQ(w.Page(), BatchPage);
    // The result keeps the picture's full name, ending included, and adds .txt to it.
    EXPECT_EQ(testing_support::FileExists(Profile().path(L"out\\识别结果\\up.PNG.txt")), true);
    // The files that are no pictures are named, and nothing else is said.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"DropNotPictures");
    EXPECT_EQ(Messages()[0].text, L"以下文件不是能识别的图片（只支持PNG、JPG、JPEG、BMP格式），没有添加：\nskip.gif\nnotes.txt");

    // One picture ends on its text.
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    ASSERT_TRUE(w.Click(L"Back"));
    ASSERT_EQ(w.Page(), HomePage);
    // The list of messages would otherwise still hold the one from the first drop.
    Messages().clear();
    EXPECT_EQ(Drop(w.hwnd(), {P(L"up.PNG")}), 0);
    ASSERT_TRUE(w.WaitIdle());
    // Two pictures ended on the batch page; a single one goes straight to its text.
    EXPECT_EQ(w.Page(), ResultPage);
    EXPECT_EQ(w.Text(L"ocrText"), L"向上\r\n");
    EXPECT_TRUE(Messages().empty());

    // Left on the home page by the identity-card mode, a drop still reads pictures.
    ASSERT_TRUE(w.Click(L"BackResultOK"));
    ASSERT_TRUE(w.Click(L"Back"));
    // Enters the identity-card mode and goes back twice, which returns to the home page with that
    // mode as the last one used.
    ASSERT_TRUE(w.Click(L"Licensen-OCR"));
    ASSERT_TRUE(w.Click(L"IdCardOCR"));
    ASSERT_TRUE(w.Click(L"Back"));
    ASSERT_TRUE(w.Click(L"Back"));
    ASSERT_EQ(w.Page(), HomePage);
    EXPECT_EQ(Drop(w.hwnd(), {P(L"mixed.Jpeg")}), 0);
    ASSERT_TRUE(w.WaitIdle());
    // The drop has to switch the mode back itself, or the picture would be refused as it is on the
    // identity-card page.
    EXPECT_EQ(w.frame().mode, PicOcr);
    EXPECT_EQ(w.Text(L"ocrText"), L"mixed\r\n");
}

// On this page a drop just fills the list, and the run waits for the button. Both kinds of
// leftovers are covered: a text file beside a picture and a text file alone.
TEST_F(IntakeTest, DropOnTheIntakePageListsThePicturesAndNamesTheRest) {
    WritePicture(L"up.PNG", "a");
    WritePicture(L"skip.gif", "c");
    WritePicture(L"readme.txt", "c");
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    EXPECT_EQ(Drop(w.hwnd(), {P(L"up.PNG"), P(L"readme.txt")}), 0);
    EXPECT_EQ(w.Page(), IntakePage);
    // The difference from the home page: nothing has started yet.
    EXPECT_FALSE(w.frame().IsBusy());
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{P(L"up.PNG")});
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加图片：up.PNG");
    EXPECT_FALSE(w.Visible(L"LayoutAddPic1"));
    // With a picture listed, the start button takes the place of the two add buttons.
    EXPECT_TRUE(w.Visible(L"buttonOCR"));
    EXPECT_FALSE(w.Visible(L"buttonAddPic"));
    EXPECT_FALSE(w.Visible(L"buttonAddFolder"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"DropNotPictures");
    EXPECT_NE(Messages()[0].text.find(L"readme.txt"), std::wstring::npos) << Messages()[0].text;

    // A drop replaces the list; a text file alone is named, empties the
    // list and shakes the window.
    Messages().clear();
    // With no picture in the drop, the earlier list is still replaced, here by an empty one, and
    // the shake and the message come together.
    EXPECT_GT(Drop(w.hwnd(), {P(L"readme.txt")}), 4);
    EXPECT_TRUE(w.frame().jobPaths.empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"DropNotPictures");
    EXPECT_NE(Messages()[0].text.find(L"readme.txt"), std::wstring::npos) << Messages()[0].text;
}

TEST_F(IntakeTest, DropsWhereTheyDoNotBelongChangeNothing) {
    std::wstring front = WritePicture(L"front.png", "a");
    WritePicture(L"new.png", "b");
    struct Row {
        // The clicks lead from the home page to the page under test. On the card page a drop is
        // ignored quietly; on the identity-card page it is refused with a shake.
        const char* name;
        std::vector<const wchar_t*> clicks;
        bool shakes;
    } rows[] = {
        {"card page", {L"Licensen-OCR"}, false},
        {"identity card", {L"Licensen-OCR", L"IdCardOCR"}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Created inside the loop, so each row starts from a fresh window on its first page.
        Window w;
        for (const wchar_t* c : r.clicks) ASSERT_TRUE(w.Click(c));
        int page = w.Page();
        // Filled in beforehand, so that a drop which wrongly touched the card slots would show up
        // as a changed path.
        w.frame().idCardFront = front;
        int moves = Drop(w.hwnd(), {P(L"new.png")});
        EXPECT_EQ(moves > 4, r.shakes);
        EXPECT_EQ(w.Page(), page);
        EXPECT_TRUE(w.frame().jobPaths.empty());
        EXPECT_EQ(w.frame().idCardFront, front);  // the card slots stay
    }
    // Result pages ignore drops and keep the last run's list.
    Window w;
    // The file need not exist: the result page must leave the list alone, and just the name is
    // compared.
    w.frame().jobPaths = {L"kept.png"};
    w.frame().ShowPage(ResultPage);
    EXPECT_EQ(Drop(w.hwnd(), {P(L"new.png")}), 0);
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{L"kept.png"});
}

// Fakes a run by filling the list and the map of results by hand. A refused drop must change
// neither, since the results belong to positions in the list.
TEST_F(IntakeTest, DropDuringARunLeavesTheRunAlone) {
    WritePicture(L"new.png", "b");
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    w.frame().jobPaths = {L"running1.png", L"running2.png"};
    w.frame().fileTextMap[0] = L"r1.txt";
    // Puts the window into its running state without recognising anything, so the test decides how
    // long the run lasts.
    w.frame().StartAnimation();
    EXPECT_GT(Drop(w.hwnd(), {P(L"new.png")}), 4);  // refused with a shake
    EXPECT_EQ(w.frame().jobPaths, (std::vector<std::wstring>{L"running1.png", L"running2.png"}));
    EXPECT_EQ(w.frame().fileTextMap.size(), 1u);
    // Ends the faked run before the window is destroyed.
    w.frame().StopAnimation();
}

// AddImage changes just the list; the page follows when RefreshIntakePage is called, so the two go
// together here.
TEST_F(IntakeTest, IntakePageFollowsTheList) {
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    w.frame().AddImage(P(L"只有一张.png"));
    w.frame().RefreshIntakePage();
    // A single picture is shown by name, several by their number.
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加图片：只有一张.png");
    EXPECT_EQ(w.Control(L"addFileIcon")->GetBkImage(), L"../default/images/fileicon1.png");
    // The same name four times gives four entries, so duplicates are kept. With the first picture
    // that makes 5.
    for (int i = 0; i < 4; ++i) w.frame().AddImage(L"more.png");
    w.frame().RefreshIntakePage();
    // Five pictures still show icon 4: the icon's number does not follow the count all the way.
    EXPECT_EQ(w.Control(L"addFileIcon")->GetBkImage(), L"../default/images/fileicon4.png");
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加 5 张图片");
    w.SaveShot(L"page1-pictures");

    // Empties the list and refreshes the page in one step, which brings the add buttons back.
    ASSERT_TRUE(w.Click(L"cancleFiles"));
    EXPECT_TRUE(w.frame().jobPaths.empty());
    EXPECT_TRUE(w.Visible(L"LayoutAddPic1"));
    EXPECT_FALSE(w.Visible(L"LayoutAddPic2"));
    EXPECT_TRUE(w.Visible(L"buttonAddPic"));
    EXPECT_TRUE(w.Visible(L"buttonAddFolder"));
}

// Adds the same wide picture with shrinking off and on, and then two pictures that must stay as
// they are: one exactly at the limit and one that cannot be loaded.
TEST_F(IntakeTest, OversizedPicturesAreListedAsTheirShrunkCopy) {
    std::wstring wide = WritePng(L"wide.png", 3000, 1000);
    std::wstring square = WritePng(L"square.png", 2048, 2048);
    Window w;
    Settings().maxImageSize = 2048;

    // At 0 the wide picture is listed under its own path although 3000 is above the limit of 2048.
    Settings().compressedSizeLimit = 0;
    w.frame().AddImage(wide);
    EXPECT_EQ(w.frame().jobPaths.back(), wide);

    Settings().compressedSizeLimit = 1;
    w.frame().AddImage(wide);
    w.frame().AddImage(square);
    w.frame().AddImage(L"missing.png");  // cannot be loaded: listed as it is
    // The wide original from the first part, its shrunk copy, the square one and the missing one.
    ASSERT_EQ(w.frame().jobPaths.size(), 4u);
    std::wstring shrunk = w.frame().jobPaths[1];
    EXPECT_NE(shrunk, wide);
    EXPECT_NE(shrunk.find(L"kovaOCR\\compress\\"), std::wstring::npos);
    // The last 9 characters are the backslash and "wide.png": the copy keeps its name and just
    // moves to another folder.
    EXPECT_EQ(shrunk.substr(shrunk.size() - 9), L"\\wide.png");
    EXPECT_TRUE(testing_support::FileExists(shrunk));
    // 2048 by 2048 is not above the limit, so no copy is made.
    EXPECT_EQ(w.frame().jobPaths[2], square);
    EXPECT_EQ(w.frame().jobPaths[3], L"missing.png");
}

// The unit is chosen from the byte count before rounding. 1048575 bytes are one short of a
// megabyte, so they are shown in K, where 1023.999 rounds to 1024.00; one byte more gives 1.00 M.
// An empty file and a missing one both leave the column blank.
TEST_F(IntakeTest, ListRowsShowFileSizes) {
    struct Row {
        const wchar_t* name;
        size_t bytes;
        const wchar_t* text;
    } rows[] = {
        {L"s0.png", 0, L""},
        {L"s1.png", 1023, L"1023 字节"},
        {L"s2.png", 1048575, L"1024.00 K"},
        {L"s3.png", 1048576, L"1.00 M"},
        {L"absent.png", 0, L""},
    };
    Window w;
    w.frame().ShowPage(BatchPage);
    for (const Row& r : rows) {
        // wcscmp returns 0 for equal names, so every file is written except the one that has to be
        // absent.
        if (wcscmp(r.name, L"absent.png")) WritePicture(r.name, std::string(r.bytes, 'x'));
        w.frame().AddListRow(P(r.name));
    }
    auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
    ASSERT_EQ(list->GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        // The control name repeats in each row, so the search starts at the row and not at the
        // window.
        EXPECT_EQ(w.frame().PaintManager().FindSubControlByName(list->GetItemAt(i), L"fileSize")->GetText(), rows[i].text)
            << i;
    }
}

// The width is the larger of the two, 400, and the height is the sum, 200 + 100 = 300. A side that
// cannot be loaded is left out, and with neither there is no picture at all.
TEST_F(IntakeTest, CardPicturesCombineFrontAboveBack) {
    std::wstring front = WritePng(L"cf.png", 300, 200);
    std::wstring back = WritePng(L"cb.png", 400, 100);
    Window w;
    auto both = w.frame().CombineCardImages(front, back);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetWidth(), 400u);
    EXPECT_EQ(both->GetHeight(), 300u);
    auto frontOnly = w.frame().CombineCardImages(front, L"missing.png");
    ASSERT_TRUE(frontOnly);
    EXPECT_EQ(frontOnly->GetHeight(), 200u);
    EXPECT_FALSE(w.frame().CombineCardImages(L"missing.png", L"missing.png"));
}

namespace {

// Answers the system's open-file dialog by typing each text in turn into its
// file-name box and pressing OK: first the folder (the dialog goes there),
// then the names.
std::vector<std::wstring> typed;
// Runs on a timer while the dialog blocks the test. A tick enters one text and presses OK, so the
// dialog has until the next tick to change folder before the names follow.
void CALLBACK AnswerOpenDialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowW(L"#32770", nullptr);
    // Until the dialog is on screen, the tick does nothing and the text is kept for a later one.
    if (!dialog || !IsWindowVisible(dialog)) return;
    if (typed.empty()) {
        KillTimer(nullptr, id);
        return;
    }
    HWND edit = GetDlgItem(dialog, 0x47c);  // the file-name box
    if (!edit) edit = GetDlgItem(dialog, 0x480);
    SetWindowTextW(edit, typed.front().c_str());
    // The control found may be a combo box with the real edit field inside, so the text is set in
    // both.
    if (HWND inner = FindWindowExW(edit, nullptr, L"Edit", nullptr)) SetWindowTextW(inner, typed.front().c_str());
    typed.erase(typed.begin());
    // Posted and not sent, so this callback has returned before the dialog deals with OK and
    // perhaps closes.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST_F(IntakeTest, OpenDialogsListPicturesAndFillCardSlots) {
    std::wstring a = WritePicture(L"open a.png", "a");
    std::wstring b = WritePicture(L"open b.jpg", "b");
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    w.frame().jobPaths = {L"earlier.png"};
    // The folder goes first, so that the plain names after it can be found. Quoting each name is
    // how the system's dialog takes several files at once.
    typed = {Profile().folder(), L"\"open a.png\" \"open b.jpg\""};
    // Must be set before the dialog opens, because OpenPictures does not return until it is
    // closed.
    SetTimer(nullptr, 0, 300, AnswerOpenDialog);
    w.frame().OpenPictures();
    // New pictures follow those already listed.
    EXPECT_EQ(w.frame().jobPaths, (std::vector<std::wstring>{L"earlier.png", a, b}));
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加 3 张图片");

    ASSERT_TRUE(w.Click(L"Back"));
    ASSERT_TRUE(w.Click(L"Licensen-OCR"));
    ASSERT_TRUE(w.Click(L"IdCardOCR"));
    // A full path needs no folder step, so one tick is enough.
    typed = {Profile().path(L"open b.jpg")};
    SetTimer(nullptr, 0, 300, AnswerOpenDialog);
    ASSERT_TRUE(w.Click(L"addIdcardBack"));
    EXPECT_EQ(w.frame().idCardBack, b);
    EXPECT_TRUE(w.frame().idCardFront.empty());
    EXPECT_TRUE(w.frame().jobPaths.empty());  // the slots are collected when the run starts
    // The slot shows its tick mark and caption for the back, while the front stays empty.
    EXPECT_TRUE(w.Visible(L"IdcardBackOk"));
    EXPECT_EQ(w.Text(L"titleIdcardBack"), L"已添加");
}

// ---- Folders ----

TEST_F(IntakeTest, DroppedFolderAddsItsPicturesInNameOrderAndBelow) {
    const std::wstring folder = P(L"扫描 café");
    // The empty entry creates the folder itself and has to come first, because its subfolders
    // cannot be created without it.
    for (const wchar_t* sub : {L"", L"\\b", L"\\a"}) ASSERT_TRUE(CreateDirectoryW((folder + sub).c_str(), nullptr));
    const wchar_t* files[] = {L"10.png", L"2.png", L"1.JPG", L"notes.txt", L"b\\x.bmp", L"a\\y.png"};
    for (const wchar_t* f : files) WritePicture(std::wstring(L"扫描 café\\") + f, "text of " + std::to_string(wcslen(f)));
    WritePicture(L"loose.png", "loose");

    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    // A folder and a single file in the same drop: the list must hold the folder's pictures first
    // and then the loose one, in the order of the drop.
    EXPECT_EQ(Drop(w.hwnd(), {folder, P(L"loose.png")}), 0);
    EXPECT_EQ(w.Page(), IntakePage);
    EXPECT_EQ(w.frame().mode, PicOcr);
    // Each folder's pictures in natural name order, then its subfolders.
    const std::vector<std::wstring> expected{folder + L"\\1.JPG", folder + L"\\2.png", folder + L"\\10.png",
                                             folder + L"\\a\\y.png", folder + L"\\b\\x.bmp", P(L"loose.png")};
    EXPECT_EQ(w.frame().jobPaths, expected);
    // Five pictures from the folder and the loose one. The message below counts just the five, and
    // the text file inside the folder is not named.
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加 6 张图片");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"FolderPicturesAdded");
    EXPECT_EQ(Messages()[0].text, L"已从文件夹添加 5 张图片。");

    // The run lists them in that order.
    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    ASSERT_EQ(w.Page(), BatchPage);
    auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
    ASSERT_EQ(list->GetCount(), 6);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(w.frame().PaintManager().FindSubControlByName(list->GetItemAt(row), L"fileName")->GetText(),
                  expected[size_t(row)]);
}

// Checks the limit of 1000 pictures, a folder with none, and the two states in which a folder is
// refused.
TEST_F(IntakeTest, FolderDropsKeepTheLimitAndThePageRules) {
    const std::wstring many = P(L"many");
    ASSERT_TRUE(CreateDirectoryW(many.c_str(), nullptr));
    // Three more than the limit. The numbers carry no leading zeros, so the order of the names
    // matters for which ones are cut.
    for (int i = 1; i <= 1003; ++i) WritePicture(L"many\\p" + std::to_wstring(i) + L".png", "x");
    const std::wstring none = P(L"none");
    ASSERT_TRUE(CreateDirectoryW(none.c_str(), nullptr));
    WritePicture(L"none\\readme.txt", "x");

    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    EXPECT_EQ(Drop(w.hwnd(), {many}), 0);
    ASSERT_EQ(w.frame().jobPaths.size(), 1000u);
    EXPECT_EQ(w.frame().jobPaths.front(), many + L"\\p1.png");
    // In natural order the last one kept is p1000. Sorted character by character, p1000 would come
    // right after p100 and another name would end the list.
    EXPECT_EQ(w.frame().jobPaths.back(), many + L"\\p1000.png");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"FolderPicturesLeftOut");
    EXPECT_EQ(Messages()[0].text, L"已从文件夹添加 1000 张图片，另有 3 张超出每次最多 1000 张的上限，没有添加。");

    // A folder without pictures says so; the drop has emptied the list.
    Messages().clear();
    EXPECT_GT(Drop(w.hwnd(), {none}), 4);
    EXPECT_TRUE(w.frame().jobPaths.empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"FolderNoPictures");

    // During a run and in identity-card mode a folder is refused like a file.
    Messages().clear();
    // A known entry in the list shows that the refused folder neither replaces it nor adds to it.
    w.frame().jobPaths = {L"running.png"};
    w.frame().StartAnimation();
    EXPECT_GT(Drop(w.hwnd(), {many}), 4);
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{L"running.png"});
    w.frame().StopAnimation();
    ASSERT_TRUE(w.Click(L"Back"));
    ASSERT_TRUE(w.Click(L"Licensen-OCR"));
    ASSERT_TRUE(w.Click(L"IdCardOCR"));
    EXPECT_GT(Drop(w.hwnd(), {many}), 4);
    EXPECT_TRUE(w.frame().jobPaths.empty());
    // Both refusals are silent apart from the shake; no message about the folder's pictures
    // appears.
    EXPECT_TRUE(Messages().empty());
}

// ---- Opening a folder ----

namespace {

// Answers the system's folder dialog once it shows: notes what it shows,
// runs `before`, then types the folder into its name box and confirms, or
// cancels when no folder is given. A dialog still there 6 s after the
// answer is cancelled, so a test cannot hang on it.
struct FolderAnswer {
    // An empty path means that the dialog is to be cancelled.
    std::wstring folder;
    // Called while the dialog is still open, to let something happen between opening it and
    // choosing.
    std::function<void()> before;
    HWND owner = nullptr;
    std::wstring title, okLabel;
    // -1 until the dialog has been answered, then the number of timer ticks since. At 300 ms a
    // tick, 20 ticks are the 6 seconds.
    int ticksSinceAnswer = -1;
    bool stuck = false;
};
// A timer procedure receives no pointer of our own, so the callback and the helper share this one
// object; calls of the helper cannot overlap.
FolderAnswer answer;

// Works in three states: waiting for the dialog, answering it once, and then watching that it goes
// away. When the dialog has closed after an answer, the timer stops itself.
void CALLBACK AnswerFolderDialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowW(L"#32770", nullptr);
    if (!dialog || !IsWindowVisible(dialog)) {
        if (answer.ticksSinceAnswer >= 0) KillTimer(nullptr, id);
        return;
    }
    if (answer.ticksSinceAnswer >= 0) {
        // Tested for equality, so the cancel is posted once and not again on later ticks.
        if (++answer.ticksSinceAnswer == 20) {
            answer.stuck = true;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        return;
    }
    // Marked as answered before anything else happens, so a tick that arrives while the code below
    // is running does not answer a second time.
    answer.ticksSinceAnswer = 0;
    answer.owner = GetWindow(dialog, GW_OWNER);
    wchar_t text[260] = {};
    GetWindowTextW(dialog, text, 260);
    answer.title = text;
    GetDlgItemTextW(dialog, IDOK, text, 260);
    answer.okLabel = text;
    // Comes before the folder is confirmed, so what it changes is in place when the dialog returns
    // its choice.
    if (answer.before) answer.before();
    if (answer.folder.empty()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    HWND edit = GetDlgItem(dialog, 0x47c);  // the file-name box
    if (!edit) edit = GetDlgItem(dialog, 0x480);
    SetWindowTextW(edit, answer.folder.c_str());
    if (HWND inner = FindWindowExW(edit, nullptr, L"Edit", nullptr)) SetWindowTextW(inner, answer.folder.c_str());
    // Posted for the same reason as in AnswerOpenDialog: the callback must be finished before the
    // dialog closes.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// Clicks "buttonAddFolder" and answers the dialog it opens.
void OpenFolderThroughTheDialog(Window& w, const std::wstring& folder, std::function<void()> before = nullptr) {
    // Clears what an earlier dialog left behind; an old tick count would make the callback treat
    // the new dialog as already answered.
    answer = FolderAnswer{};
    answer.folder = folder;
    answer.before = std::move(before);
    // Set before the click, because the click does not return until the dialog is closed.
    UINT_PTR timer = SetTimer(nullptr, 0, 300, AnswerFolderDialog);
    EXPECT_TRUE(w.Click(L"buttonAddFolder"));
    // Needed for a dialog that did not appear, since the callback stops its timer just after an
    // answer.
    KillTimer(nullptr, timer);
    EXPECT_GE(answer.ticksSinceAnswer, 0) << "no folder dialog appeared";
    EXPECT_FALSE(answer.stuck) << "the folder dialog did not take the answer";
    // The dialog must belong to the main window, which keeps it in front of that window.
    EXPECT_EQ(answer.owner, w.hwnd());
}

}  // namespace

TEST_F(IntakeTest, OpenedFolderAddsItsPicturesInNameOrderAndBelow) {
    // Hangul lies outside the ANSI code page of the test system (936).
    const std::wstring folder = P(L"扫描 스캔");
    // The folder itself is created first through the empty entry, then its subfolder.
    for (const wchar_t* sub : {L"", L"\\sub"}) ASSERT_TRUE(CreateDirectoryW((folder + sub).c_str(), nullptr));
    for (const wchar_t* f : {L"10.png", L"2.png", L"1.JPG", L"notes.txt", L"sub\\x.bmp"})
        WritePicture(std::wstring(L"扫描 스캔\\") + f, "x");

    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    EXPECT_TRUE(w.Visible(L"buttonAddFolder"));
    OpenFolderThroughTheDialog(w, folder);
    // Read from the dialog while it was open; the helper has stored the title and button text for
    // checks like these.
    EXPECT_EQ(answer.title, L"选择要添加图片的文件夹");
    EXPECT_EQ(answer.okLabel, L"添加此文件夹");

    const std::vector<std::wstring> expected{folder + L"\\1.JPG", folder + L"\\2.png", folder + L"\\10.png",
                                             folder + L"\\sub\\x.bmp"};
    EXPECT_EQ(w.frame().jobPaths, expected);
    EXPECT_EQ(w.Page(), IntakePage);
    // The four pictures include the one in the subfolder; notes.txt is not counted.
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加 4 张图片");
    EXPECT_TRUE(w.Visible(L"buttonOCR"));
    EXPECT_FALSE(w.Visible(L"buttonAddFolder"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"FolderPicturesAdded");
    EXPECT_EQ(Messages()[0].text, L"已从文件夹添加 4 张图片。");

    ASSERT_TRUE(w.Click(L"buttonOCR"));
    ASSERT_TRUE(w.WaitIdle());
    ASSERT_EQ(w.Page(), BatchPage);
    auto* list = static_cast<toolkit::CListUI*>(w.frame().Find(L"listFiles")->GetInterface(L"List"));
    ASSERT_EQ(list->GetCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(w.frame().PaintManager().FindSubControlByName(list->GetItemAt(row), L"fileName")->GetText(),
                  expected[size_t(row)]);
}

// Cancelling says nothing, while a folder without pictures is reported. Both leave the page as it
// was, with the add buttons still there.
TEST_F(IntakeTest, FolderDialogThatBringsNoPictureAddsNothing) {
    const std::wstring none = P(L"no pictures");
    ASSERT_TRUE(CreateDirectoryW(none.c_str(), nullptr));
    WritePicture(L"no pictures\\readme.txt", "x");
    struct Row {
        const char* name;
        std::wstring folder;
        std::vector<std::wstring> keys;
    } rows[] = {
        {"cancelled", L"", {}},
        {"folder without pictures", none, {L"FolderNoPictures"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The messages outlast the window of a row, so the previous row's entries have to go
        // first.
        Messages().clear();
        Window w;
        ASSERT_TRUE(w.Click(L"Pic-OCR"));
        OpenFolderThroughTheDialog(w, r.folder);
        EXPECT_TRUE(w.frame().jobPaths.empty());
        EXPECT_EQ(w.Page(), IntakePage);
        EXPECT_TRUE(w.Visible(L"LayoutAddPic1"));
        EXPECT_TRUE(w.Visible(L"buttonAddFolder"));
        std::vector<std::wstring> keys;
        // Comparing the whole list of keys also catches an additional message, not just a missing
        // one.
        for (const Shown& m : Messages()) keys.push_back(m.key);
        EXPECT_EQ(keys, r.keys);
    }
}

TEST_F(IntakeTest, FolderChosenAfterARunBeganLeavesTheRunAlone) {
    const std::wstring folder = P(L"later");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    WritePicture(L"later\\a.png", "x");
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    // A capture's run starts from the hotkey while the dialog is open.
    OpenFolderThroughTheDialog(w, folder, [&] {
        // The list changes behind the open dialog. When the folder then arrives, the window is
        // running, so the choice must be dropped without a word.
        w.frame().jobPaths = {L"capture.png"};
        w.frame().StartAnimation();
    });
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{L"capture.png"});
    EXPECT_TRUE(Messages().empty());
    w.frame().StopAnimation();
}

// A scanned PDF comes in as its pages; a damaged PDF and a page that cannot
// be read are named, and the rest of the drop is still listed. The page
// pictures go when the list is replaced.
TEST_F(IntakeTest, ScannedPdfGivesAPictureForEachPage) {
    const std::wstring fixtures = testing_support::ProgramFolder() + L"\\pdf-fixtures\\";
    std::vector<std::wstring> dropped;
    for (const wchar_t* name : {L"three_pages.pdf", L"truncated_plain.pdf", L"jbig2_page.pdf"}) {
        const std::wstring copy = P(name);
        // Works on copies in the profile; FALSE lets a copy replace one that is already there.
        ASSERT_TRUE(CopyFileW((fixtures + name).c_str(), copy.c_str(), FALSE));
        dropped.push_back(copy);
    }
    dropped.push_back(WritePicture(L"up.png", "a"));
    Window w;
    ASSERT_TRUE(w.Click(L"Pic-OCR"));
    EXPECT_EQ(Drop(w.hwnd(), dropped), 0);
    EXPECT_EQ(w.Page(), IntakePage);
    // A copy of the list, because the second drop replaces it and these paths are still needed to
    // check that the files have gone.
    const std::vector<std::wstring> pages = w.frame().jobPaths;
    // Three pages from the intact PDF and the loose picture. The two other PDFs add no entry.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[3], P(L"up.png"));
    const wchar_t* names[] = {L"\\three_pages_p1.jpg", L"\\three_pages_p2.jpg", L"\\three_pages_p3.jpg"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(pages[i].find(names[i]), std::wstring::npos) << pages[i];
        // JPEG data begins with these two bytes, so the page files really hold a JPEG and do not
        // just carry the ending.
        EXPECT_EQ(testing_support::ReadFileBytes(pages[i]).substr(0, 2), "\xFF\xD8");
    }
    EXPECT_EQ(w.Text(L"addFileText"), L"已添加 4 张图片");
    std::vector<std::wstring> keys;
    for (const Shown& m : Messages()) keys.push_back(m.key);
    // The messages come in the order of the drop: first the damaged file, then the page whose
    // coding cannot be read.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"PdfDamaged", L"PdfPageUnreadableCoding"}));
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_NE(Messages()[0].text.find(L"truncated_plain.pdf"), std::wstring::npos);
    EXPECT_NE(Messages()[1].text.find(L"JBIG2"), std::wstring::npos);

    EXPECT_EQ(Drop(w.hwnd(), {P(L"up.png")}), 0);
    EXPECT_EQ(w.frame().jobPaths, std::vector<std::wstring>{P(L"up.png")});
    // The page pictures were made for the list, so replacing it must remove them from the disk as
    // well.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(testing_support::FileExists(pages[i]));
}
