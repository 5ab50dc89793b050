// Real windows built from the skin: mouse clicks by control name reach
// Notify, options and check boxes report before they change, menus post
// their commands, the tray icon reports to its window.
#include <gtest/gtest.h>

#include <memory>

#include "skin_windows.h"
#include "test_support.h"

#include <shellapi.h>

using namespace toolkit;
using namespace skin_test;

namespace {

std::wstring SkinFolder() { return testing_support::BinFolder() + L"\\skin\\"; }

bool Saw(const SkinWindow& w, const std::wstring& type, const std::wstring& sender) {
    for (const auto& n : w.notifications)
        if (n.type == type && n.sender == sender) return true;
    return false;
}

int Count(const SkinWindow& w, const std::wstring& type, const std::wstring& sender) {
    int n = 0;
    for (const auto& s : w.notifications) n += s.type == type && s.sender == sender;
    return n;
}

struct Dialog {
    std::unique_ptr<SkinWindow> w;
    explicit Dialog(const wchar_t* file, const wchar_t* cls = L"KovaOCRDialogClass") {
        w = std::make_unique<SkinWindow>(SkinFolder(), file, cls);
        w->passClicksToBase = false;
        EXPECT_TRUE(CreateSkinWindow(*w));
        Pump(150);
    }
    ~Dialog() {
        if (IsWindow(w->GetHWND())) DestroyWindow(w->GetHWND());
        Pump(20);
    }
    SkinWindow* operator->() { return w.get(); }
};

}  // namespace

TEST(WindowEvents, WindowInitArrivesOnceAfterCreation) {
    Dialog d(L"dlg_about.xml");
    EXPECT_EQ(Count(*d.w, L"windowinit", d->PaintManager().GetRoot()->GetName()), 1);
    RECT rc;
    GetWindowRect(d->GetHWND(), &rc);
    EXPECT_EQ(rc.right - rc.left, 380);   // the layout sets the size of a window created with none
    EXPECT_EQ(rc.bottom - rc.top, 270);
}

TEST(WindowEvents, ClicksByNameReachNotify) {
    const std::vector<std::pair<const wchar_t*, std::vector<const wchar_t*>>> table = {
        {L"dlg_message_exit.xml", {L"btnYes", L"btnClose"}},
        {L"dlg_message_copy.xml", {L"btnClose"}},
        {L"dlg_about.xml", {L"buttonSite", L"btnClose"}},
        {L"dlg_setting.xml", {L"ChangeDir", L"optAutoRun", L"optExit"}},
        {L"dlg_diff.xml", {L"ZoomIn", L"ZoomOut", L"Rotate", L"Undo"}},
    };
    for (const auto& [file, names] : table) {
        Dialog d(file);
        for (const wchar_t* name : names) {
            ASSERT_TRUE(ClickControl(*d.w, name)) << name;
            EXPECT_EQ(Count(*d.w, L"click", name), 1) << name;
        }
    }

    SkinWindow main(SkinFolder(), L"skin.xml", L"KovaOCRWindowClass");
    main.passClicksToBase = false;
    ASSERT_TRUE(main.Create(nullptr, L"KovaOCR", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0));
    Pump(150);
    for (const wchar_t* name : {L"Pic-OCR", L"Screenshot-OCR", L"Licensen-OCR", L"ScannerPage", L"LineButton",
                                L"btnMenu", L"btnMin", L"btnClose"}) {
        ClickControl(main, name);
        EXPECT_EQ(Count(main, L"click", name), 1) << name;
    }
    // Controls of pages not shown cannot be hit.
    CControlUI* copy = main.FindControl(L"CopyText");
    EXPECT_FALSE(copy->IsShown());
    auto* tab = static_cast<CTabLayoutUI*>(main.FindControl(L"tabMain"));
    tab->SelectItem(4);
    Pump(300);
    EXPECT_TRUE(copy->IsShown());
    ClickControl(main, L"CopyText");
    EXPECT_EQ(Count(main, L"click", L"CopyText"), 1);
    DestroyWindow(main);
}

TEST(WindowEvents, DisabledAndHiddenControlsStaySilent) {
    Dialog d(L"dlg_message.xml");
    d->FindControl(L"btnYes")->SetEnabled(false);
    ClickControl(*d.w, L"btnYes");
    EXPECT_FALSE(Saw(*d.w, L"click", L"btnYes"));
    // A press on the place of a hidden button reaches nothing under it.
    CControlUI* left = d->FindControl(L"btnLeft");
    EXPECT_FALSE(left->IsVisible());
    EXPECT_NE(d->PaintManager().FindControl(CenterOf(left)), left);
}

