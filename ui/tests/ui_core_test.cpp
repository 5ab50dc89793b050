// The main window's pure rules: modes, navigation, run bookkeeping, intake
// texts, the free-name rule and the settings values.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "intake_rules.h"
#include "navigation.h"
#include "output_folder.h"
#include "recognition_mode.h"
#include "run_plan.h"
#include "settings_values.h"
#include "text_format.h"

TEST(RecognitionModes, ButtonsLooksAndRequestTypes) {
    struct Row {
        const wchar_t* button;
        int mode;
        const wchar_t* titleKey;
        const wchar_t* icon;
        OcrRequestType request;
    } rows[] = {
        {L"Pic-OCR", PicOcr, L"LicenseTitlePic", L"pic_icon.png", GeneralText},
        {L"IdCardOCR", IdCardOcr, L"", L"", IdCardPair},
        {L"BankCardOCR", BankCardOcr, L"LicenseTitleBankcard", L"bankcard_icon.png", BankCard},
        {L"DrivingOCR", DrivingOcr, L"LicenseTitleDriving", L"driving_icon.png", DrivingLicense},
        {L"VehicleOCR", VehicleOcr, L"LicenseTitleVehicle", L"vehicle_icon.png", VehicleLicense},
        {L"ReceiptOCR", ReceiptOcr, L"LicenseTitleReceipt", L"receipt_icon.png", VatInvoice},
        {L"BusinessOCR", BusinessOcr, L"LicenseTitleBusiness", L"business_icon.png", BusinessLicense},
        {L"PassportOCR", PassportOcr, L"LicenseTitlePassport", L"passport_icon.png", Passport},
        {L"BanklicenseOCR", BanklicenseOcr, L"LicenseTitleBankLicense", L"banklicense_icon.png", AccountPermit},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(IntakeModeForButton(r.button), r.mode);
        EXPECT_EQ(IntakeLookFor(r.mode).titleKey, r.titleKey);
        EXPECT_EQ(IntakeLookFor(r.mode).icon, r.icon);
        EXPECT_EQ(RequestTypeForMode(r.mode), r.request);
    }
    // Modes that are not chosen on the intake page send general text and have no look.
    for (int mode : {0, 2, 3, 10, 13, -1}) {
        EXPECT_EQ(RequestTypeForMode(mode), GeneralText) << mode;
        EXPECT_TRUE(IntakeLookFor(mode).titleKey.empty()) << mode;
    }
    for (const wchar_t* other : {L"Screenshot-OCR", L"Licensen-OCR", L"ScannerPage", L"Back", L""})
        EXPECT_EQ(IntakeModeForButton(other), NoMode);
}

TEST(Navigation, BackFromEachPageAndMode) {
    struct Row {
        int page, mode, to;
        bool empties;
    } rows[] = {
        {IntakePage, PicOcr, HomePage, true},          // picture mode goes home
        {IntakePage, BankCardOcr, CardPage, true},     // card modes go to the card page
        {IntakePage, IdCardOcr, CardPage, true},
        {IntakePage, BanklicenseOcr, CardPage, true},
        {IntakePage, ScannerOcr, HomePage, true},      // 10 is no card mode
        {IntakePage, ScreenshotOcr, HomePage, true},
        {CardPage, CardPageOcr, HomePage, false},
        {CardPage, PassportOcr, HomePage, false},      // the card page always returns home
        {AppPage, NoMode, HomePage, false},
        {AppPage, DrivingOcr, CardPage, false},
        {ResultPage, PicOcr, IntakePage, false},
        {BatchPage, ReceiptOcr, IntakePage, false},
        {HomePage, PicOcr, kStayOnPage, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "page " << r.page << " mode " << r.mode);
        BackStep step = BackFrom(r.page, r.mode);
        EXPECT_EQ(step.page, r.to);
        EXPECT_EQ(step.emptyPictureList, r.empties);
    }
}

