// The start of kovaOCR.exe: fault handlers, COM, the switches, single
// instance, settings, skin, main window and message loop. Returns the exit
// code, 0 on every path.
#pragma once
#include <windows.h>

int RunKovaOcr(HINSTANCE instance, const wchar_t* commandLine);

// Starts a program as a new process with the token of the desktop shell, so
// that an elevated installer can start the program as the ordinary user.
bool RunAsDesktopUser(const wchar_t* programPath);
// Starts a program with the limited token linked to this process's elevated
// one: the same user without the administrator rights. False where the
// system gives no such token to start a program with.
bool RunWithLimitedToken(const wchar_t* programPath);