TEST(WindowEvents, OptionsReportTheClickBeforeTheirStateChanges) {
    Dialog d(L"dlg_message_exit.xml");
    auto* hide = static_cast<COptionUI*>(d->FindControl(L"optHide"));
    auto* exit = static_cast<COptionUI*>(d->FindControl(L"optExit"));
    auto* check = static_cast<CCheckBoxUI*>(d->FindControl(L"checkNotRemind"));
    hide->Selected(true, false);
    std::vector<std::pair<std::wstring, bool>> seen;   // sender and its state during "click"
    d->onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"click") seen.push_back({msg.pSender->GetName(), static_cast<COptionUI*>(msg.pSender)->IsSelected()});
    };
    ClickControl(*d.w, L"optExit");
    ClickControl(*d.w, L"checkNotRemind");
    ClickControl(*d.w, L"checkNotRemind");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<std::wstring, bool>{L"optExit", false}));
    EXPECT_EQ(seen[1], (std::pair<std::wstring, bool>{L"checkNotRemind", false}));
    EXPECT_EQ(seen[2], (std::pair<std::wstring, bool>{L"checkNotRemind", true}));
    EXPECT_TRUE(exit->IsSelected());
    EXPECT_FALSE(hide->IsSelected());    // one per group
    EXPECT_FALSE(check->GetCheck());     // toggled twice
    EXPECT_TRUE(Saw(*d.w, L"selectchanged", L"optExit"));
    // Clicking the selected radio option keeps it selected.
    ClickControl(*d.w, L"optExit");
    EXPECT_TRUE(exit->IsSelected());
}

TEST(WindowEvents, CloseButtonEscapeAndModalResult) {
    auto* w = new SkinWindow(SkinFolder(), L"dlg_message.xml", L"KovaOCRDialogClass");
    bool destroyed = false;
    w->deleteOnFinal = true;
    w->onNotify = [&](TNotifyUI&) {};
    ASSERT_TRUE(CreateSkinWindow(*w));
    HWND hwnd = w->GetHWND();
    Pump(100);
    ClickControl(*w, L"btnClose");   // the base closes the window
    Pump(200, [&] { return !IsWindow(hwnd); });
    EXPECT_FALSE(IsWindow(hwnd));
    (void)destroyed;

    Dialog esc(L"dlg_about.xml");
    HWND escWindow = esc->GetHWND();
    PostMessageW(escWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump(200, [&] { return !IsWindow(escWindow); });
    EXPECT_FALSE(IsWindow(escWindow));

    // ShowModal disables the owner, returns the value given to Close and
    // gives the owner back its input.
    Dialog owner(L"dlg_about.xml");
    SkinWindow modal(SkinFolder(), L"dlg_message.xml", L"KovaOCRDialogClass");
    ASSERT_TRUE(CreateSkinWindow(modal, owner->GetHWND(), false));
    bool ownerDisabled = false;
    modal.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"windowinit") {
            ownerDisabled = !IsWindowEnabled(owner->GetHWND());
            modal.Close(6);
        }
    };
    EXPECT_EQ(modal.ShowModal(), 6u);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner->GetHWND()));
    EXPECT_FALSE(IsWindow(modal.GetHWND()));
}

