// The parts of the workflow that other modules provide: screen capture, the
// scanner, the proof-read dialog and the update service. Each is plugged in
// before the main window is created; a part left empty answers with the
// "not available in this build" message (or, for the update service's
// background duties, does nothing).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "local/local_reader.h"

class CMainFrame;

struct ScreenCapturePlugin {
    // Starts the capture overlay owned by the main window; the overlay posts
    // WM_SCREENCUT_SAVED to it when a picture was saved.
    std::function<void(HWND owner)> start;
    std::function<bool()> isOpen;               // the overlay's window exists
    std::function<std::wstring()> savedPath;    // picture of the last capture
};

struct ScannerPlugin {
    // The scan command ("ScannerPage"): sets the mode and brings pages in
    // through CMainFrame::AddImage.
    std::function<void(CMainFrame& frame)> scan;
    // Sees every window message while a data source is selected; true when
    // the message was consumed.
    std::function<bool(const MSG& msg)> filterMessage;
    std::function<void(HWND window)> attachWindow;
    std::function<void()> release;
};

// Shows a picture beside its text for correction; returns the edited text
// (or the text passed in).
using ProofreadDialog = std::function<std::wstring(HWND owner, const std::wstring& picture, const std::wstring& text)>;

struct UpdateServicePlugin {
    std::function<void(HWND owner)> setOwner;
    // A downloaded installer waits: ask "HasUpdate" and start it on yes;
    // whether it was started (the program then ends to make way for it).
    std::function<bool()> hasWaitingInstaller;
    std::function<bool(HWND owner)> askAndInstall;
    std::function<bool()> isChecking;
    std::function<void()> dailyCheck;
    std::function<void(HWND owner, int iconId)> manualCheck;
};

// Where the shell opens documents and programs (ShellExecuteW); replaceable
// so that tests can see what would be opened.
using ShellOpen = std::function<INT_PTR(HWND owner, const wchar_t* verb, const wchar_t* file,
                                        const wchar_t* parameters, int show)>;

struct MainWindowPlugins {
    // Reads general text before the service is asked (the bridge to the
    // local recognizer); empty: general text goes to the service.
    LocalReaderFactory localReader;
    ScreenCapturePlugin capture;
    ScannerPlugin scanner;
    ProofreadDialog proofread;
    UpdateServicePlugin update;
    ShellOpen shellOpen;
};

// The plug-ins every main window uses; set them before CreateMainWindow.
MainWindowPlugins& Plugins();

// Message shown when a part of the workflow is not in this build.
void ShowNotInThisBuild(HWND owner);
