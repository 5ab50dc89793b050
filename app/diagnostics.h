// run.log lines, debugger traces and the crash filter.
#pragma once

void SetLogFilePath(const wchar_t* path);
void WriteLog(const wchar_t* format, ...);
void DebugTrace(const wchar_t* format, ...);

// The system's text for an error code (-1: the calling thread's last error),
// in the user's default language, to the debugger output.
void TraceErrorCode(long code);

// Installs CrashFilter as the process's top-level exception filter: it writes
// Error.tmp (a minidump) in the user data folder and shows the crash message.
void InstallCrashFilter();
