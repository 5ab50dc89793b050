// Controls inside real windows: tabs, drop-down list, hot-key field, text
// boxes, lists built from a row layout, visibility of hosted windows, DPI.
#include <gtest/gtest.h>

#include <memory>

#include "skin_windows.h"
#include "test_support.h"

#include <commctrl.h>

using namespace toolkit;
using namespace skin_test;

namespace {

std::wstring SkinFolder() { return testing_support::BinFolder() + L"\\skin\\"; }

// Owns one skin window for the length of a test. Creation failures are recorded with EXPECT,
// because a constructor cannot use gtest's ASSERT macros, so the test body still runs afterwards.
struct Window {
    std::unique_ptr<SkinWindow> w;
    Window(const wchar_t* file, const wchar_t* cls = L"KovaOCRDialogClass") {
        w = std::make_unique<SkinWindow>(SkinFolder(), file, cls);
        w->passClicksToBase = false;
        EXPECT_TRUE(CreateSkinWindow(*w));
        Pump(150);
    }
    ~Window() {
        // A test may already have closed the window, hence the check. The pump afterwards lets
        // remaining messages be handled before the SkinWindow object is freed.
        if (IsWindow(w->GetHWND())) DestroyWindow(w->GetHWND());
        Pump(20);
    }
    SkinWindow* operator->() { return w.get(); }
    template <class T>
    T* Get(const wchar_t* name, const wchar_t* kind) {
        // Asks the control for the interface by name before casting, so a missing control or one
        // of another kind gives null instead of a wrongly typed pointer. The kind must match T,
        // since nothing else checks the cast.
        CControlUI* c = w->FindControl(name);
        return c ? static_cast<T*>(c->GetInterface(kind)) : nullptr;
    }
};

}  // namespace

// Selection and animation are separate states: the index changes inside SelectItem, while the page
// position is meaningful only after IsAnimating turns false.
TEST(Controls, AnimatedTabSelectsAtOnceAndSettles) {
    Window main(L"skin.xml", L"KovaOCRWindowClass");
    auto* tab = main.Get<CAnimationTabLayoutUI>(L"tabMain", L"AnimationTabLayout");
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(tab->SelectItem(5));
    EXPECT_EQ(tab->GetCurSel(), 5);   // readable at once, while the page still slides in
    EXPECT_TRUE(tab->IsAnimating());
    Pump(1000, [&] { return !tab->IsAnimating(); });
    EXPECT_FALSE(tab->IsAnimating());
    RECT page = tab->GetItemAt(5)->GetPos();
    EXPECT_EQ(page.left, tab->GetPos().left);   // at rest in place
    // The tab has pages 0 to 5, so 6 and -1 lie just outside on either side. Both are refused and
    // the selection stays at 5.
    EXPECT_FALSE(tab->SelectItem(6));
    EXPECT_FALSE(tab->SelectItem(-1));
    EXPECT_EQ(tab->GetCurSel(), 5);
}

TEST(Controls, DropDownListSelection) {
    Window d(L"dlg_setting.xml");
    auto* combo = d.Get<CComboUI>(L"comboMaxSize", L"Combo");
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->SelectItem(2, true));
    EXPECT_EQ(combo->GetText(), L"4096px");
    // The ASSERT guards the back() calls below, which must not run on an empty list.
    ASSERT_FALSE(d->notifications.empty());
    EXPECT_EQ(d->notifications.back().type, L"itemselect");
    EXPECT_EQ(d->notifications.back().wParam, 2u);
    size_t seen = d->notifications.size();
    EXPECT_TRUE(combo->SelectItem(2, true));   // no change, no notification
    EXPECT_EQ(d->notifications.size(), seen);
    // Index 3 is one past the last entry; the refusal must leave the earlier choice of 2 in place.
    EXPECT_FALSE(combo->SelectItem(3, true));
    EXPECT_EQ(combo->GetCurSel(), 2);

    // With the mouse: open the list and choose the first item.
    ClickControl(*d.w, L"comboMaxSize");
    ASSERT_TRUE(combo->IsDropped());
    // The open list is a top-level window of its own, so it is looked up by class name and not
    // among the dialog's controls.
    HWND drop = FindWindowW(L"KovaToolkitDropList", nullptr);
    ASSERT_TRUE(drop);
    // Client point (10, 5) lies in the first row. The release alone makes the choice, and the
    // selection moves from 2 to 0, so a new itemselect must follow.
    PostMessageW(drop, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
    Pump(150);
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(d->notifications.back().type, L"itemselect");
    EXPECT_EQ(d->notifications.back().wParam, 0u);
}

