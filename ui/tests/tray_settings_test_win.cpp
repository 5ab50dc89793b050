// The window in the notification area and its dialogs: close button and
// close prompt, tray icon and menus, hotkey and the settings dialog.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/app_settings.h"
#include "plugins.h"
#include "prompts.h"
#include "settings_values.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

// Every test starts from ResetWorld. There is no TearDown, so what a test takes from the system,
// such as a registry value or a thread, it has to give back itself. Several tests compare
// Messages() or ShellCalls() with an exact count without clearing them first, and so rely on that
// reset.
class TraySettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(); }

    // Whether the combination is taken: registering it elsewhere fails then.
    static bool HotKeyTaken(UINT modifiers, UINT key) {
        // A combination has one holder in the whole session, so a failed registration is read as
        // "taken", even when the holder is a window of this same process.
        if (!RegisterHotKey(nullptr, 0x3FFF, modifiers, key)) return true;
        // The probe must let go at once, or it would hold the combination itself and the window
        // under test could not register it.
        UnregisterHotKey(nullptr, 0x3FFF);
        return false;
    }

    // Opens the settings dialog from the menu and runs action inside it.
    void InSettings(Window& w, std::function<void(CSmallDialog&)> action) {
        // The action is armed before the command is posted, so it is waiting when the dialog comes
        // up.
        auto done = WhenDialogAppears(std::move(action));
        PostMenuCommand(w.hwnd(), L"menuSetting");
        // The wait needs both the finished action and the vanished dialog, so the action has to
        // close the dialog itself; otherwise the wait runs to its limit.
        Pump(10000, [&] { return *done && !FindWindowW(L"KovaOCRDialogClass", nullptr); });
        EXPECT_TRUE(*done);
    }
};

}  // namespace

TEST_F(TraySettingsTest, ClosePromptCancelKeepsTheWindow) {
    Window w;
    auto asked = WhenDialogAppears([](CSmallDialog& d) {
        EXPECT_TRUE(d.IsChecked(L"optHide"));  // follows HideWhenClose 1
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
    });
    ASSERT_TRUE(w.Click(L"btnClose"));
    // No Pump stands between the click and this check: the prompt has to be answered by the time
    // Click returns.
    EXPECT_TRUE(*asked);
    EXPECT_TRUE(w.alive());
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));
    EXPECT_EQ(ReadIni(L"HideWhenClose"), L"");
}

TEST_F(TraySettingsTest, ClosePromptExitEndsTheProgramAndRemembersIt) {
    Window w;
    auto asked = WhenDialogAppears([](CSmallDialog& d) {
        // A failed ASSERT inside the lambda leaves only the lambda; the test around it goes on.
        ASSERT_TRUE(d.Find(L"optExit")->Activate());
        ASSERT_TRUE(d.Find(L"btnYes")->Activate());
    });
    ASSERT_TRUE(w.Click(L"btnClose"));
    EXPECT_TRUE(*asked);
    Pump(2000, [&] { return !w.alive(); });
    EXPECT_FALSE(w.alive());
    // The choice has to reach both the settings in memory and the ini file, so each is checked.
    EXPECT_EQ(Settings().hideWhenClose, 0);
    EXPECT_EQ(ReadIni(L"HideWhenClose"), L"0");
}

