// Windows at 120, 144 and 192 DPI: every shown control of the main window's
// pages, of each dialog and of both menus has its 96-DPI size times the
// scale (within 2 pixels), whether the window is opened at that DPI or
// rescaled while open; a move to a monitor of another DPI (WM_DPICHANGED)
// takes the suggested rectangle and re-makes the fonts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "skin_windows.h"
#include "test_support.h"

using namespace toolkit;
using namespace skin_test;

namespace {

std::wstring SkinFolder() { return testing_support::BinFolder() + L"\\skin\\"; }

struct ControlSize {
    std::wstring name;
    int width, height;
};

// "name (class)", or for a control without a name "ancestor > class".
std::wstring Label(CControlUI* c) {
    if (!c->GetName().empty()) return c->GetName() + L" (" + c->GetClass() + L")";
    CControlUI* named = c->GetParent();
    while (named && named->GetName().empty()) named = named->GetParent();
    return (named ? named->GetName() : L"root") + L" > " + c->GetClass();
}

// The shown controls in tree order with their sizes.
std::vector<ControlSize> ShownSizes(CPaintManagerUI& pm) {
    std::vector<ControlSize> sizes;
    if (!pm.GetRoot()) return sizes;
    pm.UpdateLayout();   // a hidden window lays out a newly shown page only here
    pm.GetRoot()->FindControl(
        [&](CControlUI* c) {
            RECT r = c->GetPos();
            sizes.push_back({Label(c), int(r.right - r.left), int(r.bottom - r.top)});
            return false;
        },
        true);
    return sizes;
}

// Where a control's size is not its 96-DPI size times dpi/96 (within 2 px).
std::string ScalingFaults(const std::vector<ControlSize>& at96, const std::vector<ControlSize>& atDpi, int dpi) {
    if (at96.size() != atDpi.size())
        return "shown controls: " + std::to_string(at96.size()) + " at 96, " + std::to_string(atDpi.size());
    std::ostringstream faults;
    for (size_t i = 0; i < at96.size(); ++i) {
        const int w = MulDiv(at96[i].width, dpi, 96), h = MulDiv(at96[i].height, dpi, 96);
        if (std::abs(atDpi[i].width - w) > 2 || std::abs(atDpi[i].height - h) > 2)
            faults << std::string(at96[i].name.begin(), at96[i].name.end()) << ": " << atDpi[i].width << "x"
                   << atDpi[i].height << ", expected " << w << "x" << h << "\n";
    }
    return faults.str();
}

// One window of the skin, made ready (page chosen, rows added) by prepare.
struct Subject {
    const wchar_t* file;
    const wchar_t* className;
    std::function<void(SkinWindow&)> prepare;
};

std::unique_ptr<SkinWindow> Open(const Subject& s) {
    auto w = std::make_unique<SkinWindow>(SkinFolder(), s.file, s.className);
    w->passClicksToBase = false;
    // Hidden: sizes do not depend on painting, which is slow under Wine.
    EXPECT_TRUE(CreateSkinWindow(*w, nullptr, false)) << std::string(s.file, s.file + wcslen(s.file));
    if (s.prepare) s.prepare(*w);
    Pump(100);
    return w;
}

void Close(std::unique_ptr<SkinWindow>& w) {
    if (IsWindow(w->GetHWND())) DestroyWindow(w->GetHWND());
    Pump(20);
}

std::function<void(SkinWindow&)> MainPage(int page) {
    return [page](SkinWindow& w) {
        auto* tab = static_cast<CAnimationTabLayoutUI*>(w.FindControl(L"tabMain")->GetInterface(L"AnimationTabLayout"));
        tab->SelectItem(page);
        Pump(1500, [&] { return !tab->IsAnimating(); });
    };
}

std::vector<Subject> Subjects() {
    std::vector<Subject> all;
    for (int page = 0; page < 6; ++page) all.push_back({L"skin.xml", L"KovaOCRWindowClass", MainPage(page)});
    for (const wchar_t* dialog : {L"dlg_message.xml", L"dlg_message_exit.xml", L"dlg_message_copy.xml",
                                  L"dlg_message_merge.xml", L"dlg_about.xml", L"dlg_setting.xml",
                                  L"dlg_selectDSM.xml", L"dlg_diff.xml"})
        all.push_back({dialog, L"KovaOCRDialogClass", nullptr});
    all.push_back({L"dlg_copyingimage.xml", L"KovaOCRCopyDialogClass", nullptr});
    return all;
}

struct FollowMonitorAfterwards {
    ~FollowMonitorAfterwards() { CPaintManagerUI::SetAllDPI(0); }
};

}  // namespace

