// Command line of the console front end.
#pragma once
#include <string>
#include <vector>

struct CliOptions {
    int type = 0;             // the run's request type
    bool cloud = false;       // general text straight to the service
    std::wstring host;        // service host[:port] for this run
    std::wstring caBundle;    // CA bundle pinned for this run
    std::wstring outFolder;   // a batch's text files go below it
    bool merge = false;
    std::vector<std::wstring> pictures;
};

// Fills options from the arguments after the program name; false with a
// one-line reason in error for a usage error.
bool ParseCliOptions(const std::vector<std::wstring>& args, CliOptions& options, std::wstring& error);

extern const wchar_t kCliUsage[];