TEST_F(TraySettingsTest, NotRemindingHidesWithoutAskingNextTime) {
    Window w;
    auto asked = WhenDialogAppears([](CSmallDialog& d) {
        ASSERT_TRUE(d.Find(L"checkNotRemind")->Activate());
        ASSERT_TRUE(d.Find(L"btnYes")->Activate());
    });
    ASSERT_TRUE(w.Click(L"btnClose"));
    EXPECT_TRUE(*asked);
    EXPECT_FALSE(IsWindowVisible(w.hwnd()));
    // A destroyed window is not visible either, so this check is what tells hiding from exiting.
    EXPECT_TRUE(w.alive());
    EXPECT_EQ(ReadIni(L"RemindWhenClose"), L"0");

    // Shown again first, or the check after the next click would pass even if the click did
    // nothing.
    ShowWindow(w.hwnd(), SW_SHOW);
    ASSERT_TRUE(w.Click(L"btnClose"));  // no prompt this time
    EXPECT_FALSE(IsWindowVisible(w.hwnd()));

    // With HideWhenClose 0 the window closes at once.
    Settings().hideWhenClose = 0;
    // HideWhenClose was changed in memory and not in the ini file, so the click has to go by the
    // current Settings().
    ShowWindow(w.hwnd(), SW_SHOW);
    ASSERT_TRUE(w.Click(L"btnClose"));
    Pump(2000, [&] { return !w.alive(); });
    EXPECT_FALSE(w.alive());
}

TEST_F(TraySettingsTest, TrayClicksAndMenus) {
    Window w;
    // Minimised first and hidden second, the window is both hidden and iconic. That state tells
    // the menu command, which just shows it, from the tray click, which also restores it.
    ShowWindow(w.hwnd(), SW_MINIMIZE);
    ShowWindow(w.hwnd(), SW_HIDE);
    PostMenuCommand(w.hwnd(), L"menuShowMain");
    Pump(200);
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));
    EXPECT_TRUE(IsIconic(w.hwnd()));  // shown, still minimised

    ShowWindow(w.hwnd(), SW_HIDE);
    // The mouse message travels in lParam, as in a notification from the shell. SendMessageW
    // returns after the handler has run, so no Pump is needed before the checks.
    SendMessageW(w.hwnd(), toolkit::WM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));
    EXPECT_FALSE(IsIconic(w.hwnd()));  // shown and restored

    SendMessageW(w.hwnd(), toolkit::WM_TRAY_NOTIFY, 0, WM_RBUTTONUP);
    Pump(200);
    // ASSERT, because the next lines dereference the menu window.
    ASSERT_TRUE(toolkit::CMenuWnd::IsAlive(w.frame().MenuWindow()));
    EXPECT_TRUE(IsWindowVisible(w.frame().MenuWindow()->GetHWND()));
    // The two menus are told apart by their items: menuExit is in the tray menu, and menuAbout
    // without menuExit marks the one from btnMenu.
    EXPECT_NE(w.frame().MenuWindow()->FindControl(L"menuExit"), nullptr);
    // A second menu replaces the first.
    ASSERT_TRUE(w.Click(L"btnMenu"));
    Pump(200);
    ASSERT_TRUE(toolkit::CMenuWnd::IsAlive(w.frame().MenuWindow()));
    EXPECT_NE(w.frame().MenuWindow()->FindControl(L"menuAbout"), nullptr);
    EXPECT_EQ(w.frame().MenuWindow()->FindControl(L"menuExit"), nullptr);

    // The command goes straight to the main window, which acts on it although the menu now open
    // has no such item.
    PostMenuCommand(w.hwnd(), L"menuExit");
    Pump(2000, [&] { return !w.alive(); });
    EXPECT_FALSE(w.alive());
}

// Explorer restarted: the new taskbar has no icons until their windows add
// them again on its "TaskbarCreated" broadcast.
TEST_F(TraySettingsTest, TrayIconIsAddedAgainWhenTheTaskbarComesBack) {
    Window w;
    ASSERT_TRUE(w.frame().PaintManager().IsTrayIconAdded());
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = w.hwnd();
    // The shell finds an icon by window and ID together, so this must be the ID the program adds
    // its icon with.
    icon.uID = 1;
    // With no flags set, NIM_MODIFY changes nothing, yet it fails when the icon does not exist.
    // That makes it a probe of the shell's own view.
    auto present = [&] { return Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE; };
    ASSERT_TRUE(present());
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &icon));  // gone with the old taskbar
    ASSERT_FALSE(present());

    ShowWindow(w.hwnd(), SW_HIDE);  // closed to the tray: the icon is the only way back
    DWORD_PTR ignored = 0;
    // The registered name yields the same message number in every process, and a broadcast also
    // reaches hidden top-level windows. This one goes to other programs' windows too, so the
    // timeout keeps a hung one from blocking the test.
    SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 5000,
                        &ignored);
    Pump(200);
    EXPECT_TRUE(present());
    // The probe asks the shell, this asks the window's own record; the two have to agree again.
    EXPECT_TRUE(w.frame().PaintManager().IsTrayIconAdded());
    // It works as before.
    SendMessageW(w.hwnd(), toolkit::WM_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));
}

