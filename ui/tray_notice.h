// A small, quiet notice beside the notification area: one line of text in a
// borderless topmost window that never takes the focus or a taskbar button,
// stays about two seconds and fades out. A click dismisses it; a new notice
// replaces one still showing. UI thread only.
#pragma once
#include <windows.h>

#include <string>

constexpr const wchar_t* kTrayNoticeClass = L"KovaOCRNoticeClass";

void ShowTrayNotice(const std::wstring& text);
// The notice's window while it shows, else nullptr.
HWND TrayNoticeWindow();
