// What the update check reads from its hosts: the version file, the
// raw-socket answer, and the URLs it is handed. Besides the sanitizers'
// watch, each reading keeps the promises of its declaration.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "update_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string version;
    if (update::ReadVersionFile(text, version)) {
        if (version.find_first_of("\n\t") != std::string::npos) __builtin_trap();
        const std::wstring published(version.begin(), version.end());
        const bool newer = update::IsNewerVersion(published, L"1.0.0");
        if (newer && update::IsNewerVersion(L"1.0.0", published)) __builtin_trap();
        if (update::IsNewerVersion(published, published)) __builtin_trap();
    }

    const std::string body = update::BracedBody(text);
    if (!body.empty() && (body.front() != '{' || body.back() != '}' || body.find('}') != body.size() - 1))
        __builtin_trap();

    // The bytes as a URL, one code unit each.
    const std::wstring url(text.begin(), text.end());
    std::wstring host, path;
    if (update::SplitHttpUrl(url, host, path)) {
        if (host.empty() || host.size() > 260 || path.size() > 260 || path.front() != L'/') __builtin_trap();
        if (host.find(L'/') != std::wstring::npos) __builtin_trap();
    }
    return 0;
}