TEST(Navigation, LeavingTheResultPages) {
    EXPECT_EQ(PageAfterResults(ScreenshotOcr), HomePage);
    EXPECT_EQ(PageAfterResults(ScannerOcr), HomePage);
    EXPECT_EQ(PageAfterResults(CardPageOcr), CardPage);
    for (int mode : {1, 4, 5, 6, 7, 8, 9, 11, 12}) EXPECT_EQ(PageAfterResults(mode), IntakePage) << mode;
    EXPECT_EQ(PageAfterResults(NoMode), kStayOnPage);
    EXPECT_EQ(PageAfterResults(13), kStayOnPage);
}

TEST(RunPlan, WhereAFinishedPictureStands) {
    std::vector<std::wstring> three{L"C:\\p\\a.png", L"C:\\p\\b.jpg", L"C:\\p\\c.bmp"};
    ResultPlan first = PlanResult(three, L"C:\\p\\a.png", PicOcr, false, 0);
    EXPECT_EQ(first.finished, 1u);
    EXPECT_FALSE(first.complete);
    EXPECT_TRUE(first.batchText);
    EXPECT_FALSE(first.listBatch);

    ResultPlan last = PlanResult(three, L"C:\\p\\c.bmp", PicOcr, false, 2);
    EXPECT_TRUE(last.complete);
    EXPECT_TRUE(last.listBatch);
    EXPECT_FALSE(last.showResultPage);
    EXPECT_FALSE(last.finishMerged);

    ResultPlan merged = PlanResult(three, L"C:\\p\\c.bmp", PicOcr, true, 2);
    EXPECT_TRUE(merged.finishMerged);
    EXPECT_FALSE(merged.listBatch);

    ResultPlan single = PlanResult({L"x.png"}, L"x.png", BankCardOcr, false, 0);
    EXPECT_TRUE(single.complete);
    EXPECT_TRUE(single.showResultPage);
    EXPECT_FALSE(single.batchText);  // one picture: nothing goes to disk
}

TEST(RunPlan, DuplicatesAndIdentityCards) {
    // The same picture twice, also last: each answer counts for its own place
    // and the last one completes the run.
    for (const std::vector<std::wstring>& dup : {std::vector<std::wstring>{L"a.png", L"a.png", L"b.png"},
                                                std::vector<std::wstring>{L"a.png", L"b.png", L"a.png"}}) {
        for (size_t delivered = 0; delivered < dup.size(); ++delivered) {
            ResultPlan plan = PlanResult(dup, dup[delivered], PicOcr, false, delivered);
            EXPECT_EQ(plan.finished, delivered + 1) << dup[2] << delivered;
            EXPECT_EQ(plan.complete, delivered == 2) << dup[2] << delivered;
        }
    }

    // An identity-card run answers once, whatever path it names.
    ResultPlan card = PlanResult({L"front.jpg", L"front.jpg"}, L"front.jpg", IdCardOcr, false, 0);
    EXPECT_TRUE(card.complete);
    EXPECT_TRUE(card.showResultPage);
    EXPECT_FALSE(card.batchText);

    // An answer out of order is placed by its path; a path the list does not
    // hold ends the run rather than leaving it busy.
    std::vector<std::wstring> three{L"a.png", L"b.png", L"c.png"};
    EXPECT_EQ(PlanResult(three, L"b.png", PicOcr, false, 0).finished, 2u);
    EXPECT_TRUE(PlanResult(three, L"elsewhere.png", PicOcr, false, 0).complete);
}

TEST(RunPlan, BatchTextFileNames) {
    EXPECT_EQ(TextFileName(L"C:\\pics\\a.png", 1), L"a.png.txt");
    EXPECT_EQ(TextFileName(L"C:/pics/b.jpg", 2), L"b.jpg.txt");
    EXPECT_EQ(TextFileName(L"plain.bmp", 3), L"plain.bmp.txt");
    EXPECT_EQ(TextFileName(L"C:\\pics\\", 3), L"3.txt");
    EXPECT_EQ(TextFileName(L"", 7), L"7.txt");
    EXPECT_TRUE(IsBatch(2, PicOcr));
    EXPECT_FALSE(IsBatch(2, IdCardOcr));
    EXPECT_FALSE(IsBatch(1, PicOcr));
}

