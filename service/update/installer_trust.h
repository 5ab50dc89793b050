// Whether a downloaded installer may be started: its Authenticode signature
// verifies along the whole chain and its signer is the expected publisher.
#pragma once
#include <string>

namespace update {

bool InstallerSignedBy(const std::wstring& file, const std::wstring& publisher);

}  // namespace update
