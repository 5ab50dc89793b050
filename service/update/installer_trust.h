// What the program checks of a downloaded installer before it offers it, and
// how it starts it.
#pragma once
#include <string>

namespace update {

enum class Trust {
    Trusted,
    Refused,
    Undecided,  // for a cause that may pass (the revocation lists could not be had)
};
// Its Authenticode signature verifies, the signer's certificate is for
// signing code and chains, valid now, to a root this machine trusts, and its
// whole subject is the expected publisher (see SubjectIsPublisher).
Trust InstallerTrust(const std::wstring& file, const std::wstring& publisher);
bool InstallerSignedBy(const std::wstring& file, const std::wstring& publisher);

// A program file's own version ("a.b.c.d" from its fixed version record);
// empty when it has none.
std::wstring FileVersion(const std::wstring& file);

// Starts the installer through the shell in silent mode ("/S"): it waits for
// the program to end, replaces it and starts it again. Whether it started.
bool StartInstallerSilently(const std::wstring& file);

}  // namespace update
