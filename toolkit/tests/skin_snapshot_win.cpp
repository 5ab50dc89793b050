// Opens every window, page, dialog and menu of the skin through the toolkit
// and saves a picture of each, so that a person can look at the product.
// The windows are DPI-aware as the program's are; with EXPECTED_DPI the run
// fails unless the main window is at that DPI (the screen's DPI took).
//   skin_snapshot.exe OUTPUT_FOLDER SKIN_FOLDER [EXPECTED_DPI]
#include "skin_windows.h"

#include <cstdio>

using namespace toolkit;
using namespace skin_test;

namespace {

// Drives one main window and then a run of dialogs through fixed states, with made-up texts and
// rows in place of real results. `wmain` fills the two folders, opens the main window and hands it
// to `MainWindowPages`, `Menus` and `Dialog`, in that order. Each state is set straight on the
// controls, given time by `Pump`, and stored by `Snap`. The picture is copied from the screen, so
// a window has to be visible when its turn comes. A failed picture only adds to `failures`, which
// decides the exit code at the end.
std::wstring out;
std::wstring skin;
int failures = 0;

// `area` is in screen coordinates; null takes the window's own rectangle.
void Snap(HWND hwnd, const std::wstring& name, const RECT* area = nullptr) {
    // Paints at once, child windows included, so control changes made just before the call are in
    // the picture. The pump after it serves whatever messages are still waiting.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(250);
    std::wstring path = out + L"\\" + name + L".png";
    if (!SaveWindowPng(hwnd, path, 0, area)) {
        fwprintf(stderr, L"cannot save %ls\n", path.c_str());
        ++failures;
    }
}

// The cast is unchecked: `T` must be the type the layout really gives the control of that name.
template <class T>
T* Find(SkinWindow& w, const wchar_t* name) {
    return static_cast<T*>(w.FindControl(name));
}

void StyleScroll(CScrollBarUI* bar, const wchar_t* file) {
    if (!bar) return;
    bar->SetShowButton1(false);
    bar->SetShowButton2(false);
    bar->SetFixedWidth(12);
    // Stops after the file name, so each state below can add its own `source` to the same image.
    std::wstring f = std::wstring(L"file='../default/button/") + file + L"' ";
    // The three states lie side by side in one image, each 12 wide and 21 high: 0 to 12, 12 to 24,
    // 24 to 36. The fixed width of 12 above matches one of them.
    bar->SetThumbNormalImage(f + L"source='0,0,12,21' corner='2,2,2,2'");
    bar->SetThumbHotImage(f + L"source='12,0,24,21' corner='2,2,2,2'");
    bar->SetThumbPushedImage(f + L"source='24,0,36,21' corner='2,2,2,2'");
}

// Mixes Chinese and Latin text with long and very short paragraphs. The result page and the diff
// dialog share it.
const wchar_t* kSampleText =
    L"kovaOCR 文字识别\r\n\r\n"
    L"把图片拖进窗口，或者截取屏幕上的任意区域，几秒钟后就能得到可以复制、编辑的文字。"
    L"识别结果可以与原图逐行对照校对，也可以批量保存为文本文件。\r\n\r\n"
    L"支持的图片格式：PNG、JPG、JPEG、BMP。\r\n"
    L"证件识别：身份证、银行卡、驾驶证、行驶证、护照、增值税发票、营业执照、开户许可证。\r\n\r\n"
    L"The quick brown fox jumps over the lazy dog. 0123456789\r\n"
    L"第二段：识别过程中可以继续使用电脑，窗口隐藏到通知区域后识别仍会进行。\r\n"
    L"第三段：高精度识别需要联网。\r\n第四段。\r\n第五段。\r\n第六段。\r\n第七段。\r\n第八段。\r\n";

// All pages are pictured in the same window, so a state set for one picture stays until a later
// line takes it back. Moving a block can change the pictures after it.
void MainWindowPages(SkinWindow& main) {
    auto* tab = Find<CTabLayoutUI>(main, L"tabMain");
    auto show = [&](int page) {
        tab->SelectItem(page);
        Pump(400);
    };
    show(0);
    Snap(main, L"main_0_home");

    show(1);
    Snap(main, L"main_1_intake");

    Find<CControlUI>(main, L"LayoutAddPic1")->SetVisible(false);
    Find<CControlUI>(main, L"LayoutAddPic2")->SetVisible(true);
    Find<CControlUI>(main, L"addFileIcon")->SetBkImage(L"../default/images/fileicon3.png");
    Find<CControlUI>(main, L"addFileText")->SetText(L"已添加 3 张图片");
    Find<CControlUI>(main, L"buttonAddPic")->SetVisible(false);
    Find<CControlUI>(main, L"buttonOCR")->SetVisible(true);
    Snap(main, L"main_1_files");

    auto* ani = Find<CControlUI>(main, L"scanAni");
    ani->SetVisible(true);
    // Shows one still piece of the strip: 2483 - 2292 = 191 wide and 158 high. As 2292 = 12 x 191,
    // twelve pieces of that width lie to its left.
    ani->SetBkImage(L"file = '../default/gif/scan.png' source = '2292,0,2483,158'");
    Find<CControlUI>(main, L"addFileText")->SetText(L"正在识别第 1/3 张图片：发票.png");
    Find<CControlUI>(main, L"buttonOCR")->SetEnabled(false);
    Find<CControlUI>(main, L"cancleFiles")->SetVisible(false);
    Snap(main, L"main_1_running");

    // Takes back the running state before the inner tab changes, or the animation and the disabled
    // button would carry over.
    ani->SetVisible(false);
    Find<CControlUI>(main, L"buttonOCR")->SetEnabled(true);
    Find<CControlUI>(main, L"cancleFiles")->SetVisible(true);
    Find<CControlUI>(main, L"LayoutAddPic1")->SetVisible(true);
    Find<CControlUI>(main, L"LayoutAddPic2")->SetVisible(false);
    Find<CTabLayoutUI>(main, L"tabAddPic")->SelectItem(1);
    Find<CControlUI>(main, L"IdcardFrontOk")->SetVisible(true);
    Snap(main, L"main_1_idcard");
    Find<CTabLayoutUI>(main, L"tabAddPic")->SelectItem(0);

    show(2);
    Snap(main, L"main_2_cards");
    show(3);
    Snap(main, L"main_3_app");

    auto* text = Find<CRichEditUI>(main, L"ocrText");
    StyleScroll(text->GetVerticalScrollBar(), L"scroll.png");
    text->SetText(kSampleText);
    show(4);
    Snap(main, L"main_4_result");

    auto* list = Find<CListUI>(main, L"listFiles");
    CDialogBuilder rows;
    const wchar_t* files[][2] = {{L"C:\\Users\\Public\\Pictures\\合同扫描件第一页.png", L"812.40 K"},
                                 {L"C:\\Users\\Public\\Pictures\\invoice-2024-03.jpg", L"1.26 M"},
                                 {L"C:\\Users\\Public\\Pictures\\会议白板.bmp", L"3.02 M"}};
    for (auto& f : files) {
        CControlUI* row = rows.Create(L"file_list_item.xml", nullptr, nullptr, &main.PaintManager());
        // A row that cannot be built counts as a failure, and the other rows are still added.
        if (!row) { ++failures; continue; }
        list->Add(row);
        // The search starts at the row because all rows come from one layout and repeat the same
        // control names; a search by name in the whole window could not tell them apart.
        main.PaintManager().FindSubControlByName(row, L"fileName")->SetText(f[0]);
        main.PaintManager().FindSubControlByName(row, L"fileSize")->SetText(f[1]);
    }
    show(5);
    Snap(main, L"main_5_batch");
    // The picture of the main menu takes in the main window too, so this page is the one seen
    // behind it.
    show(0);
}

void Menus(SkinWindow& main) {
    CControlUI* btn = main.FindControl(L"btnMenu");
    POINT pt{btn->GetPos().left, btn->GetPos().bottom};
    // Control positions are in client coordinates, while the menu is placed on the screen.
    ClientToScreen(main, &pt);
    auto* menu = new CMenuWnd();
    menu->Init(L"main_menu.xml", pt, &main.PaintManager(), nullptr, eMenuAlignment_Left | eMenuAlignment_Top);
    Pump(300);
    RECT mainRect, menuRect, area;
    GetWindowRect(main, &mainRect);
    GetWindowRect(menu->GetHWND(), &menuRect);
    // Covers both windows, so a menu reaching past the main window is not cut off. With a main
    // window from 100 to 900 and a menu from 850 to 960, the picture runs from 100 to 960.
    UnionRect(&area, &mainRect, &menuRect);
    Snap(menu->GetHWND(), L"menu_main", &area);
    CMenuWnd::DestroyMenu(menu);

    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    auto* tray = new CMenuWnd();
    // Opens near the lower right corner of the work area, which leaves out the taskbar. A work
    // area ending at 1920, 1040 gives the point 1880, 1020.
    tray->Init(L"trayicon_menu.xml", POINT{work.right - 40, work.bottom - 20}, &main.PaintManager(), nullptr,
               eMenuAlignment_Left | eMenuAlignment_Top);
    Pump(300);
    GetWindowRect(tray->GetHWND(), &menuRect);
    // Adds 12 pixels of surroundings on each side; `SaveWindowPng` cuts off what falls outside the
    // screen.
    InflateRect(&menuRect, 12, 12);
    Snap(tray->GetHWND(), L"menu_tray", &menuRect);
    CMenuWnd::DestroyMenu(tray);
}

// Opens one dialog, pictures it and destroys it before returning, so dialogs never overlap.
// `setup` may be null; otherwise it runs once the controls exist and before the pump, so its
// changes are in the picture.
void Dialog(HWND owner, const wchar_t* file, const std::function<void(SkinWindow&)>& setup,
            const wchar_t* className = L"KovaOCRDialogClass") {
    SkinWindow dlg(skin, file, className);
    if (!CreateSkinWindow(dlg, owner)) {
        fwprintf(stderr, L"cannot open %ls\n", file);
        ++failures;
        return;
    }
    if (setup) setup(dlg);
    Pump(300);
    std::wstring name = file;
    // Drops the four characters of ".xml": dlg_about.xml is saved as dialog_dlg_about.png.
    Snap(dlg, L"dialog_" + name.substr(0, name.size() - 4));
    // `dlg` lives on the stack, so its window has to be gone before the function returns.
    DestroyWindow(dlg);
    Pump(50);
}

}  // namespace