namespace {

// Clicks a menu item of an open menu by name.
bool ClickMenuItem(CMenuWnd* menu, const std::wstring& name) {
    CControlUI* item = menu->PaintManager().FindControl(name);
    if (!item) return false;
    menu->PaintManager().UpdateLayout();
    POINT pt = CenterOf(item);
    PostMessageW(menu->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    PostMessageW(menu->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    return true;
}

}  // namespace

TEST(WindowEvents, MenuItemsPostTheirNamesToTheWindow) {
    SkinWindow main(SkinFolder(), L"skin.xml", L"KovaOCRWindowClass");
    ASSERT_TRUE(main.Create(nullptr, L"KovaOCR", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0));
    Pump(100);
    const std::vector<std::pair<const wchar_t*, std::vector<std::pair<const wchar_t*, const wchar_t*>>>> menus = {
        {L"main_menu.xml", {{L"menuSetting", L"设置"}, {L"menuUpdate", L"检查更新"}, {L"menuAbout", L"关于我们"}}},
        {L"trayicon_menu.xml",
         {{L"menuShowMain", L"显示窗口"}, {L"menuPasteImage", L"识别剪贴板图片"}, {L"menuSetting", L"设置"},
          {L"menuExit", L"退出"}}},
    };
    for (const auto& [file, items] : menus) {
        for (const auto& [name, text] : items) {
            auto* menu = new CMenuWnd();
            ASSERT_TRUE(menu->Init(file, POINT{200, 200}, &main.PaintManager()));
            Pump(100);
            CControlUI* item = menu->PaintManager().FindControl(name);
            ASSERT_TRUE(item) << name;
            EXPECT_EQ(item->GetText(), text);
            // The tray menu is wider for its longest item, "识别剪贴板图片".
            EXPECT_EQ(item->GetFixedWidth(), std::wstring(file) == L"trayicon_menu.xml" ? 130 : 110);
            main.menuCommands.clear();
            ClickMenuItem(menu, name);
            Pump(300, [&] { return !main.menuCommands.empty() && !CMenuWnd::IsAlive(menu); });
            ASSERT_EQ(main.menuCommands.size(), 1u) << name;
            EXPECT_EQ(main.menuCommands[0], name);
            EXPECT_FALSE(CMenuWnd::IsAlive(menu));   // a chosen menu closes itself
        }
    }

    // The separator is no command; Esc closes a menu without one.
    auto* tray = new CMenuWnd();
    ASSERT_TRUE(tray->Init(L"trayicon_menu.xml", POINT{300, 300}, &main.PaintManager()));
    Pump(100);
    main.menuCommands.clear();
    ASSERT_TRUE(tray->PaintManager().FindControl(L"hrule"));
    ClickMenuItem(tray, L"hrule");
    Pump(150);
    EXPECT_TRUE(main.menuCommands.empty());
    EXPECT_TRUE(CMenuWnd::IsAlive(tray));
    PostMessageW(tray->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump(200, [&] { return !CMenuWnd::IsAlive(tray); });
    EXPECT_FALSE(CMenuWnd::IsAlive(tray));
    EXPECT_TRUE(main.menuCommands.empty());

    // A menu replaced before it was used goes away cleanly.
    auto* first = new CMenuWnd();
    ASSERT_TRUE(first->Init(L"main_menu.xml", POINT{100, 100}, &main.PaintManager()));
    CMenuWnd::DestroyMenu(first);
    EXPECT_FALSE(CMenuWnd::IsAlive(first));
    CMenuWnd::DestroyMenu(first);   // harmless when already gone
    DestroyWindow(main);
}

TEST(WindowEvents, TrayIconReportsToItsWindow) {
    SkinWindow main(SkinFolder(), L"skin.xml", L"KovaOCRWindowClass");
    ASSERT_TRUE(main.Create(nullptr, L"KovaOCR", WS_POPUP, 0, 0, 0, 0, 0));   // hidden, as with /autorun
    Pump(100);
    ASSERT_TRUE(main.PaintManager().IsTrayIconAdded());
    // The icon exists for this window under id 1 with the layout's tip.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = main.GetHWND();
    nid.uID = 1;
    nid.uFlags = NIF_TIP;
    wcscpy(nid.szTip, L"KovaOCR文字识别");
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
    // A right click on the icon in the notification area reaches the window
    // as WM_TRAY_NOTIFY with the mouse message in lParam. Under Wine without
    // a desktop tray the icons live in Wine's own tray window.
    HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    if (!tray) {
        DestroyWindow(main);
        GTEST_SKIP() << "no notification area window to click";
    }
    for (HWND icon = GetWindow(tray, GW_CHILD); icon; icon = GetWindow(icon, GW_HWNDNEXT)) {
        PostMessageW(icon, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
        PostMessageW(icon, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    Pump(1000, [&] { return main.customMessages.size() >= 2; });
    ASSERT_EQ(main.customMessages.size(), 2u);
    EXPECT_EQ(main.customMessages[0], (std::pair<UINT, LPARAM>{2708, WM_RBUTTONDOWN}));
    EXPECT_EQ(main.customMessages[1], (std::pair<UINT, LPARAM>{2708, 517}));
    DestroyWindow(main);
    // The icon goes with the window.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid));
}
