// Which account is sent to which service host. The account built into the
// program belongs to the built-in host alone; any other host (an operator's
// oem.ini, a --host of the console front end) gets the account given for it.
#pragma once
#include <string>
#include <string_view>

inline constexpr const char* kBuiltInServiceHost = "aip.baidubce.com";

// Where the account for another host comes from; never written to a log.
inline constexpr const char* kHostApiKeyVariable = "KOVA_CLOUD_API_KEY";
inline constexpr const char* kHostSecretKeyVariable = "KOVA_CLOUD_SECRET_KEY";

struct ServiceCredentials {
    std::string appId, apiKey, secretKey;
    bool Complete() const { return !apiKey.empty() && !secretKey.empty(); }
};

// Whether host ("name" or "name:port") is the built-in service host on the
// HTTPS port. Names compare without regard to case; a trailing dot, another
// port or anything else makes it another host.
bool IsBuiltInServiceHost(std::string_view host);

// The account to send to host: the built-in one for the built-in host, the
// host's own for every other host (empty when none was given).
ServiceCredentials CredentialsForHost(std::string_view host, const ServiceCredentials& builtIn,
                                      const ServiceCredentials& hostOwn);