// Returns 2 for missing arguments, 1 when the main window fails, the DPI differs or a picture
// failed, and 0 otherwise.
int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: skin_snapshot OUTPUT_FOLDER SKIN_FOLDER [EXPECTED_DPI]\n");
        return 2;
    }
    // Has to come before the first window is created, since awareness cannot be relied on to
    // change afterwards.
    CPaintManagerUI::SetDPIAwareness();
    // Text that is no number gives 0, which turns the check off just as a missing argument does.
    const int expectedDpi = argc > 3 ? _wtoi(argv[3]) : 0;
    out = argv[1];
    skin = argv[2];
    if (skin.back() != L'\\') skin += L'\\';
    // The result is ignored because the folder may exist already. Only the last level is created,
    // so its parent must be there.
    CreateDirectoryW(out.c_str(), nullptr);

    SkinWindow main(skin, L"skin.xml", L"KovaOCRWindowClass");
    // Created without a size, which the layout sets, and without WS_VISIBLE, so that it is centred
    // before it appears.
    if (!main.Create(nullptr, L"KovaOCR文字识别", WS_POPUP | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                     0)) {
        fwprintf(stderr, L"cannot open the main window\n");
        return 1;
    }
    // A click on the window during the run is then only recorded and cannot close or minimise it.
    main.passClicksToBase = false;
    const int dpi = main.PaintManager().GetDPI();
    fwprintf(stderr, L"windows at %d DPI\n", dpi);
    if (expectedDpi && dpi != expectedDpi) {
        fwprintf(stderr, L"expected %d DPI: the screen's DPI did not take\n", expectedDpi);
        return 1;
    }
    main.CenterWindow();
    ::ShowWindow(main, SW_SHOW);
    Pump(300);
    MainWindowPages(main);
    Menus(main);

    Dialog(main, L"dlg_message.xml", [](SkinWindow& d) {
        d.FindControl(L"infoLogo")->SetVisible(true);
        d.FindControl(L"context")->SetText(L"发现新版本 1.1.0，是否现在更新？");
    });
    Dialog(main, L"dlg_message_exit.xml",
           [](SkinWindow& d) { static_cast<COptionUI*>(d.FindControl(L"optHide"))->Selected(true, false); });
    Dialog(main, L"dlg_message_copy.xml", nullptr);
    Dialog(main, L"dlg_message_merge.xml", nullptr);
    Dialog(main, L"dlg_copyingimage.xml", nullptr, L"KovaOCRCopyDialogClass");
    Dialog(main, L"dlg_about.xml", nullptr);
    Dialog(main, L"dlg_setting.xml", [](SkinWindow& d) {
        static_cast<CCheckBoxUI*>(d.FindControl(L"optAutoUpdate"))->SetCheck(true);
        static_cast<CCheckBoxUI*>(d.FindControl(L"optCompressedSize"))->SetCheck(true);
        static_cast<COptionUI*>(d.FindControl(L"optHideWindow"))->Selected(true, false);
        static_cast<CHotKeyUI*>(d.FindControl(L"HotKey"))->SetHotKey('A', MOD_CONTROL | MOD_SHIFT);
        d.FindControl(L"SavePath")->SetText(L"C:\\Users\\Public\\Documents\\kovaOCR");
    });
    Dialog(main, L"dlg_selectDSM.xml", [](SkinWindow& d) {
        auto* list = static_cast<CListUI*>(d.FindControl(L"DSMList"));
        StyleScroll(list->GetVerticalScrollBar(), L"scroll.png");
        // Fixed names fill the list, so the picture does not depend on the devices connected.
        for (const wchar_t* name : {L"WIA-平板扫描仪", L"TWAIN 文档扫描仪 (双面)", L"数码相机"}) {
            auto* row = new CListLabelElementUI();
            row->SetText(name);
            row->SetFixedHeight(34);
            list->Add(row);
        }
        list->SelectItem(0);
    });
    Dialog(main, L"dlg_diff.xml", [](SkinWindow& d) {
        auto* text = static_cast<CRichEditUI*>(d.FindControl(L"ocrText"));
        StyleScroll(text->GetVerticalScrollBar(), L"scroll1.png");
        text->SetText(kSampleText);
    });

    DestroyWindow(main);
    Pump(100);
    fwprintf(stderr, L"%ls\n", failures ? L"some pictures failed" : L"all pictures saved");
    return failures ? 1 : 0;
}
