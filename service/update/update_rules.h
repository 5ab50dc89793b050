// The update check's rules that need no network: reading the version file,
// comparing versions, taking URLs apart and the raw-socket answer.
#pragma once
#include <string>
#include <string_view>

namespace update {

// The published version from the version file's text (bytes as read): line
// feeds and tabs are dropped (carriage returns stay), then the text must
// start with "version="; false when it does not.
bool ReadVersionFile(std::string text, std::string& version);

// Ordinal comparison, code unit by code unit: a prefix is smaller, equal is
// not newer. So 1.10 is not newer than 1.9.
bool IsNewerVersion(std::wstring_view published, std::wstring_view installed);

// "http://host[:port]/path" into its host (with the port, if any) and path;
// false when it is not such a URL or a part is longer than 260 characters.
bool SplitHttpUrl(std::wstring_view url, std::wstring& host, std::wstring& path);

// What the raw-socket fallback keeps of an HTTP answer: after the head, the
// text from the first "{" to the first "}" after it; empty otherwise.
std::string BracedBody(std::string_view answer);

}  // namespace update
