// Every layout of the skin loads through the toolkit, and the controls,
// texts and sizes the program relies on are there.
#include <gtest/gtest.h>

#include <fstream>

#include "skin_windows.h"
#include "test_support.h"

using namespace toolkit;
using namespace skin_test;

namespace {

std::wstring SkinFolder() { return testing_support::BinFolder() + L"\\skin\\"; }

// Builds a layout into a window-less paint manager.
struct Built {
    // Layouts are built into this manager and later looked up through it, with no window created.
    CPaintManagerUI pm;
    // Null when the layout could not be built, so tests check it before they look up controls.
    CControlUI* root = nullptr;
    // Copied out of the builder, which is local to the constructor and gone when it ends.
    std::wstring error;
    // The folder is set before Create so that the bare file name can be resolved, and the
    // builder's last error is kept whether or not the build succeeded.
    explicit Built(const std::wstring& file) {
        pm.SetLayoutFolder(SkinFolder());
        CDialogBuilder builder;
        root = builder.Create(file, nullptr, nullptr, &pm);
        error = builder.GetLastError();
        // Lookups by name go through the manager, so the root is attached before a test calls
        // Find; after a failed build there is nothing to attach.
        if (root) pm.AttachDialog(root);
    }
    // When a layout uses a name twice this gives the first control, which matters for btnClose in
    // the message dialogs.
    CControlUI* Find(const std::wstring& name) { return pm.FindControl(name); }
    // A missing control yields a marker text instead of a null dereference, so a comparison fails
    // with a readable message and the test goes on.
    std::wstring Text(const std::wstring& name) {
        CControlUI* c = Find(name);
        return c ? c->GetText() : L"<missing>";
    }
};

}  // namespace

TEST(SkinLayouts, EveryLayoutLoads) {
    for (const auto& file : AllLayouts()) {
        Built b(file);
        EXPECT_TRUE(b.root) << file.c_str() << ": " << std::string(b.error.begin(), b.error.end());
    }
    // The opposite case: an unknown file must give a null root together with an error text, which
    // is what the loop above prints on failure.
    Built missing(L"no_such_layout.xml");
    EXPECT_FALSE(missing.root);
    EXPECT_FALSE(missing.error.empty());
}

TEST(SkinLayouts, ControlNamesTheProgramUses) {
    // Controls are found by string, so a name changed in the skin compiles and shows up as a null
    // pointer at run time. This table catches that, file by file.
    const std::vector<std::pair<std::wstring, std::vector<std::wstring>>> table = {
        {L"skin.xml", {L"LineButton", L"btnMenu", L"btnMin", L"btnClose", L"tabMain",
                       // pages, through the includes
                       L"Pic-OCR", L"Screenshot-OCR", L"Licensen-OCR", L"ScannerPage", L"Back", L"tabAddPic",
                       L"titleLogo", L"titleLicense", L"LayoutAddPic1", L"LayoutAddPic2", L"addFileIcon",
                       L"scanAni", L"addFileText", L"cancleFiles", L"buttonAddPic", L"buttonAddFolder", L"buttonOCR",
                       L"addIdcardFront", L"addIdcardFrontI", L"addIdcardBack", L"addIdcardBackI",
                       L"IdcardFrontOk", L"IdcardBackOk", L"titleIdcardFront", L"titleIdcardBack", L"IdCardOCR",
                       L"BankCardOCR", L"DrivingOCR", L"VehicleOCR", L"PassportOCR", L"ReceiptOCR", L"BusinessOCR",
                       L"BanklicenseOCR", L"BackResultOK", L"ocrText", L"CopyText", L"DiffText", L"listFiles",
                       L"openOCRFolder"}},
        {L"file_list_item.xml", {L"fileName", L"fileSize", L"btnDiff"}},
        {L"dlg_message.xml", {L"caption", L"btnClose", L"infoLogo", L"errorLogo", L"warnLogo", L"context",
                              L"btnLeft", L"btnYes"}},
        {L"dlg_message_exit.xml", {L"btnClose", L"optHide", L"optExit", L"checkNotRemind", L"btnYes"}},
        {L"dlg_message_copy.xml", {L"btnClose", L"NotRemind"}},
        {L"dlg_message_merge.xml", {L"btnClose", L"optDefault", L"optMerge", L"checkNotRemind"}},
        {L"dlg_copyingimage.xml", {L"btnClose"}},
        {L"dlg_about.xml", {L"btnClose", L"LabelVersion", L"buttonSite"}},
        {L"dlg_setting.xml", {L"caption", L"btnClose", L"optAutoRun", L"optAutoUpdate", L"optCompressedSize",
                              L"comboMaxSize", L"optUseHighQuality", L"optCopyOnCapture", L"optHideWindow", L"optExit", L"HotKey",
                              L"SavePath", L"ChangeDir"}},
        {L"dlg_selectDSM.xml", {L"DSMList", L"btnYes", L"btnClose"}},
        {L"dlg_diff.xml", {L"btnRestore", L"btnMax", L"btnClose", L"ZoomIn", L"ZoomOut", L"Rotate", L"Undo",
                           L"ocrText"}},
    };
    // Each layout is built once for all its names. A layout that does not build ends the test,
    // while a missing name is reported and the search goes on.
    for (const auto& [file, names] : table) {
        Built b(file);
        ASSERT_TRUE(b.root) << file.c_str();
        for (const auto& name : names)
            EXPECT_TRUE(b.Find(name)) << std::string(file.begin(), file.end()) << " lacks "
                                      << std::string(name.begin(), name.end());
    }
}

