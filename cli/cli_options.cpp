/*
 * Turns the console arguments into CliOptions in one pass from left to right and holds the usage
 * text. Switches set a flag, value options consume the argument after them, and the rest is
 * collected as pictures in the order given. The first error ends the pass with its reason, leaving
 * options partly filled, so they count only after a true result. Rules about the number of
 * pictures wait until the whole line is read.
 */
#include "cli_options.h"

// The types listed here repeat the check in ParseType, so change both together.
const wchar_t kCliUsage[] =
    L"usage: kovaocr-cli.exe [--type N] [--cloud] [--host HOST[:PORT]] [--ca FILE] [--out DIR] [--merge]\n"
    L"                       [--format text|utf8|markdown|json|pdf] [--paragraphs] [--per-page] PICTURE|PDF...\n"
    L"  --type N   the run's request type: 0 general (default), 5 ID-card pair (front, then back), 8..14\n"
    L"  --cloud    general text goes to the cloud service; default: local recognizer first\n"
    L"  --host     cloud service host for this run; --ca pins a CA bundle for it\n"
    L"  --out DIR  a batch writes one .txt per picture into a new output folder under DIR\n"
    L"  --merge    a batch is merged into one text\n"
    L"  --format   the result files' format: text (UTF-16, default), utf8, markdown, json, pdf (searchable)\n"
    L"  --paragraphs  the lines of one paragraph are joined into one\n"
    L"  --per-page a scanned PDF writes one file per page instead of one for the document\n";

namespace {

bool ParseType(const std::wstring& text, int& type) {
    // Two digits at most keep the value below 100, so the sum cannot overflow.
    if (text.empty() || text.size() > 2) return false;
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    // "14" builds 1, then 1 * 10 + 4 = 14 and passes; "08" passes as 8, while "7" is refused. type
    // is written only on success.
    if (value != 0 && value != 5 && (value < 8 || value > 14)) return false;
    type = value;
    return true;
}

bool ValidHost(const std::wstring& host) {
    if (host.empty()) return false;
    for (wchar_t c : host)
        if (c <= L' ' || c == L'/' || c == L'\\' || c == L'?' || c == L'#' || c == L'@') return false;
    return true;
}

}  // namespace

bool ParseCliOptions(const std::vector<std::wstring>& args, CliOptions& options, std::wstring& error) {
    options = CliOptions{};
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        // An argument with a single dash, such as "-x", counts as a picture too.
        if (optionsEnded || a.size() < 2 || a.compare(0, 2, L"--") != 0) {
            options.pictures.push_back(a);
            continue;
        }
        if (a == L"--") {
            // From here on names that begin with "--" are pictures.
            optionsEnded = true;
            continue;
        }
        if (a == L"--cloud") {
            options.cloud = true;
            continue;
        }
        if (a == L"--merge") {
            options.merge = true;
            continue;
        }
        if (a == L"--paragraphs") {
            options.paragraphs = true;
            continue;
        }
        if (a == L"--per-page") {
            options.perPage = true;
            continue;
        }
        bool takesValue = a == L"--type" || a == L"--host" || a == L"--ca" || a == L"--out" || a == L"--format";
        // Checked before the missing value, so an unknown option in last place is reported as
        // unknown.
        if (!takesValue) {
            error = L"unknown option " + a;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = a + L" needs a value";
            return false;
        }
        // Advancing i keeps the value from being read again as a picture or option. It is taken as
        // it stands, even if it begins with "--".
        const std::wstring& value = args[++i];
        if (a == L"--type") {
            if (!ParseType(value, options.type)) {
                error = L"--type must be 0, 5 or 8 to 14";
                return false;
            }
        } else if (a == L"--host") {
            if (!ValidHost(value)) {
                error = L"--host takes HOST or HOST:PORT";
                return false;
            }
            options.host = value;
        } else if (a == L"--ca") {
            if (value.empty()) {
                error = L"--ca needs a file";
                return false;
            }
            options.caBundle = value;
        } else if (a == L"--format") {
            if (!kova::output::ParseOutputFormat(value, options.format)) {
                error = L"--format takes text, utf8, markdown, json or pdf";
                return false;
            }
            options.formatGiven = true;
        } else {
            // Only --out is left for this branch, so a new option with a value needs its own
            // branch above.
            if (value.empty()) {
                error = L"--out needs a folder";
                return false;
            }
            options.outFolder = value;
        }
    }
    if (options.pictures.empty()) {
        error = L"no picture given";
        return false;
    }
    // Tested after the loop because --type may follow the pictures.
    if (options.type == 5 && options.pictures.size() > 2) {
        error = L"an ID-card pair takes one or two pictures (front, then back)";
        return false;
    }
    return true;
}
