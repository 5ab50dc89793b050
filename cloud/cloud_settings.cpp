/*
 * Keeps one shared settings object and refills it as a whole from the program environment and two
 * environment variables.
 */
#include "cloud_settings.h"

#include <cstdlib>

#include "app/app_settings.h"
#include "response_parser.h"

CloudServiceSettings& CloudSettings() {
    static CloudServiceSettings settings;
    return settings;
}

void LoadCloudSettings() {
    const AppEnvironment& env = Environment();
    CloudServiceSettings settings;
    if (!env.cloudHost.empty()) settings.host = NarrowAnsi(env.cloudHost);
    settings.caBundle = NarrowAnsi(env.caBundlePath);
    const char* apiKey = std::getenv(kHostApiKeyVariable);
    const char* secretKey = std::getenv(kHostSecretKeyVariable);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    settings.hostCredentials = {"", apiKey ? apiKey : "", secretKey ? secretKey : ""};
    CloudSettings() = settings;
}
