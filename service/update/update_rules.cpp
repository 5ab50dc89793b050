#include "update_rules.h"

namespace update {

bool ReadVersionFile(std::string text, std::string& version) {
    std::string kept;
    for (char c : text)
        if (c != '\n' && c != '\t') kept += c;
    static const std::string kPrefix = "version=";
    if (kept.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    version = kept.substr(kPrefix.size());
    return true;
}

bool IsNewerVersion(std::wstring_view published, std::wstring_view installed) {
    return published.compare(installed) > 0;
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

}  // namespace update