TEST(Controls, HotKeyFieldKeepsRegistrationModifiers) {
    Window d(L"dlg_setting.xml");
    auto* field = d.Get<CHotKeyUI>(L"HotKey", L"HotKey");
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->GetNativeWindow());
    // SetHotKey takes MOD_ flags. Control and shift are 2 | 4 = 6 here but 2 | 1 = 3 in the native
    // field, so a value passed on unconverted would come back as another combination.
    field->SetHotKey('A', MOD_CONTROL | MOD_SHIFT);
    EXPECT_EQ(field->GetHotKeyCode(), 'A');
    EXPECT_EQ(field->GetHotKeyModifiers(), MOD_CONTROL | MOD_SHIFT);
    // What the user types lands in the native field in its own flags; the
    // toolkit hands it out ready for RegisterHotKey.
    SendMessageW(field->GetNativeWindow(), HKM_SETHOTKEY, MAKEWORD(VK_F9, HOTKEYF_ALT | HOTKEYF_CONTROL), 0);
    EXPECT_EQ(field->GetHotKeyCode(), VK_F9);
    EXPECT_EQ(field->GetHotKeyModifiers(), MOD_ALT | MOD_CONTROL);
    // Key 0 with no modifiers clears the field, and its text becomes empty rather than naming a
    // key.
    field->SetHotKey(0, 0);
    EXPECT_EQ(field->GetHotKeyCode(), 0);
    EXPECT_EQ(field->GetText(), L"");
}