TEST(RunPlan, AnimationWrapsAfterFrame43) {
    EXPECT_EQ(NextAnimationFrame(0), 1);
    EXPECT_EQ(NextAnimationFrame(42), 43);
    EXPECT_EQ(NextAnimationFrame(43), 0);
    EXPECT_EQ(AnimationImage(1), L"file = '../default/gif/scan.png' source = '191,0,382,158'");
    EXPECT_EQ(AnimationImage(43), L"file = '../default/gif/scan.png' source = '8213,0,8404,158'");
    EXPECT_EQ(AnimationImage(0), L"file = '../default/gif/scan.png' source = '0,0,191,158'");
}

TEST(IntakeRules, AcceptedDropExtensions) {
    for (const wchar_t* ok : {L"a.png", L"B.PNG", L"c.Jpeg", L"d.jpg", L"e.BMP", L"dir.x\\f.jpeg"})
        EXPECT_TRUE(IsAcceptedPictureName(ok)) << ok;
    for (const wchar_t* no : {L"a.gif", L"b.tif", L"png", L"c.png.txt", L"d.", L"e.jpe", L"", L"f.pdf"})
        EXPECT_FALSE(IsAcceptedPictureName(no)) << no;
    for (const wchar_t* ok : {L"scan.pdf", L"C:\\x\\Scan.PDF"}) EXPECT_TRUE(IsAcceptedDocumentName(ok)) << ok;
    for (const wchar_t* no : {L"pdf", L"a.pdf.txt", L"b.png", L".pdfx", L""}) EXPECT_FALSE(IsAcceptedDocumentName(no)) << no;
}

TEST(IntakeRules, OpenDialogSelections) {
    using V = std::vector<std::wstring>;
    const wchar_t multi[] = L"C:\\pics\0a.png\0b.jpg\0\0";
    EXPECT_EQ(SelectedFiles(multi, std::size(multi), 8), (V{L"C:\\pics\\a.png", L"C:\\pics\\b.jpg"}));
    const wchar_t single[] = L"C:\\pics\\a.png\0";
    EXPECT_EQ(SelectedFiles(single, std::size(single), 8), (V{L"C:\\pics\\a.png"}));
    const wchar_t root[] = L"C:\\\0a.png\0b.png\0\0";
    EXPECT_EQ(SelectedFiles(root, std::size(root), 4), (V{L"C:\\a.png", L"C:\\b.png"}));
    // A buffer without its closing NUL stops at its end instead of reading past it.
    const wchar_t cut[] = {L'C', L'\0', L'a', L'b'};
    EXPECT_EQ(SelectedFiles(cut, std::size(cut), 2), (V{L"C\\ab"}));
    EXPECT_TRUE(SelectedFiles(single, std::size(single), 0).empty());
    EXPECT_TRUE(SelectedFiles(single, std::size(single), 99).empty());
}

TEST(IntakeRules, NaturalNameOrder) {
    // Each name comes before the next.
    const wchar_t* ordered[] = {L"1.png", L"02.png", L"2.png", L"10.png", L"a.png", L"B.png", L"b.png",
                                L"b2.png", L"b10.png", L"b10a.png", L"page 9.png", L"page 10.png",
                                L"x99999999999999999999999.png", L"x100000000000000000000000.png", L"照片.png"};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(NaturalNameLess(ordered[i], ordered[i + 1])) << i;
        EXPECT_FALSE(NaturalNameLess(ordered[i + 1], ordered[i])) << i;
    }
    EXPECT_FALSE(NaturalNameLess(L"a.png", L"a.png"));
}

