/*
 * Shows the stored options in their controls and writes changes back. OnWindowInit fills the
 * controls from Settings(); after that Notify takes the two combo boxes and passes other
 * notifications to CSmallDialog, while OnClick takes the check boxes, options and buttons. A
 * change goes to the shared AppSettings as well as to the settings file, so running code and the
 * next start see the same value. ApplyAndClose handles the values that may be refused, and returns
 * early to keep the dialog open.
 */
#include "setting_dlg.h"

#include <shlobj.h>

#include "app/app_settings.h"
#include "app/message_box.h"
#include "main_frame.h"
#include "output_format.h"
#include "settings_values.h"

using namespace toolkit;

namespace {

bool PathExists(const std::wstring& path) {
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Returns an empty string when the user cancels or the chosen item has no file system path. The
// shell allocates the item list, so it is freed here on both outcomes of the conversion.
std::wstring BrowseForFolder(HWND owner) {
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return L"";
    wchar_t path[MAX_PATH] = {};
    bool ok = SHGetPathFromIDListW(chosen, path);
    CoTaskMemFree(chosen);
    return ok ? path : L"";
}

}  // namespace

void CSettingDlg::Notify(TNotifyUI& msg) {
    if (msg.sType == notify::kItemSelect && msg.pSender && msg.pSender->GetName() == L"comboMaxSize") {
        auto* combo = static_cast<CComboUI*>(msg.pSender->GetInterface(L"Combo"));
        int pixels = MaxImageSizeForComboIndex(combo ? combo->GetCurSel() : -1);
        // Zero means that the index has no size, as with -1 for a missing combo; the stored size
        // then stays.
        if (pixels) {
            Settings().maxImageSize = pixels;
            WriteSetting(L"General", L"MaxImageSize", pixels);
        }
        return;
    }
    if (msg.sType == notify::kItemSelect && msg.pSender && msg.pSender->GetName() == L"comboOutputFormat") {
        auto* combo = static_cast<CComboUI*>(msg.pSender->GetInterface(L"Combo"));
        int index = combo ? combo->GetCurSel() : -1;
        if (index >= 0) {
            // The items are in the order of the stored values.
            Settings().outputFormat = kova::output::OutputFormatSetting(kova::output::OutputFormatFromSetting(index));
            WriteSetting(L"General", L"OutputFormat", Settings().outputFormat);
        }
        return;
    }
    CSmallDialog::Notify(msg);
}

void CSettingDlg::OnWindowInit() {
    const AppSettings& s = Settings();
    // Autorun is asked for afresh and not read from AppSettings, which is why OnClick calls
    // SetAutorun without a WriteSetting.
    Check(L"optAutoRun", IsAutorunEnabled());
    Check(L"optAutoUpdate", s.canUpdate == 1);
    Check(L"optCompressedSize", s.compressedSizeLimit == 1);
    Check(L"optUseHighQuality", s.useHighQuality == 1);
    Check(L"optCopyOnCapture", s.copyOnCapture == 1);
    Check(L"optJoinParagraphs", s.joinParagraphs == 1);
    CControlUI* formats = Find(L"comboOutputFormat");
    if (auto* formatCombo = static_cast<CComboUI*>(formats ? formats->GetInterface(L"Combo") : nullptr))
        formatCombo->SelectItem(
            kova::output::OutputFormatSetting(kova::output::OutputFormatFromSetting(s.outputFormat)), false);
    Check(s.hideWhenClose == 1 ? L"optHideWindow" : L"optExit", true);
    CControlUI* field = Find(L"HotKey");
    // The setting packs key and modifiers into one number; these two helpers split it, and
    // ComposeHotKey joins it again in ApplyAndClose.
    if (auto* hotKey = static_cast<CHotKeyUI*>(field ? field->GetInterface(L"HotKey") : nullptr))
        hotKey->SetHotKey(HotKeyVirtualKey(uint32_t(s.hotKey)), HotKeyModifiers(uint32_t(s.hotKey)));
    if (CControlUI* folder = Find(L"SavePath")) folder->SetText(s.savePath);
    CControlUI* c = Find(L"comboMaxSize");
    auto* combo = static_cast<CComboUI*>(c ? c->GetInterface(L"Combo") : nullptr);
    // A stored size that matches no item gives a negative index: the combo is left as it is and
    // the setting is kept.
    int index = ComboIndexForMaxImageSize(s.maxImageSize);
    if (combo && index >= 0) combo->SelectItem(index, false);
}

void CSettingDlg::OnClick(TNotifyUI& msg) {
    AppSettings& s = Settings();
    const std::wstring& name = msg.pSender->GetName();
    // A check box reports its click before it changes: the new state is the
    // opposite of the one read here.
    if (name == L"optAutoRun") {
        SetAutorun(!IsChecked(L"optAutoRun"));
    } else if (name == L"optAutoUpdate") {
        s.canUpdate = IsChecked(L"optAutoUpdate") ? 0 : 1;
        WriteSetting(L"General", L"CanUpdate", s.canUpdate);
    } else if (name == L"optUseHighQuality") {
        s.useHighQuality = IsChecked(L"optUseHighQuality") ? 0 : 1;
        WriteSetting(L"General", L"UseHighQuality", s.useHighQuality);
    } else if (name == L"optJoinParagraphs") {
        s.joinParagraphs = IsChecked(L"optJoinParagraphs") ? 0 : 1;
        WriteSetting(L"General", L"JoinParagraphs", s.joinParagraphs);
    } else if (name == L"optCopyOnCapture") {
        s.copyOnCapture = IsChecked(L"optCopyOnCapture") ? 0 : 1;
        WriteSetting(L"General", L"CopyOnCapture", s.copyOnCapture);
    } else if (name == L"optHideWindow") {
        // The two closing options store fixed values, so unlike the check boxes they don't depend
        // on the state at the time of the click.
        s.hideWhenClose = 1;
        WriteSetting(L"General", L"HideWhenClose", 1);
    } else if (name == L"optExit") {
        s.hideWhenClose = 0;
        WriteSetting(L"General", L"HideWhenClose", 0);
    } else if (name == L"ChangeDir") {
        std::wstring folder = BrowseForFolder(hwnd_);
        // Only the field changes here; savePath follows in ApplyAndClose, once the folder has been
        // found to exist.
        if (!folder.empty())
            if (CControlUI* field = Find(L"SavePath")) field->SetText(folder);
    } else if (name == L"btnClose") {
        ApplyAndClose();
    }
}

void CSettingDlg::ApplyAndClose() {
    AppSettings& s = Settings();
    CControlUI* field = Find(L"SavePath");
    std::wstring folder = field ? field->GetText() : L"";
    // A missing field gives an empty path, which PathExists refuses too. This comes first, so with
    // a bad folder nothing below is applied.
    if (!PathExists(folder)) {
        ShowMessage(L"SavePathNotExist", hwnd_, 64);
        return;
    }
    if (folder != s.savePath) s.savePath = folder;
    WritePrivateProfileStringW(L"General", L"SavePath", s.savePath.c_str(), s.filePath.c_str());

    CControlUI* hk = Find(L"HotKey");
    auto* hotKey = static_cast<CHotKeyUI*>(hk ? hk->GetInterface(L"HotKey") : nullptr);
    if (hotKey) {
        uint32_t value = ComposeHotKey(hotKey->GetHotKeyCode(), hotKey->GetHotKeyModifiers());
        const auto old = uint32_t(s.hotKey);
        if (value != old) {
            // Both keys share one id, and Windows keeps an earlier registration beside a new one
            // with the same window and id, so the old key is released first. A value of 0 means no
            // hotkey: going from a key to 0 only releases, going from 0 to a key only registers.
            if (old != 0) UnregisterHotKey(mainWindow_, kCaptureHotKeyId);
            if (value != 0 &&
                !RegisterHotKey(mainWindow_, kCaptureHotKeyId, HotKeyModifiers(value), HotKeyVirtualKey(value))) {
                // Another program holds the key: keep the old one working and
                // saved, show it again and let the user pick another.
                if (old != 0) RegisterHotKey(mainWindow_, kCaptureHotKeyId, HotKeyModifiers(old), HotKeyVirtualKey(old));
                hotKey->SetHotKey(HotKeyVirtualKey(old), HotKeyModifiers(old));
                ShowMessage(L"HotKeyInUse", hwnd_, 64);
                // The folder is already saved at this point, but the new hotkey and the shrink
                // switch are not; the next press of the close button goes through all the steps
                // again.
                return;
            }
            s.hotKey = int(value);
            WriteSetting(L"General", L"HotKey", s.hotKey);
        }
    }

    // Read outside the box's own click, so the state is taken as it is and not inverted as in
    // OnClick.
    int compress = IsChecked(L"optCompressedSize") ? 1 : 0;
    if (compress != s.compressedSizeLimit) {
        s.compressedSizeLimit = compress;
        WriteSetting(L"General", L"CompressedSizeLimit", compress);
    }
    Close(IDOK);
}