TEST(Controls, TextBoxesHoldTextSelectAndCopy) {
    Window main(L"skin.xml", L"KovaOCRWindowClass");
    auto* text = main.Get<CRichEditUI>(L"ocrText", L"RichEdit");
    ASSERT_TRUE(text);
    HWND native = text->GetNativeWindow();
    ASSERT_TRUE(native);
    EXPECT_TRUE(GetWindowLongW(native, GWL_STYLE) & ES_READONLY);
    std::wstring body = L"第一行\n第二行 second line";
    text->SetText(body);
    // The lone line feed that was set comes back as a carriage return and line feed, so callers
    // must not expect the exact string they passed in.
    EXPECT_EQ(text->GetText(), L"第一行\r\n第二行 second line");
    // The read-only box still selects and copies.
    SendMessageW(native, EM_SETSEL, 0, -1);
    SendMessageW(native, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(main.w->GetHWND()));
    // The clipboard keeps ownership of this handle: the text is copied into a string and the
    // memory unlocked before closing, and the handle is never freed here.
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, L"第一行\r\n第二行 second line");

    // Native boxes follow the page: hidden on page 0, shown on page 4.
    main.w->PaintManager().UpdateLayout();
    // The native box is a real child window, so not painting its page is not enough to hide it;
    // UpdateLayout has to carry the page's visibility over to it.
    EXPECT_FALSE(IsWindowVisible(native));
    static_cast<CTabLayoutUI*>(main.w->FindControl(L"tabMain"))->SelectItem(4);
    Pump(500);
    EXPECT_TRUE(IsWindowVisible(native));

    // A long text gets a scroll range; scrolling the box moves the bar.
    std::wstring longText;
    // 200 lines are meant to exceed the box height, as only overflowing text yields a range above
    // 0.
    for (int i = 0; i < 200; ++i) longText += L"line " + std::to_wstring(i) + L"\r\n";
    text->SetText(longText);
    main.w->PaintManager().UpdateLayout();
    CScrollBarUI* bar = text->GetVerticalScrollBar();
    EXPECT_GT(bar->GetScrollRange(), 0);
    EXPECT_EQ(bar->GetScrollPos(), 0);
    SendMessageW(native, EM_LINESCROLL, 0, 50);
    // Brings the bar to the box's new position explicitly, so the check does not depend on a
    // scroll notification arriving.
    text->UpdateScrollFromNative();
    EXPECT_GT(bar->GetScrollPos(), 0);
    // The bar must stand above 0 before this call: SetScrollPos returns early on an unchanged
    // position and would not move the box.
    bar->SetScrollPos(0);   // dragging the bar to the top scrolls the box back
    EXPECT_EQ(SendMessageW(native, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    Window setting(L"dlg_setting.xml");
    auto* edit = setting.Get<CEditUI>(L"SavePath", L"Edit");
    ASSERT_TRUE(edit);
    edit->SetText(L"D:\\识别结果");
    EXPECT_EQ(edit->GetText(), L"D:\\识别结果");
    edit->SetVisible(false);
    // As with page changes, the native edit window follows SetVisible once the layout has been
    // updated.
    setting.w->PaintManager().UpdateLayout();
    EXPECT_FALSE(IsWindowVisible(edit->GetNativeWindow()));
}

TEST(Controls, ListRowsFromOneParsedLayout) {
    Window main(L"skin.xml", L"KovaOCRWindowClass");
    auto* list = main.Get<CListUI>(L"listFiles", L"List");
    ASSERT_TRUE(list);
    CDialogBuilder builder;
    std::vector<CControlUI*> rows;
    for (int i = 0; i < 3; ++i) {
        // The first pass loads the row's XML; later passes build from what the builder already
        // holds, so three rows cost one parse.
        CControlUI* row = builder.IsLoaded() ? builder.Create(nullptr, &main.w->PaintManager())
                                             : builder.Create(L"file_list_item.xml", nullptr, nullptr, &main.w->PaintManager());
        ASSERT_TRUE(row);
        ASSERT_TRUE(list->Add(row));
        // Every row contains the same control names, so the search has to start at the row and not
        // at the window.
        main.w->PaintManager().FindSubControlByName(row, L"fileName")->SetText(L"C:\\pictures\\" + std::to_wstring(i) + L".png");
        rows.push_back(row);
    }
    EXPECT_EQ(builder.ParseCount(), 1);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_NE(rows[0], rows[1]);

    // The list's page must be shown and settled before CenterOf is read, or the click would land
    // where the button is not.
    static_cast<CTabLayoutUI*>(main.w->FindControl(L"tabMain"))->SelectItem(5);
    Pump(500);
    // A click on the second row's button names the button; its row gives the index.
    CControlUI* button = main.w->PaintManager().FindSubControlByName(rows[1], L"btnDiff");
    CControlUI* clicked = nullptr;
    main.w->onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"click") clicked = msg.pSender;
    };
    POINT pt = CenterOf(button);
    // The messages go to the main window, which finds the button from the coordinates. Being
    // posted, they take effect only during the Pump below.
    PostMessageW(main.w->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    PostMessageW(main.w->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    Pump(100);
    ASSERT_EQ(clicked, button);
    // Walks up from the button until a parent answers to ListContainerElement; running out of
    // parents leaves null, which the ASSERT catches.
    CControlUI* row = clicked;
    while (row && !row->GetInterface(L"ListContainerElement")) row = row->GetParent();
    ASSERT_TRUE(row);
    EXPECT_EQ(list->GetItemIndex(row), 1);
    EXPECT_EQ(static_cast<CListContainerElementUI*>(row)->GetIndex(), 1);

    // The pointers in rows, button, clicked and row belong to the removed rows, so none of them
    // may be used after this.
    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    Pump(50);   // no stale pointers to the removed rows
}

TEST(Controls, AllWindowsScaleToTheGivenDpi) {
    Window main(L"skin.xml", L"KovaOCRWindowClass");
    RECT before;
    GetWindowRect(main.w->GetHWND(), &before);
    // The setting is shared by all windows, so it has to be reset before the test ends, or later
    // tests would start at 192 DPI.
    CPaintManagerUI::SetAllDPI(192);
    RECT after;
    GetWindowRect(main.w->GetHWND(), &after);
    // 192 / 96 = 2, so the outer width doubles exactly.
    EXPECT_EQ(after.right - after.left, 2 * (before.right - before.left));
    EXPECT_EQ(main.w->PaintManager().GetCaptionRect().bottom, 148);
    Window later(L"dlg_message.xml");   // windows opened afterwards start at 192 DPI
    EXPECT_EQ(later.w->PaintManager().GetInitSize().cx, 760);
    CPaintManagerUI::SetAllDPI(0);   // back to the monitor's DPI (96 here)
    GetWindowRect(main.w->GetHWND(), &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST(Controls, TextPaneSeparatorDragsWithinLimits) {
    Window d(L"dlg_diff.xml");
    CControlUI* pane = d->FindControl(L"ocrText")->GetParent();
    d->PaintManager().UpdateLayout();
    const RECT start = pane->GetPos();
    ASSERT_EQ(start.right - start.left, 240);
    // Reads the pane's current position on each call, so a second drag works on the resized pane.
    // The layout is updated at the end because the new width shows in GetPos only after that.
    auto drag = [&](int fromX, int toX) {
        int y = (pane->GetPos().top + pane->GetPos().bottom) / 2;
        PostMessageW(d->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, y));
        PostMessageW(d->GetHWND(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, y));
        PostMessageW(d->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(toX, y));
        Pump(100);
        d->PaintManager().UpdateLayout();
    };
    // The pointer moves by -100, from +2 to -98 relative to the edge, so the width goes from 240
    // to 340 while the right edge stays put.
    drag(start.left + 2, start.left - 98);   // the left edge moves left: the pane grows
    EXPECT_EQ(pane->GetPos().right - pane->GetPos().left, 340);
    EXPECT_EQ(pane->GetPos().right, start.right);
    // A move of 398 to the right would leave 340 - 398 = -58, so the width stops at the minimum of
    // 160.
    drag(pane->GetPos().left + 2, pane->GetPos().left + 400);   // never below its minimum
    EXPECT_EQ(pane->GetPos().right - pane->GetPos().left, 160);
}
