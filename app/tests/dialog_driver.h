// Finds windows of another thread or process and presses their buttons, the
// way a user would, for the tests of the dialogs and message boxes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace dialog_driver {

// Polls for a top-level window of the class (and title, if given) for up to
// timeoutMs; nullptr when none appeared.
inline HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs = 20000) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        if (HWND w = FindWindowW(className, title)) return w;
        Sleep(50);
    }
    return nullptr;
}

// Polls a condition for up to timeoutMs; its last value.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 5000) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        if (condition()) return true;
        Sleep(50);
    }
    return condition();
}

inline std::wstring WindowText(HWND w) {
    wchar_t buf[1024] = {};
    GetWindowTextW(w, buf, 1024);
    return buf;
}

// Texts of the visible child windows of a class.
std::vector<std::wstring> VisibleChildTexts(HWND parent, const wchar_t* className);

// The text of the message box's message: its last non-empty static text,
// waited for while the box is still being built.
inline std::wstring MessageBoxText(HWND box) {
    std::wstring text;
    WaitUntil([&] {
        for (const auto& s : VisibleChildTexts(box, L"Static"))
            if (!s.empty()) text = s;
        return !text.empty();
    });
    return text;
}

// Texts of the visible child windows of a class.
inline std::vector<std::wstring> VisibleChildTexts(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* cls;
        std::vector<std::wstring> texts;
    } search{className, {}};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            wchar_t cls[64] = {};
            GetClassNameW(child, cls, 64);
            if (_wcsicmp(cls, s->cls) == 0 && IsWindowVisible(child)) s->texts.push_back(WindowText(child));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.texts;
}

// A click on a plain button: the notification the button sends its dialog.
inline bool Click(HWND button) {
    return button && PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                                  reinterpret_cast<LPARAM>(button));
}

// After a click that should end a dialog: true when it went away. Otherwise
// closes it, so a lost click fails the test instead of hanging it.
inline bool EndedAfterClick(HWND dialog) {
    if (WaitUntil([&] { return !IsWindow(dialog); }, 5000)) return true;
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    return false;
}

}  // namespace dialog_driver
