/*
 * Gives the tests their file, text, process and profile helpers on top of Win32. Failures come
 * back as return values such as an empty string, false or -1, so the calling test has to check
 * them. For text comparison, both sides are first reduced to a comparable form and then measured
 * by edit distance. A profile derives its folder and registry key from one unique suffix and
 * clears both at the start and at the end.
 */
#include "test_support.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace testing_support {

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    return p.substr(0, p.find_last_of(L'\\'));
}

std::wstring BinFolder() {
    wchar_t dir[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, dir);
    return dir;
}

std::string ReadFileBytes(const std::wstring& path) {
    std::string out;
    // Sharing for writing lets a test read a file that another program still holds open for
    // writing. A file that cannot be opened gives the same empty string as an empty one.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(f);
    return out;
}

std::wstring Utf8ToWide(const std::string& bytes) {
    // The first call only measures, the second converts. The length is passed explicitly, so no
    // terminator is counted; empty input gives 0 and an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), out.data(), n);
    return out;
}

namespace {

// Typographic quotes and dashes as their plain forms.
wchar_t PlainPunctuation(wchar_t c) {
    switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: return L'\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x00AB: case 0x00BB: return L'"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return L'-';
    default: return c;
    }
}

}  // namespace

std::wstring ComparableText(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\r' || c == L'\n' || c == L'\t' || c == 0x3000) continue;
        if (c >= 0x2500 && c <= 0x257F) continue;  // the frame the table layout draws around cells
        // The full-width forms lie 0xFEE0 above their ASCII characters: 0xFF21 becomes 0x41, the
        // letter A.
        out += c >= 0xFF01 && c <= 0xFF5E ? wchar_t(c - 0xFEE0) : PlainPunctuation(c);
    }
    return out;
}

size_t CharacterErrors(const std::wstring& truth, const std::wstring& read) {
    return EditDistance(ComparableText(truth), ComparableText(read));
}

// Counts insertions, deletions and substitutions with a single table row. Before it is
// overwritten, row[j] holds the distance for one character less of a; diagonal keeps the old value
// of row[j - 1], which the loop has already replaced. For "ab" against "b" the row goes from 0 1
// to 1 1 to 2 1, and the result is 1.
size_t EditDistance(const std::wstring& a, const std::wstring& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
}

std::wstring ReadFileText(const std::wstring& path) {
    std::string bytes = ReadFileBytes(path);
    return std::wstring(bytes.begin(), bytes.end());
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    // A write that stored only part of the bytes counts as a failure too.
    return ok && written == bytes.size();
}

bool FileExists(const std::wstring& path) {
    // True for folders as well as files.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int RunProcess(const std::wstring& commandLine, DWORD timeoutMs) {
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring cmd = commandLine;
    // No program name is passed separately: it is the first word of the command line, so a path
    // with spaces needs quotes.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // Stays -1 when the wait runs out: the process is then ended with code 1, but the caller still
    // sees -1.
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

int ProcessesNamed(const wchar_t* exeName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // -1 tells a failed snapshot from 0, which means no such process.
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    int found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        found += _wcsicmp(entry.szExeFile, exeName) == 0;
    CloseHandle(snapshot);
    return found;
}

void RemoveTree(const std::wstring& folder) {
    std::wstring from = folder + L'\0';  // double-NUL terminated list
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No dialog may appear, as it would stop an unattended test. The result is ignored, since in
    // the constructor the folder normally does not exist yet.
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

TestProfile::TestProfile(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    wchar_t unique[32];
    swprintf(unique, 32, L"%lu-%lu", GetCurrentProcessId(), GetTickCount());
    // GetTempPathW ends its result with a backslash, so the name follows directly. The process id
    // keeps test programs running at the same time apart.
    folder_ = std::wstring(temp) + L"kova-test-" + name + L"-" + unique;
    RemoveTree(folder_);
    CreateDirectoryW(folder_.c_str(), nullptr);
    registryKey_ = L"Software\\KovaOCRTest\\" + name + L"-" + unique;
    // Only clears the key; a test that needs it creates it itself.
    RegDeleteTreeW(HKEY_CURRENT_USER, registryKey_.c_str());
}

TestProfile::~TestProfile() {
    RemoveTree(folder_);
    RegDeleteTreeW(HKEY_CURRENT_USER, registryKey_.c_str());
}

}  // namespace testing_support