TEST(SkinLayouts, MainWindowFrameAndPages) {
    Built b(L"skin.xml");
    ASSERT_TRUE(b.root);
    EXPECT_EQ(b.pm.GetInitSize().cx, 719);
    EXPECT_EQ(b.pm.GetInitSize().cy, 620);
    EXPECT_EQ(b.pm.GetCaptionRect().bottom, 74);
    EXPECT_EQ(b.pm.GetShadowSize(), 6);
    EXPECT_EQ(b.pm.GetTrayIconId(), 128u);
    EXPECT_EQ(b.pm.GetTrayTip(), L"KovaOCR文字识别");
    EXPECT_EQ(b.Text(L"LineButton"), L"客服");

    // The cast is unchecked, so the interface name asked for and the type cast to must belong
    // together.
    auto* tab = static_cast<CAnimationTabLayoutUI*>(b.Find(L"tabMain")->GetInterface(L"AnimationTabLayout"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->GetFrameCount(), 10);
    EXPECT_EQ(tab->GetFrameElapse(), 15);
    // Stops here on another count, because the loop below indexes pages 0 to 5.
    ASSERT_EQ(tab->GetCount(), 6);
    // Page order binds: each page holds its own controls.
    const wchar_t* marker[] = {L"Pic-OCR", L"tabAddPic", L"IdCardOCR", nullptr, L"CopyText", L"listFiles"};
    for (int page = 0; page < 6; ++page) {
        // Page 3 has no entry in the table and is checked by its Back control after the loop.
        if (!marker[page]) continue;
        // The search stays inside one page's subtree, so swapping two pages fails even though the
        // window as a whole still holds both names. Page 5, for example, must itself contain
        // listFiles.
        EXPECT_TRUE(b.pm.FindSubControlByName(tab->GetItemAt(page), marker[page])) << page;
    }
    EXPECT_TRUE(b.pm.FindSubControlByName(tab->GetItemAt(3), L"Back"));

    // Hidden by the layout itself: nothing but the builder has touched these controls yet.
    EXPECT_FALSE(b.Find(L"scanAni")->IsVisible());
    EXPECT_FALSE(b.Find(L"buttonOCR")->IsVisible());
    EXPECT_FALSE(b.Find(L"IdcardFrontOk")->IsVisible());
    EXPECT_EQ(b.Find(L"addIdcardFront")->GetToolTip(), L"带头像的一面");
    EXPECT_EQ(b.Find(L"addIdcardBack")->GetToolTip(), L"带国徽的一面");
    EXPECT_EQ(b.Text(L"cancleFiles"), L"取消");
    EXPECT_EQ(b.Text(L"CopyText"), L"复 制");
    EXPECT_EQ(b.Text(L"DiffText"), L"对 比");
    // GetText returns the markup with its tags in place. The FormattedText tests split this same
    // string into two runs.
    EXPECT_EQ(b.Text(L"openOCRFolder"), L"<f 3>已完成识别，<c #f5d648>点此打开目录</c></f>");

    auto* ocr = static_cast<CRichEditUI*>(b.Find(L"ocrText")->GetInterface(L"RichEdit"));
    ASSERT_TRUE(ocr);
    // The box of the same name in dlg_diff.xml is editable, so this setting belongs to the layout
    // and not to the name.
    EXPECT_TRUE(ocr->IsReadOnly());
    // The test puts no text in the box, and the scroll bar is expected to be visible all the same.
    EXPECT_TRUE(ocr->GetVerticalScrollBar()->IsVisible());

    auto* list = static_cast<CListUI*>(b.Find(L"listFiles")->GetInterface(L"List"));
    ASSERT_TRUE(list);
    CListHeaderUI* header = list->GetHeader();
    // Guards the three indexed lookups that follow.
    ASSERT_EQ(header->GetCount(), 3);
    EXPECT_EQ(header->GetItemAt(0)->GetText(), L"文件名");
    EXPECT_EQ(header->GetItemAt(1)->GetText(), L"大小");
    // Has to equal the fixed width of fileSize in file_list_item.xml, which ListRowLayout checks,
    // or the sizes would not line up with their heading.
    EXPECT_EQ(header->GetItemAt(1)->GetFixedWidth(), 120);
    EXPECT_EQ(header->GetItemAt(2)->GetText(), L"对比");
    EXPECT_EQ(header->GetItemAt(2)->GetFixedWidth(), 60);
}

TEST(SkinLayouts, ListRowLayout) {
    Built b(L"file_list_item.xml");
    ASSERT_TRUE(b.root);
    // The row's root is itself the list element, not a plain layout wrapped around one.
    EXPECT_TRUE(b.root->GetInterface(L"ListContainerElement"));
    EXPECT_EQ(b.root->GetFixedHeight(), 35);   // a 34-pixel row and a 1-pixel line
    // The parent of fileName is the inner row; the line below it makes up the remaining pixel of
    // 35.
    EXPECT_EQ(b.Find(L"fileName")->GetParent()->GetFixedHeight(), 34);
    // The same 120 as the size column in the list header of skin.xml.
    EXPECT_EQ(b.Find(L"fileSize")->GetFixedWidth(), 120);
    // A bit test, as the style holds other DT_ flags too. With this flag a file name too long for
    // its column ends in dots.
    EXPECT_TRUE(static_cast<CLabelUI*>(b.Find(L"fileName"))->GetTextStyle() & DT_END_ELLIPSIS);
}

TEST(SkinLayouts, DialogSizesAndTexts) {
    // The texts are looked up with Find, which stops at the first match, so a second control of
    // the same name cannot be listed here.
    struct Case { const wchar_t* file; int cx, cy; std::vector<std::pair<std::wstring, std::wstring>> texts; };
    const Case cases[] = {
        {L"dlg_message.xml", 380, 180, {{L"caption", L"提示"}, {L"btnYes", L"确定"}}},
        {L"dlg_message_exit.xml", 380, 220,
         {{L"caption", L"关闭提示"}, {L"optHide", L"最小化到系统托盘区，不退出程序"}, {L"optExit", L"退出程序"},
          {L"checkNotRemind", L"不再提醒"}, {L"btnYes", L"确定"}}},
        {L"dlg_message_copy.xml", 380, 180, {{L"caption", L"提示"}, {L"NotRemind", L"不再提醒"}}},
        {L"dlg_message_merge.xml", 380, 220,
         {{L"caption", L"合并提示"}, {L"optDefault", L"每一张图片识别结果保存成一个文件"},
          {L"optMerge", L"所有识别结果合并到一起"}}},
        {L"dlg_copyingimage.xml", 280, 140, {{L"caption", L"复制图片"}}},
        {L"dlg_about.xml", 380, 270, {{L"caption", L"关于"}}},
        {L"dlg_setting.xml", 400, 632,
         {{L"caption", L"设置"}, {L"optAutoRun", L"开机时自动启动"}, {L"optAutoUpdate", L"自动更新"},
          {L"optCopyOnCapture", L"截图识别后把文字复制到剪贴板"},
          {L"optCompressedSize", L"自动压缩超过"}, {L"optHideWindow", L"隐藏到任务栏通知区域，不退出程序"},
          {L"ChangeDir", L"更改目录"}}},
        {L"dlg_selectDSM.xml", 380, 240, {{L"caption", L"选择扫描仪或数码相机"}, {L"btnYes", L"确定"}}},
        {L"dlg_diff.xml", 820, 620, {{L"ZoomIn", L"缩小"}, {L"ZoomOut", L"放大"}, {L"Rotate", L"旋转"}, {L"Undo", L"撤消"}}},
    };
    // A fresh manager for each dialog keeps sizes and names of one layout out of the next. Wrong
    // sizes are reported without ending the test, so the texts are compared as well.
    for (const auto& c : cases) {
        Built b(c.file);
        ASSERT_TRUE(b.root) << c.file;
        EXPECT_EQ(b.pm.GetInitSize().cx, c.cx) << c.file;
        EXPECT_EQ(b.pm.GetInitSize().cy, c.cy) << c.file;
        // The listed dialogs share one caption height, 30, against 74 in the main window.
        EXPECT_EQ(b.pm.GetCaptionRect().bottom, 30) << c.file;
        for (const auto& [name, text] : c.texts) EXPECT_EQ(b.Text(name), text) << c.file;
    }
}

TEST(SkinLayouts, DialogControlDetails) {
    Built message(L"dlg_message.xml");
    // The second "btnClose" sits beside "btnYes"; the first one is in the caption.
    CControlUI* yes = message.Find(L"btnYes");
    // Searching from the parent of btnYes skips the caption, where a search of the whole dialog
    // would stop.
    CControlUI* bottomClose = message.pm.FindSubControlByName(yes->GetParent(), L"btnClose");
    ASSERT_TRUE(bottomClose);
    // Proves that the narrower search reached another control and not the caption button again.
    EXPECT_NE(bottomClose, message.Find(L"btnClose"));
    EXPECT_EQ(bottomClose->GetText(), L"取消");
    EXPECT_FALSE(message.Find(L"btnLeft")->IsVisible());
    // No icon is shown by default, so a message displays one only after code has made it visible.
    for (const wchar_t* icon : {L"infoLogo", L"errorLogo", L"warnLogo"}) EXPECT_FALSE(message.Find(icon)->IsVisible());

    Built merge(L"dlg_message_merge.xml");
    // One of the two options starts selected and the other does not, so the dialog opens with a
    // definite choice.
    EXPECT_TRUE(static_cast<COptionUI*>(merge.Find(L"optDefault"))->IsSelected());
    EXPECT_FALSE(static_cast<COptionUI*>(merge.Find(L"optMerge"))->IsSelected());
    EXPECT_EQ(static_cast<COptionUI*>(merge.Find(L"optMerge"))->GetGroup(), L"mergeMode");
    EXPECT_FALSE(merge.Find(L"checkNotRemind")->IsVisible());
    // A hidden control is still found by name, so checkNotRemind can lead to the lower button row.
    // The button there that starts the work is also named btnClose and is told apart by its place
    // and text.
    CControlUI* start = merge.pm.FindSubControlByName(merge.Find(L"checkNotRemind")->GetParent(), L"btnClose");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->GetText(), L"开始处理");

    Built exit(L"dlg_message_exit.xml");
    EXPECT_EQ(static_cast<COptionUI*>(exit.Find(L"optHide"))->GetGroup(), L"closeMode");
    // Asking for the interface fixes the kind of control; the name table would accept any control
    // called checkNotRemind.
    EXPECT_TRUE(exit.Find(L"checkNotRemind")->GetInterface(L"CheckBox"));

    Built setting(L"dlg_setting.xml");
    auto* combo = static_cast<CComboUI*>(setting.Find(L"comboMaxSize")->GetInterface(L"Combo"));
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->GetCount(), 3);
    // An item keeps its formatting tags in its text, whereas the combo's own text, checked below,
    // comes without them.
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"{f 微软雅黑 12}1024px{/f}");
    // Indexes start at 0, so this is the middle of the three sizes, shown as 2048px.
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), L"2048px");
    EXPECT_EQ(setting.Find(L"optCompressedSize")->GetToolTip(), L"压缩图片大小可以提交识别速度");
    EXPECT_TRUE(setting.Find(L"HotKey")->GetInterface(L"HotKey"));
    EXPECT_TRUE(setting.Find(L"SavePath")->GetInterface(L"Edit"));
    // The exit dialog uses the same group name, but each layout here has its own manager.
    EXPECT_EQ(static_cast<COptionUI*>(setting.Find(L"optHideWindow"))->GetGroup(), L"closeMode");
    EXPECT_EQ(setting.pm.GetShadowSize(), 6);

    Built diff(L"dlg_diff.xml");
    // The name table requires btnMax to exist; here it must also start hidden.
    EXPECT_FALSE(diff.Find(L"btnMax")->IsVisible());
    // Equal to the initial width in DialogSizesAndTexts, so the window may be widened but not made
    // narrower than it opens.
    EXPECT_EQ(diff.pm.GetMinInfo().cx, 820);
    EXPECT_EQ(diff.pm.GetSizeBox().bottom, 6);
    auto* text = static_cast<CRichEditUI*>(diff.Find(L"ocrText")->GetInterface(L"RichEdit"));
    ASSERT_TRUE(text);
    // Editable here, while the main window's ocrText is read-only.
    EXPECT_FALSE(text->IsReadOnly());
}

