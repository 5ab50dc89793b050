/*
 * Decides which account goes to a host by checking the port first and then the name, so that the
 * built-in account is chosen only when both match.
 */
#include "service_credentials.h"

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, independent of the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool IsBuiltInServiceHost(std::string_view host) {
    size_t colon = host.find(':');
    // Without a colon, substr takes the whole host; "name:" has an empty port and is refused
    // below.
    std::string_view name = host.substr(0, colon);
    if (colon != std::string_view::npos && host.substr(colon + 1) != "443") return false;
    return SameNameIgnoringCase(name, kBuiltInServiceHost);
}

ServiceCredentials CredentialsForHost(std::string_view host, const ServiceCredentials& builtIn,
                                      const ServiceCredentials& hostOwn) {
    return IsBuiltInServiceHost(host) ? builtIn : hostOwn;
}
