// What the main window tests share: one isolated profile with its own
// settings, text table and save folder, the recorded messages and shell
// calls, the real main window, and ways to drive it like a user would.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_frame.h"
#include "small_dialog.h"
#include "test_support.h"

namespace ui_test {

struct Shown {
    std::wstring key, text;
    unsigned style = 0;
};

struct ShellCall {
    std::wstring verb, file, parameters;
    int show = 0;
};

// The profile of the whole test program (created on first use).
testing_support::TestProfile& Profile();
// Resets settings, texts, plug-ins and records to a known state for one test.
void ResetWorld();

std::vector<Shown>& Messages();      // every ShowMessage, in order
std::vector<ShellCall>& ShellCalls();
// The value the recorded shell "opens" with (above 32 succeeds).
void SetShellResult(INT_PTR result);

// A path under the profile folder holding bytes.
std::wstring WritePicture(const std::wstring& relative, const std::string& bytes);
// A PNG of the given size under the profile folder.
std::wstring WritePng(const std::wstring& relative, int width, int height);
std::wstring ReadIni(const wchar_t* key);  // General/key of config.ini, empty when missing
// The names in a folder (files and folders, without "." and ".."); none
// when it cannot be read.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

// The real main window, created like the program creates it, and closed
// again at the end of the test.
class Window {
public:
    Window();
    ~Window();
    CMainFrame& frame() { return *frame_; }
    HWND hwnd() const { return hwnd_; }
    bool alive() const { return IsWindow(hwnd_) != FALSE; }

    toolkit::CControlUI* Control(const wchar_t* name);  // on the current page first
    // Clicks the control by name as a user would (its action, with the
    // toolkit's notification); false when it is missing, hidden or disabled.
    bool Click(const wchar_t* name);
    std::wstring Text(const wchar_t* name);
    bool Visible(const wchar_t* name);
    int Page() { return frame_->CurrentPage(); }

    // Pumps messages until the run has ended (or 60 s passed).
    bool WaitIdle();
    void SaveShot(const std::wstring& name);

private:
    CMainFrame* frame_ = nullptr;
    HWND hwnd_ = nullptr;
};

// Whether a pump met WM_QUIT since the last window was created.
bool& QuitSeen();

// Runs the message loop for ms milliseconds or until done returns true.
bool Pump(DWORD ms, const std::function<bool()>& done = nullptr);

// Arranges for action to run on the first small dialog of class className
// that appears (from inside its modal loop); returns a flag that is set once
// the action ran.
std::shared_ptr<bool> WhenDialogAppears(std::function<void(CSmallDialog&)> action,
                                        const wchar_t* className = L"KovaOCRDialogClass");

// Sends WM_DROPFILES with these paths; returns how often the window moved
// meanwhile (a shake moves it a dozen times).
int Drop(HWND window, const std::vector<std::wstring>& files);

// Posts WM_MENU_COMMAND the way the toolkit's menu does.
void PostMenuCommand(HWND window, const wchar_t* item);

}  // namespace ui_test
