// Command line of the console front end.
#pragma once
#include <string>
#include <vector>

#include "output_format.h"

struct CliOptions {
    int type = 0;             // the run's request type
    bool cloud = false;       // general text straight to the service
    std::wstring host;        // service host[:port] for this run
    std::wstring caBundle;    // CA bundle pinned for this run
    std::wstring outFolder;   // a batch's text files go below it
    bool merge = false;
    kova::output::OutputFormat format = kova::output::OutputFormat::Utf16Text;
    bool formatGiven = false;  // --format named one (even "text")
    bool paragraphs = false;   // lines of one paragraph joined
    bool perPage = false;      // a PDF's pages get a file each
    std::vector<std::wstring> pictures;
};

// Fills options from the arguments after the program name; false with a
// one-line reason in error for a usage error.
bool ParseCliOptions(const std::vector<std::wstring>& args, CliOptions& options, std::wstring& error);

extern const wchar_t kCliUsage[];