TEST_F(TraySettingsTest, AboutShowsTheVersionAndOpensTheSite) {
    // The version the installer recorded for the machine; where it recorded
    // none, or a blank one, the version this program was built as.
    HKEY product = nullptr;
    // The test writes below HKEY_LOCAL_MACHINE, so it needs the rights for that and stops here
    // without them.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\KovaOCR", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                              &product, nullptr),
              ERROR_SUCCESS);
    wchar_t earlier[64] = {};
    // One character is held back so that a value stored without a terminator still ends in the
    // zeroed buffer: 128 bytes less 2 leaves 126, or 63 characters.
    DWORD earlierSize = sizeof earlier - sizeof(wchar_t);
    const bool hadVersion =
        RegQueryValueExW(product, L"Version", nullptr, nullptr, reinterpret_cast<BYTE*>(earlier), &earlierSize) ==
        ERROR_SUCCESS;
    // The recorded version is put back by a destructor because a failed ASSERT returns from the
    // middle of the test. The value points into earlier, which is declared before the guard and so
    // outlives it.
    struct Restore {
        HKEY key;
        bool had;
        const wchar_t* value;
        ~Restore() {
            if (had) RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                    DWORD((wcslen(value) + 1) * sizeof(wchar_t)));
            else RegDeleteValueW(key, L"Version");
            RegCloseKey(key);
        }
    } restore{product, hadVersion, earlier};
    const struct {
        const wchar_t* recorded;  // null: none
        std::wstring shown;
    } cases[] = {{L"2.1.0.7", L"2.1.0.7"}, {L"  ", KOVA_PROGRAM_VERSION}, {nullptr, KOVA_PROGRAM_VERSION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded ? "recorded" : "none recorded");
        if (c.recorded)
            ASSERT_EQ(RegSetValueExW(product, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.recorded),
                                     DWORD((wcslen(c.recorded) + 1) * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        else
            RegDeleteValueW(product, L"Version");
        // Each round expects exactly one shell call, so those of the round before have to go.
        ShellCalls().clear();
        Window w;
        std::wstring site, version;
        auto shown = WhenDialogAppears([&](CSmallDialog& d) {
            // The texts are copied while the dialog is open, since its controls are not there to
            // ask after btnClose.
            site = d.Find(L"buttonSite")->GetText();
            version = d.Find(L"LabelVersion")->GetText();
            ASSERT_TRUE(d.Find(L"buttonSite")->Activate());
            ASSERT_TRUE(d.Find(L"btnClose")->Activate());
        });
        PostMenuCommand(w.hwnd(), L"menuAbout");
        Pump(5000, [&] { return *shown && !FindWindowW(L"KovaOCRDialogClass", nullptr); });
        ASSERT_TRUE(*shown);
        ASSERT_EQ(ShellCalls().size(), 1u);
        // The address opened has to be the very text the button shows.
        EXPECT_EQ(ShellCalls()[0].file, site);
        EXPECT_EQ(version, c.shown);
    }
}

TEST_F(TraySettingsTest, AboutOpensTheThirdPartyNoticesBesideTheProgram) {
    Window w;
    auto shown = WhenDialogAppears([&](CSmallDialog& d) {
        ASSERT_TRUE(d.Find(L"buttonNotices"));
        ASSERT_TRUE(d.Find(L"buttonNotices")->Activate());
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
    });
    PostMenuCommand(w.hwnd(), L"menuAbout");
    Pump(5000, [&] { return *shown && !FindWindowW(L"KovaOCRDialogClass", nullptr); });
    ASSERT_TRUE(*shown);
    ASSERT_EQ(ShellCalls().size(), 1u);
    // The notices are opened by their full path in the install folder, so the current directory
    // plays no part.
    EXPECT_EQ(ShellCalls()[0].file, Environment().installFolder + L"\\THIRD-PARTY-NOTICES.txt");
}

TEST_F(TraySettingsTest, WaitingInstallerIsOfferedOnceAndOnlyAStartedOneEndsTheProgram) {
    for (bool started : {false, true}) {
        SCOPED_TRACE(started ? "installer started" : "answered no");
        int offers = 0, dailyChecks = 0;
        UpdateServicePlugin& update = Plugins().update;
        // The hooks are in place before the window is created, because the offer is made as the
        // program starts up.
        update.hasWaitingInstaller = [] { return true; };
        update.askAndInstall = [&](HWND) {
            ++offers;
            return started;
        };
        update.dailyCheck = [&] { ++dailyChecks; };
        // Declared after the counters the hooks refer to, the window is destroyed before them at
        // the end of each round.
        Window w;
        // A fixed wait instead of a condition, so that a second offer would have time to come and
        // be counted.
        Pump(500);
        EXPECT_EQ(offers, 1);
        EXPECT_EQ(w.alive(), !started) << "\"No\" keeps the program running; a started installer needs it gone";
        // The daily check follows a "No", giving 1; once an installer has started, the program is
        // ending and the count stays 0.
        EXPECT_EQ(dailyChecks, started ? 0 : 1);
    }
}

TEST_F(TraySettingsTest, HotkeyRegistrationFollowsTheSetting) {
    // Set before the window exists, since the window registers the hotkey it finds in the settings
    // when it is created.
    Settings().hotKey = int(ComposeHotKey(VK_F9, MOD_CONTROL));
    {
        Window w;
        EXPECT_TRUE(HotKeyTaken(MOD_CONTROL, VK_F9));
        // The hotkey starts a capture owned by the main window.
        std::vector<HWND> owners;
        Plugins().capture.start = [&](HWND owner) { owners.push_back(owner); };
        // No key is pressed: the handler gets the hotkey's ID, 1, in wParam and nothing in lParam.
        SendMessageW(w.hwnd(), WM_HOTKEY, 1, 0);
        EXPECT_EQ(owners, std::vector<HWND>{w.hwnd()});
        EXPECT_EQ(w.frame().mode, ScreenshotOcr);
        EXPECT_TRUE(Messages().empty());
        // The hook refers to owners, which ends with this block, so it must not stay behind.
        Plugins().capture.start = nullptr;
    }
    EXPECT_FALSE(HotKeyTaken(MOD_CONTROL, VK_F9));  // released with the window
    // Zero means no hotkey. The probe below uses the former combination, which a new window must
    // not take up again.
    Settings().hotKey = 0;
    Window w;
    EXPECT_FALSE(HotKeyTaken(MOD_CONTROL, VK_F9));
}

TEST_F(TraySettingsTest, SettingsClicksTakeEffectAtOnce) {
    Settings().canUpdate = 1;
    Settings().useHighQuality = 1;
    Settings().hideWhenClose = 1;
    Settings().maxImageSize = 3000;  // edited by hand: the layout's 2048px stays selected
    Window w;
    // Starts at a value that is no index, so the check after the dialog fails if the action never
    // ran.
    int shownIndex = -2;
    InSettings(w, [&](CSmallDialog& d) {
        // The cast is not checked at run time, so the interface name asked for has to match the
        // class it is cast to.
        auto* combo = static_cast<toolkit::CComboUI*>(d.Find(L"comboMaxSize")->GetInterface(L"Combo"));
        shownIndex = combo->GetCurSel();
        EXPECT_TRUE(d.IsChecked(L"optAutoUpdate"));
        EXPECT_TRUE(d.IsChecked(L"optHideWindow"));
        // Activate toggles a check box: CanUpdate was 1, so this click has to write 0.
        ASSERT_TRUE(d.Find(L"optAutoUpdate")->Activate());
        ASSERT_TRUE(d.Find(L"optUseHighQuality")->Activate());
        ASSERT_TRUE(d.Find(L"optExit")->Activate());
        // The list positions stand for sizes: position 1 is 2048 and position 2 is 4096, the
        // number expected in the ini file.
        combo->SelectItem(2, true);
        // Written before the dialog closes.
        EXPECT_EQ(ReadIni(L"CanUpdate"), L"0");
        EXPECT_EQ(ReadIni(L"UseHighQuality"), L"0");
        EXPECT_EQ(ReadIni(L"HideWhenClose"), L"0");
        EXPECT_EQ(ReadIni(L"MaxImageSize"), L"4096");
        // The shrink switch waits for the close button: the system close drops it.
        ASSERT_TRUE(d.Find(L"optCompressedSize")->Activate());
        // Posted rather than sent, so the action ends before the dialog starts to close.
        PostMessageW(d.GetHWND(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(shownIndex, 1);
    EXPECT_EQ(Settings().canUpdate, 0);
    EXPECT_EQ(Settings().useHighQuality, 0);
    EXPECT_EQ(Settings().hideWhenClose, 0);
    EXPECT_EQ(Settings().maxImageSize, 4096);
    EXPECT_EQ(Settings().compressedSizeLimit, 0);
    EXPECT_EQ(ReadIni(L"CompressedSizeLimit"), L"");
}

TEST_F(TraySettingsTest, SettingsCloseButtonAppliesFolderHotkeyAndShrinking) {
    Settings().hotKey = int(ComposeHotKey(VK_F8, 0));
    std::wstring folder = Profile().path(L"results");
    CreateDirectoryW(folder.c_str(), nullptr);
    Window w;
    // Proves that F8 was held to begin with; without this, finding it free later would say
    // nothing.
    ASSERT_TRUE(HotKeyTaken(0, VK_F8));

    // A folder that does not exist keeps the dialog open.
    bool stayed = false;
    InSettings(w, [&](CSmallDialog& d) {
        d.Find(L"SavePath")->SetText(Profile().path(L"no such folder"));
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
        // Gives a wrongly accepted close the time to destroy the window, so that IsWindow below
        // can notice it.
        Pump(100);
        stayed = IsWindow(d.GetHWND()) != FALSE;
        // Checked first because back() on an empty list is undefined.
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back().key, L"SavePathNotExist");
        // The same dialog is now corrected and closed by the button, which applies folder, hotkey
        // and shrink switch together.
        d.Find(L"SavePath")->SetText(folder);
        auto* hotKey = static_cast<toolkit::CHotKeyUI*>(d.Find(L"HotKey")->GetInterface(L"HotKey"));
        hotKey->SetHotKey('A', MOD_CONTROL | MOD_SHIFT);
        ASSERT_TRUE(d.Find(L"optCompressedSize")->Activate());
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Settings().savePath, folder);
    EXPECT_EQ(ReadIni(L"SavePath"), folder);
    EXPECT_EQ(Settings().hotKey, int(ComposeHotKey('A', MOD_CONTROL | MOD_SHIFT)));
    // The ini file keeps the combined key and modifiers as one decimal number.
    EXPECT_EQ(ReadIni(L"HotKey"), std::to_wstring(Settings().hotKey));
    // Changing the hotkey has two halves: the old combination is released and the new one
    // registered, without a restart.
    EXPECT_FALSE(HotKeyTaken(0, VK_F8));
    EXPECT_TRUE(HotKeyTaken(MOD_CONTROL | MOD_SHIFT, 'A'));
    EXPECT_EQ(Settings().compressedSizeLimit, 1);

    // Reopened, the dialog shows the new hotkey; cleared, no hotkey is left.
    InSettings(w, [&](CSmallDialog& d) {
        auto* hotKey = static_cast<toolkit::CHotKeyUI*>(d.Find(L"HotKey")->GetInterface(L"HotKey"));
        EXPECT_EQ(hotKey->GetHotKeyCode(), 'A');
        EXPECT_EQ(hotKey->GetHotKeyModifiers(), MOD_CONTROL | MOD_SHIFT);
        // Key 0 with no modifiers clears the control, which is saved as the number 0.
        hotKey->SetHotKey(0, 0);
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
    });
    EXPECT_EQ(Settings().hotKey, 0);
    EXPECT_EQ(ReadIni(L"HotKey"), L"0");
    EXPECT_FALSE(HotKeyTaken(MOD_CONTROL | MOD_SHIFT, 'A'));
}

TEST_F(TraySettingsTest, HotkeyHeldByAnotherProgramIsReportedAndTheOldOneKept) {
    Settings().hotKey = int(ComposeHotKey(VK_F8, 0));
    Window w;
    ASSERT_TRUE(HotKeyTaken(0, VK_F8));
    // The hotkey above was set in memory alone, so the ini file may differ from it. The test
    // compares with what the file held, whatever that was.
    const std::wstring savedBefore = ReadIni(L"HotKey");

    // Another program's thread holds Ctrl+Alt+K until the test ends.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr), release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool registered = false;
    // A hotkey registered without a window belongs to the thread that registered it, and that
    // thread has to unregister it. So this one stays alive, waiting, until the test is done.
    std::thread other([&] {
        registered = RegisterHotKey(nullptr, 0x2001, MOD_CONTROL | MOD_ALT, 'K') != FALSE;
        // Signalled after registered is written, so the test reads the finished result once its
        // wait succeeds.
        SetEvent(held);
        WaitForSingleObject(release, 30000);
        if (registered) UnregisterHotKey(nullptr, 0x2001);
    });
    WaitForSingleObject(held, 5000);
    ASSERT_TRUE(registered);

    bool stayed = false;
    UINT shownKey = 0, shownModifiers = 0;
    InSettings(w, [&](CSmallDialog& d) {
        auto* hotKey = static_cast<toolkit::CHotKeyUI*>(d.Find(L"HotKey")->GetInterface(L"HotKey"));
        hotKey->SetHotKey('K', MOD_CONTROL | MOD_ALT);
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
        Pump(100);
        stayed = IsWindow(d.GetHWND()) != FALSE;
        // Read after the refused close: the control has to show F8 again and not the refused
        // Ctrl+Alt+K.
        shownKey = hotKey->GetHotKeyCode();
        shownModifiers = hotKey->GetHotKeyModifiers();
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());  // the old key is back: this closes
    });
    // The order matters: the signal lets the thread finish, join waits for it, and only then may
    // the events it uses be closed.
    SetEvent(release);
    other.join();
    CloseHandle(held);
    CloseHandle(release);

    EXPECT_TRUE(stayed) << "the dialog stays open to pick another key";
    // Exactly one message, so the second close, with the old key back in the control, must not
    // report anything.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].key, L"HotKeyInUse");
    EXPECT_EQ(shownKey, UINT(VK_F8));
    EXPECT_EQ(shownModifiers, 0u);
    EXPECT_EQ(Settings().hotKey, int(ComposeHotKey(VK_F8, 0)));
    EXPECT_EQ(ReadIni(L"HotKey"), savedBefore) << "nothing saved";
    EXPECT_TRUE(HotKeyTaken(0, VK_F8)) << "the old key still works";
}

TEST_F(TraySettingsTest, AutorunCheckBoxWritesAndDeletesTheRunValue) {
    const wchar_t* runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    // Starts without the value, so that the first click switches autorun on. The result is ignored
    // because the value may not exist.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, L"KovaOCR");
    auto value = [&] {
        wchar_t text[2048] = {};
        DWORD size = sizeof text;
        // The size is given in bytes, 4096 for 2048 characters. A value that is not a string
        // counts as none as well.
        if (RegGetValueW(HKEY_CURRENT_USER, runKey, L"KovaOCR", RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
            return std::wstring(L"<none>");
        return std::wstring(text);
    };
    Window w;
    InSettings(w, [&](CSmallDialog& d) {
        EXPECT_FALSE(d.IsChecked(L"optAutoRun"));
        ASSERT_TRUE(d.Find(L"optAutoRun")->Activate());
        std::wstring on = value();
        // The program's path differs between machines, so just the ending is compared: " /autorun"
        // is 9 characters. A shorter text is compared whole, because size() - 9 is unsigned and
        // would wrap around.
        EXPECT_EQ(on.size() > 9 ? on.substr(on.size() - 9) : on, L" /autorun");
        ASSERT_TRUE(d.Find(L"optAutoRun")->Activate());
        EXPECT_EQ(value(), L"<none>");
        ASSERT_TRUE(d.Find(L"btnClose")->Activate());
    });
}

TEST_F(TraySettingsTest, CopyingHintIsShownOnceAndClosedByClass) {
    Window w;
    ShowCopyingHint(w.hwnd());
    ShowCopyingHint(w.hwnd());  // one is open already
    Pump(200);
    int hints = 0;
    // FindWindowW would return one match and hide a second hint, so all top-level windows are
    // counted. The callback captures nothing, as a plain function pointer requires, and gets the
    // counter through the LPARAM.
    EnumWindows(
        [](HWND h, LPARAM count) {
            wchar_t cls[64] = {};
            GetClassNameW(h, cls, 64);
            if (wcscmp(cls, L"KovaOCRCopyDialogClass") == 0) ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&hints));
    EXPECT_EQ(hints, 1);
    HWND hint = FindWindowW(L"KovaOCRCopyDialogClass", nullptr);
    ASSERT_NE(hint, nullptr);
    // The main window has to own the hint, which keeps the hint above it.
    EXPECT_EQ(GetWindow(hint, GW_OWNER), w.hwnd());
    EXPECT_TRUE(IsWindowEnabled(w.hwnd()));  // not modal: the window goes on working
    CloseCopyingHint();
    Pump(2000, [] { return !FindWindowW(L"KovaOCRCopyDialogClass", nullptr); });
    EXPECT_EQ(FindWindowW(L"KovaOCRCopyDialogClass", nullptr), nullptr);
}

TEST_F(TraySettingsTest, ResultFileFormatAndParagraphsAreChosenInTheSettings) {
    Settings().outputFormat = 3;
    Settings().joinParagraphs = 0;
    Window w;
    int shown = -1;
    InSettings(w, [&](CSmallDialog& d) {
        auto* combo = static_cast<toolkit::CComboUI*>(d.Find(L"comboOutputFormat")->GetInterface(L"Combo"));
        shown = combo->GetCurSel();
        EXPECT_FALSE(d.IsChecked(L"optJoinParagraphs"));
        ASSERT_TRUE(d.Find(L"optJoinParagraphs")->Activate());
        // Here the list position is itself the saved number: 3 is shown as position 3, and
        // choosing position 4 writes "4".
        combo->SelectItem(4, true);
        EXPECT_EQ(ReadIni(L"OutputFormat"), L"4");
        EXPECT_EQ(ReadIni(L"JoinParagraphs"), L"1");
        // Closed the system way and not with btnClose: both choices have to survive that, as they
        // were written on the click.
        PostMessageW(d.GetHWND(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Settings().outputFormat, 4);
    EXPECT_EQ(Settings().joinParagraphs, 1);
}
