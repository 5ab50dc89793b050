// The update check's rules that need no network: reading the version file,
// comparing versions, taking URLs apart and the raw-socket answer.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// The published version from the version file's text (bytes as read): line
// feeds and tabs are dropped, then the text must start with "version=";
// false when it does not. Spaces and carriage returns around the version
// are not part of it (a file saved with CR LF line ends reads the same).
bool ReadVersionFile(std::string text, std::string& version);

// A dotted version of up to four numbers ("2.0.10", " 1.2 "); missing parts
// are 0. False for anything else (empty, letters, "1..2", a part > 65535).
using VersionParts = std::array<uint32_t, 4>;
bool ParseVersion(std::wstring_view text, VersionParts& parts);

// Number by number: 2.0.10 is newer than 2.0.9, 2.1 equals 2.1.0.0. A
// published version that does not parse is never newer; an installed one
// that does not parse (none recorded) counts as 0.
bool IsNewerVersion(std::wstring_view published, std::wstring_view installed);

// The "a.b.c.d" text of a file version as its fixed version record holds it.
std::wstring FileVersionText(uint32_t mostSignificant, uint32_t leastSignificant);

// What becomes of a downloaded installer found waiting at start or on a check.
enum class WaitingInstaller {
    None,     // nothing waits
    Offer,    // trusted and newer than what runs and what is installed
    Discard,  // untrusted, of no or an older version, or already installed: delete it
};
struct WaitingFacts {
    bool flagged = false;            // config.ini [Main] HasNewInstaller
    bool fileExists = false;
    bool trusted = false;            // signature verifies and names the publisher
    std::wstring installerVersion;   // the installer's own file version; empty when it has none
    std::wstring installedVersion;   // what the installer recorded last
    std::wstring programVersion;     // the running program's file version
};
WaitingInstaller JudgeWaitingInstaller(const WaitingFacts& facts);

// One attribute of a certificate's subject, as decoded: its short name
// ("CN", "O", "C", ...; the dotted object identifier for others) and its
// value with every character it holds, NULs included.
struct SubjectAttribute {
    std::wstring name;
    std::wstring value;
};
// The subject in the form the publisher setting uses: attributes from the
// most specific on ("CN=Name, O=Organisation, C=CN"), joined by ", ".
// Empty when a value holds a NUL (a name built to read as another) or a
// comma, which would make two subjects read alike.
std::wstring SubjectText(const std::vector<SubjectAttribute>& mostSpecificFirst);
// Whether the signer's subject is the expected publisher: the whole subject,
// not one name in it. A setting without "=" names the subject "CN=<setting>".
bool SubjectIsPublisher(const std::vector<SubjectAttribute>& mostSpecificFirst, std::wstring_view publisher);

// "http://host[:port]/path" into its host (with the port, if any) and path;
// false when it is not such a URL or a part is longer than 260 characters.
bool SplitHttpUrl(std::wstring_view url, std::wstring& host, std::wstring& path);

// What the raw-socket fallback keeps of an HTTP answer: after the head, the
// text from the first "{" to the first "}" after it; empty otherwise.
std::string BracedBody(std::string_view answer);

}  // namespace update
