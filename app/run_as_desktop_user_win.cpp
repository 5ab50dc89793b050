/*
 * Gives an elevated process two ways to start a program with other rights than its own.
 * RunAsDesktopUser copies the token of the process that owns the shell window, after switching on
 * a privilege in this process. RunWithLimitedToken needs no shell and uses the token linked to
 * this process's own. Both return true only when the new process was created, and neither waits
 * for it.
 */
#include <windows.h>

#include <string>

#include "diagnostics.h"
#include "startup.h"

namespace {

// Only switches on a privilege the token already holds; it cannot add one. The change belongs to
// the process token, so it outlasts the handle closed here.
bool EnableIncreaseQuotaPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
        DebugTrace(L"OpenProcessToken failed:  %d\n", int(GetLastError()));
        return false;
    }
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges also returns nonzero when the token lacks the privilege and tells so
    // only through GetLastError, so the last error must be read directly after it.
    bool ok = LookupPrivilegeValueW(nullptr, L"SeIncreaseQuotaPrivilege", &privileges.Privileges[0].Luid) &&
              AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
              GetLastError() == ERROR_SUCCESS;
    if (!ok) DebugTrace(L"AdjustTokenPrivileges failed: %d\n", int(GetLastError()));
    CloseHandle(token);
    return ok;
}

}  // namespace

bool RunAsDesktopUser(const wchar_t* programPath) {
    if (!EnableIncreaseQuotaPrivilege()) return false;

    HWND shell = GetShellWindow();
    if (!shell) {
        DebugTrace(L"No desktop shell is present\n");
        return false;
    }
    DWORD shellPid = 0;
    GetWindowThreadProcessId(shell, &shellPid);
    if (!shellPid) {
        DebugTrace(L"Unable to get PID of desktop shell.\n");
        return false;
    }

    bool started = false;
    HANDLE process = nullptr, shellToken = nullptr, primaryToken = nullptr;
    // The loop body runs once. Each break leads to the shared cleanup, where a null handle means
    // that step was never reached or failed.
    do {
        process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellPid);
        if (!process) {
            DebugTrace(L"Can't open desktop shell process: %d\n", int(GetLastError()));
            break;
        }
        if (!OpenProcessToken(process, TOKEN_DUPLICATE, &shellToken)) {
            DebugTrace(L"Can't get process token of desktop shell:  %d\n", int(GetLastError()));
            break;
        }
        // These rights are for the new primary token; the shell's own token was opened with
        // TOKEN_DUPLICATE alone, which is enough to copy it.
        const DWORD rights = TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_ADJUST_DEFAULT |
                             TOKEN_ADJUST_SESSIONID;
        if (!DuplicateTokenEx(shellToken, rights, nullptr, SecurityImpersonation, TokenPrimary, &primaryToken)) {
            DebugTrace(L"Can't get primary token:  %d\n", int(GetLastError()));
            break;
        }
        using CreateWithTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                                LPSTARTUPINFOW, LPPROCESS_INFORMATION);
        HMODULE advapi = LoadLibraryW(L"Advapi32.dll");
        // Looked up at run time, so a missing export ends in the failure branch below instead of
        // keeping the whole program from loading.
        auto createWithToken = advapi ? reinterpret_cast<CreateWithTokenFn>(reinterpret_cast<void*>(
                                            GetProcAddress(advapi, "CreateProcessWithTokenW")))
                                      : nullptr;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;  // 104 in a 64-bit program, 68 in a 32-bit one
        PROCESS_INFORMATION info = {};
        BOOL ok = createWithToken && createWithToken(primaryToken, 0, programPath, nullptr, 0, nullptr, nullptr,
                                                     &startup, &info);
        // Saved before FreeLibrary, which may overwrite the last error.
        DWORD error = GetLastError();
        if (advapi) FreeLibrary(advapi);
        if (!ok) {
            DebugTrace(L"CreateProcessWithTokenW failed:  %d\n", int(error));
            break;
        }
        // Closing these handles does not end the started process.
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
        started = true;
    } while (false);
    if (primaryToken) CloseHandle(primaryToken);
    if (shellToken) CloseHandle(shellToken);
    if (process) CloseHandle(process);
    return started;
}

bool RunWithLimitedToken(const wchar_t* programPath) {
    HANDLE own = nullptr, primary = nullptr;
    // Zeroed so that the cleanup can tell whether a linked token was received; that handle belongs
    // to this function and must be closed.
    TOKEN_LINKED_TOKEN linked = {};
    DWORD size = 0;
    bool started = false;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own) &&
        GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size) && linked.LinkedToken &&
        // A primary token is needed; where the system hands out only one to
        // identify with, this fails and nothing starts.
        DuplicateTokenEx(linked.LinkedToken, TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, nullptr,
                         SecurityImpersonation, TokenPrimary, &primary)) {
        // Quoted so that a path with blanks stays one argument. CreateProcessAsUserW may write
        // into the command line, so it gets a buffer of its own.
        std::wstring command = L"\"" + std::wstring(programPath) + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info = {};
        started = CreateProcessAsUserW(primary, programPath, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       nullptr, &startup, &info) != FALSE;
        if (started) {
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        } else {
            DebugTrace(L"CreateProcessAsUserW failed:  %d\n", int(GetLastError()));
        }
    }
    if (primary) CloseHandle(primary);
    if (linked.LinkedToken) CloseHandle(linked.LinkedToken);
    if (own) CloseHandle(own);
    return started;
}
