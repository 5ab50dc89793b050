// The main window as the start-up sees it; the main window module (ui/)
// implements it.
#pragma once
#include <windows.h>

// Window class, title and style the start-up expects of the main window.
inline constexpr wchar_t kMainWindowClass[] = L"KovaOCRWindowClass";
inline constexpr wchar_t kMainWindowTitle[] = L"KovaOCR文字识别软件";
constexpr int kMainIconResource = 128;

// Constructs the main window object and creates its window: class and title
// above, popup style (popup, border, system menu), not visible, position and
// size 0 (the layout sets the size), no owner. Returns the window, or nullptr
// when none could be created. The start-up then centres it, shows it unless
// the program started with "/autorun", and sets icon kMainIconResource. The
// window posts WM_QUIT when its object is destroyed.
HWND CreateMainWindow(HINSTANCE instance);
