// Helpers for tests that run under Wine: an isolated profile per test and
// the folders of the build.
#pragma once
#include <windows.h>
#include <string>

namespace testing_support {

// Folder of the running test program (no trailing backslash).
std::wstring ProgramFolder();

// Folder of the built program files (kovaOCR.exe, recognition\, language\):
// the working directory CTest gives every Windows test.
std::wstring BinFolder();

std::wstring ReadFileText(const std::wstring& path);   // bytes as they are, widened per byte
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);

// Recognised text against its ground truth: UTF-8 of a truth file widened;
// white space and the table layout's box-drawn frame out, full-width ASCII
// forms (the result block folds them, a ground truth is as the picture shows
// it), typographic quotes and dashes as their plain forms; the edit distance
// in characters.
std::wstring Utf8ToWide(const std::string& bytes);
std::wstring ComparableText(const std::wstring& text);
size_t EditDistance(const std::wstring& a, const std::wstring& b);
// Characters read wrong, left out or added: the edit distance between the
// comparable forms of a ground truth and a reading, as the benchmark counts.
size_t CharacterErrors(const std::wstring& truth, const std::wstring& read);

// Starts a program and waits for it; returns its exit code, or -1 when it
// could not be started or did not end within timeoutMs.
int RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 30000);

// Processes of the session running a program of this file name (any case).
int ProcessesNamed(const wchar_t* exeName);

// A fresh folder and registry subtree per test, removed afterwards, so tests
// cannot leak state into each other. The folder lives under the system
// temporary folder; the registry subtree under HKCU\Software\KovaOCRTest.
class TestProfile {
public:
    explicit TestProfile(const std::wstring& name);
    ~TestProfile();
    TestProfile(const TestProfile&) = delete;
    TestProfile& operator=(const TestProfile&) = delete;

    const std::wstring& folder() const { return folder_; }
    const std::wstring& registryKey() const { return registryKey_; }  // relative to HKCU
    std::wstring path(const std::wstring& relative) const { return folder_ + L"\\" + relative; }

private:
    std::wstring folder_;
    std::wstring registryKey_;
};

void RemoveTree(const std::wstring& folder);

}  // namespace testing_support
