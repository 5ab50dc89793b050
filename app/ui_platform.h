// The start-up's calls into the window toolkit: skin configuration from the
// program's ZIP resource and the UI message loop.
#pragma once
#include <windows.h>

// Finds the skin resource ("DATA", 201) in the program's module. False when
// it is missing or empty.
bool FindSkinResource(HINSTANCE instance, const void*& data, DWORD& size);

// Asks for per-monitor DPI awareness and hands the module, the skin extension
// ".skin", the skin folder (installFolder + "\skin\") and the skin ZIP (used
// in place) to the toolkit.
void ConfigureToolkit(HINSTANCE instance, const void* zipData, DWORD zipSize);

// Runs the UI message loop until WM_QUIT.
void RunUiMessageLoop();
