// A skin window for tests and the snapshot tool: loads any layout, records
// the notifications and custom window messages it receives.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace skin_test {

struct Seen {
    std::wstring type;
    std::wstring sender;
    WPARAM wParam = 0;
};

class SkinWindow : public toolkit::WindowImplBase {
public:
    SkinWindow(std::wstring skinFolder, std::wstring skinFile, std::wstring className = L"KovaSkinTestWindow");

    std::vector<Seen> notifications;
    std::vector<std::pair<UINT, LPARAM>> customMessages;   // WM_TRAY_NOTIFY and its lParam
    std::vector<std::wstring> menuCommands;                 // item names from WM_MENU_COMMAND
    std::function<void(toolkit::TNotifyUI&)> onNotify;
    bool deleteOnFinal = false;
    bool passClicksToBase = true;   // base OnClick: btnClose closes, btnMin minimises
    bool destroyed = false;

    void Notify(toolkit::TNotifyUI& msg) override;
    toolkit::CControlUI* CreateControl(const wchar_t* cls) override;

protected:
    const wchar_t* GetWindowClassName() const override { return className_.c_str(); }
    std::wstring GetSkinFolder() override { return folder_; }
    std::wstring GetSkinFile() override { return file_; }
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void OnFinalMessage(HWND hwnd) override;

private:
    std::wstring folder_, file_, className_;
};

// Runs the message loop for about ms milliseconds (or until pred is true).
void Pump(DWORD ms, const std::function<bool()>& pred = nullptr);

// Creates the window as the program creates its dialogs (popup, no size:
// the layout sets it), centred; returns false when creation failed.
bool CreateSkinWindow(SkinWindow& w, HWND owner = nullptr, bool visible = true);

// The centre of a control in client coordinates.
POINT CenterOf(toolkit::CControlUI* control);

// A real mouse click (button down and up posted to the window) on the
// control with that name; false when the control is not found.
bool ClickControl(SkinWindow& w, const std::wstring& name);

// Saves the screen area of a window (and extra pixels around it) as PNG.
bool SaveWindowPng(HWND hwnd, const std::wstring& path, int margin = 0, const RECT* area = nullptr);

// Every layout of the program's skin.
const std::vector<std::wstring>& AllLayouts();

}  // namespace skin_test
