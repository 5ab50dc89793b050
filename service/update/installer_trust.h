// What the program checks of a downloaded installer before it offers it, and
// how it starts it.
#pragma once
#include <string>

namespace update {

// Its Authenticode signature verifies, the signer's certificate chains to a
// root this machine trusts, and the signer is the expected publisher.
bool InstallerSignedBy(const std::wstring& file, const std::wstring& publisher);

// A program file's own version ("a.b.c.d" from its fixed version record);
// empty when it has none.
std::wstring FileVersion(const std::wstring& file);

// Starts the installer through the shell in silent mode ("/S"): it waits for
// the program to end, replaces it and starts it again. Whether it started.
bool StartInstallerSilently(const std::wstring& file);

}  // namespace update
