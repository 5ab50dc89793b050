// Where the cloud service is and how it is reached. Filled once at start-up
// from the program's settings; the console front end may override it for a run.
#pragma once
#include <string>

#include "service_credentials.h"

inline constexpr const char* kDefaultServiceHost = kBuiltInServiceHost;

struct CloudServiceSettings {
    std::string host = kDefaultServiceHost;  // host[:port], reached with https://
    std::string caBundle;                    // PEM file of trusted CAs; empty: system store
    int connectTimeoutMs = 60000;
    int timeoutMs = 60000;
    // The account for a host other than the built-in one (from the
    // environment); the built-in account is never sent anywhere else.
    ServiceCredentials hostCredentials;
};

CloudServiceSettings& CloudSettings();

// Takes the service settings from AppSettings. Call on the main thread before
// the first run.
void LoadCloudSettings();