namespace {

// A folder tree in memory: folder path -> its entries; folders not in the
// map cannot be read.
struct FakeTree {
    std::map<std::wstring, std::vector<FolderEntry>> folders;
    std::vector<std::wstring> listed;  // the folders asked for, in order
    FolderLister Lister() {
        return [this](const std::wstring& folder, std::vector<FolderEntry>& entries) {
            listed.push_back(folder);
            auto found = folders.find(folder);
            if (found == folders.end()) return false;
            entries = found->second;
            return true;
        };
    }
};

}  // namespace

TEST(IntakeRules, FolderPicturesInNameOrderAndBelow) {
    FakeTree tree;
    tree.folders[L"D:\\scans"] = {{L"10.png"}, {L"sub 2", true}, {L"notes.txt"}, {L"2.JPG"}, {L"sub 10", true},
                                  {L".", true}, {L"..", true}, {L"locked", true}, {L"1.bmp"}, {L"3 contract.pdf"}};
    tree.folders[L"D:\\scans\\sub 2"] = {{L"b.png"}, {L"a.jpeg"}};
    tree.folders[L"D:\\scans\\sub 10"] = {{L"café ü.png"}};
    FolderPictures found = CollectFolderPictures(L"D:\\scans", tree.Lister());
    EXPECT_EQ(found.pictures, (std::vector<std::wstring>{L"D:\\scans\\1.bmp", L"D:\\scans\\2.JPG",
                                                         L"D:\\scans\\3 contract.pdf", L"D:\\scans\\10.png",
                                                         L"D:\\scans\\sub 2\\a.jpeg", L"D:\\scans\\sub 2\\b.png",
                                                         L"D:\\scans\\sub 10\\café ü.png"}));
    EXPECT_EQ(found.leftOut, 0u);
    EXPECT_FALSE(found.walkCut);
    // "." and ".." are never followed; an unreadable folder is skipped.
    EXPECT_EQ(tree.listed, (std::vector<std::wstring>{L"D:\\scans", L"D:\\scans\\locked", L"D:\\scans\\sub 2",
                                                      L"D:\\scans\\sub 10"}));

    // A drive root keeps a single separator; an unreadable folder gives nothing.
    tree.folders[L"E:\\"] = {{L"a.png"}};
    EXPECT_EQ(CollectFolderPictures(L"E:\\", tree.Lister()).pictures, std::vector<std::wstring>{L"E:\\a.png"});
    EXPECT_TRUE(CollectFolderPictures(L"F:\\gone", tree.Lister()).pictures.empty());
}

