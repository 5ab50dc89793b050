#include "system_values.h"

std::wstring AutorunCommand(std::wstring_view programPath) {
    // Quoted, so that a path with blanks ("D:\My Apps\...") is not read as
    // the program "D:\My.exe" with arguments.
    return L"\"" + std::wstring(programPath) + L"\" /autorun";
}

std::wstring AutorunProgramPath(std::wstring_view value) {
    if (!value.empty() && value.front() == L'"') {
        size_t close = value.find(L'"', 1);
        if (close != std::wstring_view::npos) return std::wstring(value.substr(1, close - 1));
    }
    // Values written before the path was quoted.
    size_t at = value.find(L" /autorun");
    return std::wstring(value.substr(0, at));
}

const wchar_t* OsNameForVersion(unsigned major, unsigned minor) {
    struct Entry {
        unsigned major, minor;
        const wchar_t* name;
    };
    static const Entry kNames[] = {
        {5, 0, L"Windows2000"}, {5, 1, L"WindowsXP"}, {5, 2, L"Windows2003"}, {6, 0, L"Vista"},
        {6, 1, L"Windows7"},    {6, 2, L"Windows8"},  {6, 3, L"Windows8.1"},  {10, 0, L"windows10"},
    };
    for (const Entry& e : kNames)
        if (e.major == major && e.minor == minor) return e.name;
    return nullptr;
}

int OsBitness(bool is64BitProgram, bool runsUnderWow64) {
    return is64BitProgram || runsUnderWow64 ? 64 : 32;
}
