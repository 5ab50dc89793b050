/*
 * Makes the update check's decisions as plain functions that hold no changing state: callers pass
 * in text or facts and get a verdict back. A version passes through ReadVersionFile, then
 * ParseVersion, and IsNewerVersion gives the comparison that JudgeWaitingInstaller relies on.
 * SplitHttpUrl and BracedBody take apart the two ends of a raw HTTP exchange, and
 * SubjectIsPublisher compares a signer through SubjectText.
 */
#include "update_rules.h"

namespace update {
namespace {

template <class Char>
bool IsBlank(Char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f';
}

template <class View>
View Trimmed(View text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool ReadVersionFile(std::string text, std::string& version) {
    std::string kept;
    for (char c : text)
        if (c != '\n' && c != '\t') kept += c;
    static const std::string kPrefix = "version=";
    if (kept.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    // "version=2.0.10\r\n" lost its \n above and loses its \r here. An empty version still returns
    // true; ParseVersion rejects it later.
    version.assign(Trimmed(std::string_view(kept).substr(kPrefix.size())));
    return true;
}

bool ParseVersion(std::wstring_view text, VersionParts& parts) {
    text = Trimmed(text);
    parts = {};
    size_t count = 0;
    while (true) {
        // Tested at the start of each number, so "1.", "1..2" and a fifth number all fail here,
        // possibly with parts half filled.
        if (count == parts.size() || text.empty() || text.front() < L'0' || text.front() > L'9') return false;
        uint32_t value = 0;
        while (!text.empty() && text.front() >= L'0' && text.front() <= L'9') {
            value = value * 10 + uint32_t(text.front() - L'0');
            // Checked after each digit, so value stays at most 655359 and cannot overflow however
            // long the number is.
            if (value > 65535) return false;
            text.remove_prefix(1);
        }
        parts[count++] = value;
        if (text.empty()) return true;
        if (text.front() != L'.') return false;
        text.remove_prefix(1);
    }
}

bool IsNewerVersion(std::wstring_view published, std::wstring_view installed) {
    VersionParts p, i;
    if (!ParseVersion(published, p)) return false;
    if (!ParseVersion(installed, i)) i = {};
    // std::array compares from the first element on, so the leftmost difference decides.
    return p > i;
}

std::wstring FileVersionText(uint32_t mostSignificant, uint32_t leastSignificant) {
    return std::to_wstring(mostSignificant >> 16) + L"." + std::to_wstring(mostSignificant & 0xFFFF) + L"." +
           std::to_wstring(leastSignificant >> 16) + L"." + std::to_wstring(leastSignificant & 0xFFFF);
}

WaitingInstaller JudgeWaitingInstaller(const WaitingFacts& facts) {
    if (!facts.fileExists) return WaitingInstaller::None;
    if (!facts.flagged) return WaitingInstaller::Discard;  // a leftover nobody offers
    if (!facts.trusted) return WaitingInstaller::Discard;
    VersionParts installer;
    if (!ParseVersion(facts.installerVersion, installer)) return WaitingInstaller::Discard;
    // Both must be older: with installer 2.1, installed 2.1 and program 2.0 the file is discarded.
    if (!IsNewerVersion(facts.installerVersion, facts.installedVersion) ||
        !IsNewerVersion(facts.installerVersion, facts.programVersion))
        return WaitingInstaller::Discard;
    return WaitingInstaller::Offer;
}

bool SplitHttpUrl(std::wstring_view url, std::wstring& host, std::wstring& path) {
    static const std::wstring_view kScheme = L"http://";
    if (url.substr(0, kScheme.size()) != kScheme) return false;
    url.remove_prefix(kScheme.size());
    size_t slash = url.find(L'/');
    std::wstring_view h = url.substr(0, slash);
    std::wstring_view p = slash == std::wstring_view::npos ? std::wstring_view(L"/") : url.substr(slash);
    if (h.empty() || h.size() > 260 || p.size() > 260) return false;
    host.assign(h);
    path.assign(p);
    return true;
}

std::string BracedBody(std::string_view answer) {
    size_t head = answer.find("\r\n\r\n");
    if (head == std::string_view::npos) return {};
    std::string_view body = answer.substr(head + 4);
    size_t open = body.find('{');
    if (open == std::string_view::npos) return {};
    size_t close = body.find('}', open);
    if (close == std::string_view::npos) return {};
    return std::string(body.substr(open, close - open + 1));
}

std::wstring SubjectText(const std::vector<SubjectAttribute>& mostSpecificFirst) {
    std::wstring text;
    for (const SubjectAttribute& a : mostSpecificFirst) {
        // The explicit length 2 keeps the NUL in the search set; a plain literal would end before
        // it.
        if (a.name.empty() || a.value.find_first_of(std::wstring_view(L"\0,", 2)) != std::wstring::npos) return {};
        if (!text.empty()) text += L", ";
        text += a.name + L"=" + a.value;
    }
    return text;
}

bool SubjectIsPublisher(const std::vector<SubjectAttribute>& mostSpecificFirst, std::wstring_view publisher) {
    if (publisher.empty()) return false;
    const std::wstring subject = SubjectText(mostSpecificFirst);
    if (subject.empty()) return false;
    // The setting "Name" matches only the subject "CN=Name"; "CN=Name, O=Org" needs the full text
    // as its setting.
    if (publisher.find(L'=') == std::wstring_view::npos) return subject == L"CN=" + std::wstring(publisher);
    return subject == publisher;
}

}  // namespace update