TEST(IntakeRules, FolderLimits) {
    // A chain of folders, each holding three pictures and the next folder.
    FakeTree tree;
    std::wstring folder = L"C:\\deep";
    for (int level = 0; level < 12; ++level) {
        tree.folders[folder] = {{L"p1.png"}, {L"p2.png"}, {L"p3.png"}, {L"next", true}};
        folder += L"\\next";
    }
    struct Case {
        const char* name;
        FolderLimits limits;
        size_t alreadyTaken;
        size_t pictures, leftOut;
        bool walkCut;
        std::wstring last;
    } cases[] = {
        // Depth 2: the folder and two levels below; the third level is not looked into.
        {"depth", {100, 2, 1000}, 0, 9, 0, true, L"C:\\deep\\next\\next\\p3.png"},
        // Five pictures at most: the rest of the tree (within the depth) is counted as left out.
        {"count", {5, 2, 1000}, 0, 5, 4, true, L"C:\\deep\\next\\p2.png"},
        // Pictures taken from an earlier folder of the same drop count too.
        {"shared count", {5, 1, 1000}, 4, 1, 5, true, L"C:\\deep\\p1.png"},
        // Twelve levels within every limit: all 36 pictures, nothing cut.
        {"all", {1000, 20, 1000}, 0, 36, 0, false, folder.substr(0, folder.size() - 5) + L"\\p3.png"},
        // The entry budget ends the walk: the first folder's four entries fit, the second's do not.
        {"entries", {1000, 20, 6}, 0, 3, 0, true, L"C:\\deep\\p3.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderPictures found = CollectFolderPictures(L"C:\\deep", tree.Lister(), c.alreadyTaken, c.limits);
        ASSERT_EQ(found.pictures.size(), c.pictures);
        EXPECT_EQ(found.pictures.back(), c.last);
        EXPECT_EQ(found.leftOut, c.leftOut);
        EXPECT_EQ(found.walkCut, c.walkCut);
    }
}

TEST(IntakeRules, FileIconsAndSizeTexts) {
    EXPECT_EQ(FileIconImage(1), L"../default/images/fileicon1.png");
    EXPECT_EQ(FileIconImage(3), L"../default/images/fileicon3.png");
    EXPECT_EQ(FileIconImage(4), L"../default/images/fileicon4.png");
    EXPECT_EQ(FileIconImage(57), L"../default/images/fileicon4.png");

    struct Row {
        uint64_t bytes;
        const wchar_t* text;
    } rows[] = {
        {0, L""},
        {1, L"1 字节"},
        {1023, L"1023 字节"},
        {1024, L"1.00 K"},
        {1536, L"1.50 K"},
        {1048575, L"1024.00 K"},
        {1048576, L"1.00 M"},
        {5ull << 30, L"5120.00 M"},
    };
    for (const Row& r : rows) EXPECT_EQ(FileSizeText(r.bytes, L"%d 字节"), r.text) << r.bytes;
}

TEST(OutputFolder, FreeNameRule) {
    EXPECT_EQ(OutputFolderCandidate(L"D:\\out", L"识别结果", 0), L"D:\\out\\识别结果");
    EXPECT_EQ(OutputFolderCandidate(L"D:\\", L"r", 2), L"D:\\r2");
    std::set<std::wstring> taken{L"D:\\out\\r", L"D:\\out\\r1"};
    auto exists = [&](const std::wstring& p) { return taken.count(p) != 0; };
    EXPECT_EQ(FirstFreeOutputFolder(L"D:\\out", L"r", exists), L"D:\\out\\r2");
    EXPECT_EQ(FirstFreeOutputFolder(L"D:\\other", L"r", exists), L"D:\\other\\r");

    // Text files: the number goes between the picture's name and ".txt".
    taken = {L"D:\\out\\a.png.txt", L"D:\\out\\a.png1.txt"};
    EXPECT_EQ(FirstFreeTextFile(L"D:\\out", L"a.png", exists), L"D:\\out\\a.png2.txt");
    EXPECT_EQ(FirstFreeTextFile(L"D:\\out\\", L"b.png", exists), L"D:\\out\\b.png.txt");
}

TEST(SettingsValues, HotKeyAndImageSizes) {
    EXPECT_EQ(ComposeHotKey(0x73, 0), 0x00730000u);  // F4, the default
    uint32_t ctrlShiftA = ComposeHotKey('A', 2 | 4);
    EXPECT_EQ(HotKeyVirtualKey(ctrlShiftA), 'A');
    EXPECT_EQ(HotKeyModifiers(ctrlShiftA), 6);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ComboIndexForMaxImageSize(MaxImageSizeForComboIndex(i)), i);
    EXPECT_EQ(MaxImageSizeForComboIndex(2), 4096);
    EXPECT_EQ(ComboIndexForMaxImageSize(3000), -1);
    EXPECT_EQ(MaxImageSizeForComboIndex(-1), 0);
    EXPECT_EQ(MaxImageSizeForComboIndex(3), 0);
}

TEST(TextFormat, BoxDrawnTablesAreToldFromOtherText) {
    EXPECT_TRUE(HasBoxDrawnTable(L"before\r\n┌──┬──┐\r\n│甲│乙│\r\n└──┴──┘\r\n"));
    EXPECT_TRUE(HasBoxDrawnTable(L"│AB│CD│"));
    EXPECT_FALSE(HasBoxDrawnTable(L"plain text\r\n第二行"));
    EXPECT_FALSE(HasBoxDrawnTable(L"one ─ dash\r\nanother ─ line"));  // one per line is no grid
    EXPECT_FALSE(HasBoxDrawnTable(L""));
}
