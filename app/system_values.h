// Pure parts of the shell's registry values and system queries.
#pragma once
#include <string>
#include <string_view>

// The autorun registry value: the program path in double quotes, one space,
// "/autorun".
std::wstring AutorunCommand(std::wstring_view programPath);
// The program path of an autorun value: the quoted path, or for an unquoted
// value the text before " /autorun" (the whole text without that switch).
std::wstring AutorunProgramPath(std::wstring_view value);

// Short name of a Windows version ("Windows7", "windows10", ...), or nullptr
// for a version the reports do not name.
const wchar_t* OsNameForVersion(unsigned major, unsigned minor);

// Bitness of the running Windows as the reports carry it. A 64-bit program
// only runs on 64-bit Windows; a 32-bit one is on 64-bit Windows when it runs
// under WOW64.
int OsBitness(bool is64BitProgram, bool runsUnderWow64);
