// Test hooks of the diagnostics writers.
#pragma once
#include <windows.h>

#include <string>

// Replaces the clock of the log time stamps (nullptr: the local time).
using LogClock = void (*)(SYSTEMTIME* now);
void SetLogClock(LogClock clock);

// Builds the line WriteLog appends for a message at a time: time stamp, "-",
// the message in the ANSI code page cut at a character boundary so that the
// line with its "\r\n" fits kLogLineBufferBytes - 1 bytes, then "\r\n".
std::string BuildLogLine(const SYSTEMTIME& time, const std::wstring& message);

// The crash filter itself.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers);
