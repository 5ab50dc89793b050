#include <windows.h>
#include <dbghelp.h>

#include <cstdarg>
#include <algorithm>
#include <cwchar>
#include <string>

#include "ansi_text.h"
#include "app_settings.h"
#include "diagnostics.h"
#include "diagnostics_internal.h"
#include "log_line.h"

namespace {

constexpr size_t kMessageUnits = 512;  // formatted text, at most 511 kept

// Empty until the start-up names run.log in the user data folder: lines
// written before that are dropped rather than left in the root of a drive.
wchar_t logFilePath[MAX_PATH] = L"";
LogClock logClock = nullptr;

std::wstring FormatMessageText(const wchar_t* format, va_list args) {
    wchar_t buf[kMessageUnits] = {};
    if (format) _vsnwprintf(buf, kMessageUnits - 1, format, args);
    buf[kMessageUnits - 1] = L'\0';
    return buf;
}

}  // namespace

void SetLogClock(LogClock clock) { logClock = clock; }

void SetLogFilePath(const wchar_t* path) {
    if (!path) return;
    wcsncpy(logFilePath, path, MAX_PATH - 1);
    logFilePath[MAX_PATH - 1] = L'\0';
}

std::string BuildLogLine(const SYSTEMTIME& t, const std::wstring& message) {
    std::string line = LogTimeStamp(t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    const size_t budget = kLogLineBufferBytes - 1 - line.size() - 2;
    std::string ansi = NarrowAnsi(message);
    if (ansi.size() > budget) {
        // An over-long message is cut after the last whole character that fits.
        int lo = 0, hi = int(message.size());
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            if (NarrowAnsi(message.substr(0, size_t(mid))).size() <= budget) lo = mid;
            else hi = mid - 1;
        }
        if (lo > 0 && IS_LOW_SURROGATE(message[size_t(lo)])) --lo;
        ansi = NarrowAnsi(message.substr(0, size_t(lo)));
    }
    return line + ansi + "\r\n";
}

void WriteLog(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring message = FormatMessageText(format, args);
    va_end(args);

    if (!logFilePath[0]) return;
    HANDLE file = CreateFileW(logFilePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;  // locked or not creatable: the line is dropped
    SYSTEMTIME now;
    if (logClock) logClock(&now);
    else GetLocalTime(&now);
    std::string line = BuildLogLine(now, message);
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr);
    CloseHandle(file);
}

void DebugTrace(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring message = FormatMessageText(format, args);
    va_end(args);
    OutputDebugStringW(message.c_str());
}

void TraceErrorCode(long code) {
    DWORD error = code == -1 ? GetLastError() : DWORD(code);
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n && text) OutputDebugStringW(text);
    if (text) LocalFree(text);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
    DWORD code = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0;
    void* address = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionAddress : nullptr;

    std::wstring dumpPath = Environment().userDataFolder + L"\\Error.tmp";
    HANDLE file = CreateFileW(dumpPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION info = {};
        info.ThreadId = GetCurrentThreadId();
        info.ExceptionPointers = pointers;
        info.ClientPointers = FALSE;
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                          pointers ? &info : nullptr, nullptr, nullptr);
        CloseHandle(file);
    }

    wchar_t text[128];
    _snwprintf(text, 127, L"程序发生异常崩溃( code:%x address:%llx )", unsigned(code),
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    text[127] = L'\0';
    MessageBoxW(nullptr, text, L"except", MB_OK);
    return EXCEPTION_EXECUTE_HANDLER;
}

void InstallCrashFilter() { SetUnhandledExceptionFilter(CrashFilter); }