TEST(SkinLayouts, SkinsReadFromTheZipResource) {
    std::string zip = testing_support::ReadFileBytes(testing_support::BinFolder() + L"\\..\\skin\\skin.zip");
    ASSERT_FALSE(zip.empty());
    // The archive is set for the whole process through a static call, not for one manager, so it
    // would outlast this test if nothing cleared it.
    ASSERT_TRUE(CPaintManagerUI::SetResourceZip(zip.data(), zip.size()));
    // Clears the archive even when an ASSERT leaves the test early. Declared after zip and before
    // pm, it runs once the manager is gone and while the bytes still exist.
    struct Reset {
        ~Reset() { CPaintManagerUI::SetResourceZip(nullptr, 0); }
    } reset;
    // The test program's own folder has no skin on disk: everything comes from the ZIP.
    std::wstring folder = CPaintManagerUI::GetInstancePath() + L"skin\\";
    // With a skin on disk the checks below could pass without the ZIP being read at all.
    ASSERT_FALSE(testing_support::FileExists(folder + L"skin.xml"));
    CPaintManagerUI pm;
    pm.SetLayoutFolder(folder);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"skin.xml", nullptr, nullptr, &pm);
    ASSERT_TRUE(root) << std::string(builder.GetLastError().begin(), builder.GetLastError().end());
    pm.AttachDialog(root);
    EXPECT_TRUE(pm.FindControl(L"listFiles"));   // from an included page
    // The path climbs out of the skin folder, so the .. has to be resolved for the lookup inside
    // the archive too.
    EXPECT_TRUE(pm.GetImage(L"../default/gif/scan.png"));
    // A picture that is not there gives null, which callers have to check.
    EXPECT_FALSE(pm.GetImage(L"../default/no_such.png"));

    // A ZIP keeps its directory and end record at the tail, so the first third of the bytes cannot
    // be opened as an archive.
    std::string broken = zip.substr(0, zip.size() / 3);
    EXPECT_FALSE(CPaintManagerUI::SetResourceZip(broken.data(), broken.size()));
    // A failed call also drops the good archive set earlier, which is why this check comes last.
    EXPECT_FALSE(CPaintManagerUI::IsResourceZipSet());
}