TEST(DpiScaling, WindowsOpenedAtEachDpiScaleEveryControl) {
    FollowMonitorAfterwards restore;
    for (const Subject& s : Subjects()) {
        CPaintManagerUI::SetAllDPI(96);
        auto w96 = Open(s);
        const std::vector<ControlSize> at96 = ShownSizes(w96->PaintManager());
        Close(w96);
        ASSERT_GT(at96.size(), 3u);
        for (int dpi : {120, 144, 192}) {
            CPaintManagerUI::SetAllDPI(dpi);
            auto w = Open(s);
            EXPECT_EQ(w->PaintManager().GetDPI(), dpi);
            EXPECT_EQ(ScalingFaults(at96, ShownSizes(w->PaintManager()), dpi), "")
                << std::string(s.file, s.file + wcslen(s.file)) << " opened at " << dpi;
            Close(w);
        }
    }
}

TEST(DpiScaling, OpenWindowsRescaleToANewDpi) {
    FollowMonitorAfterwards restore;
    for (const Subject& s : Subjects()) {
        CPaintManagerUI::SetAllDPI(96);
        auto w = Open(s);
        const std::vector<ControlSize> at96 = ShownSizes(w->PaintManager());
        for (int dpi : {144, 120}) {
            CPaintManagerUI::SetAllDPI(dpi);
            Pump(50);
            EXPECT_EQ(ScalingFaults(at96, ShownSizes(w->PaintManager()), dpi), "")
                << std::string(s.file, s.file + wcslen(s.file)) << " rescaled to " << dpi;
        }
        Close(w);
    }
}

TEST(DpiScaling, MenusScaleTheirItems) {
    FollowMonitorAfterwards restore;
    CPaintManagerUI::SetAllDPI(96);
    SkinWindow owner(SkinFolder(), L"skin.xml", L"KovaOCRWindowClass");
    ASSERT_TRUE(CreateSkinWindow(owner));
    for (const wchar_t* file : {L"main_menu.xml", L"trayicon_menu.xml"}) {
        std::vector<ControlSize> at96;
        for (int dpi : {96, 144, 192}) {
            CPaintManagerUI::SetAllDPI(dpi);
            auto* menu = new CMenuWnd();
            ASSERT_TRUE(menu->Init(file, POINT{100, 100}, &owner.PaintManager(), nullptr,
                                   eMenuAlignment_Left | eMenuAlignment_Top));
            Pump(150);
            std::vector<ControlSize> sizes = ShownSizes(menu->PaintManager());
            RECT rc;
            GetWindowRect(menu->GetHWND(), &rc);
            sizes.push_back({L"menu window", int(rc.right - rc.left), int(rc.bottom - rc.top)});
            if (dpi == 96) at96 = sizes;
            EXPECT_EQ(ScalingFaults(at96, sizes, dpi), "") << std::string(file, file + wcslen(file)) << " at " << dpi;
            CMenuWnd::DestroyMenu(menu);
            Pump(50);
        }
    }
    DestroyWindow(owner);
    Pump(20);
}

// What the system sends when a window is dragged to a monitor of another DPI.
TEST(DpiScaling, MovedToAMonitorOfAnotherDpiTheWindowTakesTheSuggestedRectangle) {
    CPaintManagerUI::SetAllDPI(0);   // follow the monitor, as the program does
    auto w = Open({L"dlg_setting.xml", L"KovaOCRDialogClass", nullptr});
    CPaintManagerUI& pm = w->PaintManager();
    const int before = pm.GetDPI();
    const std::vector<ControlSize> atStart = ShownSizes(pm);
    auto heightOf = [](HFONT f) {
        LOGFONTW font{};
        GetObjectW(f, sizeof font, &font);
        return std::abs(font.lfHeight);
    };
    const int startHeight = heightOf(pm.GetFont(-1));
    HWND edit = FindWindowExW(w->GetHWND(), nullptr, L"Edit", nullptr);
    ASSERT_TRUE(edit);
    const int editStartHeight = heightOf(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));

    const int dpi = before * 2;
    RECT start;
    GetWindowRect(w->GetHWND(), &start);
    RECT suggested{start.left + 10, start.top + 20, start.left + 10 + 2 * (start.right - start.left),
                   start.top + 20 + 2 * (start.bottom - start.top)};
    SendMessageW(w->GetHWND(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    Pump(50);

    EXPECT_EQ(pm.GetDPI(), dpi);
    RECT now;
    GetWindowRect(w->GetHWND(), &now);
    EXPECT_TRUE(EqualRect(&now, &suggested));
    EXPECT_EQ(heightOf(pm.GetFont(-1)), MulDiv(startHeight, dpi, before));
    EXPECT_EQ(ScalingFaults(atStart, ShownSizes(pm), dpi * 96 / before), "");
    // The edit box (a native window) was given the same font at the new size.
    EXPECT_EQ(heightOf(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0))),
              MulDiv(editStartHeight, dpi, before));
    Close(w);
}
