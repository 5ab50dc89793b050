/*
 * Decides which files come in as pictures and in what order, and builds the paths and short texts
 * that go with them. CollectFolderPictures starts one Walk, whose Visit lists a folder through the
 * caller's lister, filters the entries by the accepted-name tests, sorts them with NaturalNameLess
 * and calls itself for the subfolders. The Walk's counters run on through the whole recursion, so
 * the picture and entry limits bound the walk as a whole, not a single folder.
 */
#include "intake_rules.h"

#include <algorithm>
#include <cwchar>

#include "text_pattern.h"

namespace {

// Folds A to Z only, so the result does not depend on the locale.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

bool IsAcceptedPictureName(std::wstring_view name) {
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) return false;
    std::wstring_view ext = name.substr(dot);
    for (std::wstring_view accepted : {L".png", L".jpg", L".jpeg", L".bmp"})
        if (EqualsIgnoringCase(ext, accepted)) return true;
    return false;
}

bool IsAcceptedDocumentName(std::wstring_view name) {
    size_t dot = name.rfind(L'.');
    return dot != std::wstring_view::npos && EqualsIgnoringCase(name.substr(dot), L".pdf");
}

std::vector<std::wstring> SelectedFiles(const wchar_t* buffer, size_t bufferLength, size_t fileOffset) {
    std::vector<std::wstring> files;
    if (!buffer || fileOffset == 0 || fileOffset >= bufferLength) return files;
    // With several files the folder ends at a NUL before fileOffset and lacks its backslash, as in
    // "C:\Pics". With a single file the text runs straight on, so these characters are "C:\Pics\"
    // and need none added.
    std::wstring folder(buffer, wcsnlen(buffer, fileOffset));
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    size_t at = fileOffset;
    while (at < bufferLength && buffer[at] != L'\0') {
        size_t length = wcsnlen(buffer + at, bufferLength - at);
        files.push_back(folder + std::wstring(buffer + at, length));
        // Steps over the name and its NUL. Landing on another NUL means the empty name that ends
        // the list.
        at += length + 1;
    }
    return files;
}

std::wstring FileIconImage(size_t count) {
    long long shown = count < 4 ? (long long)count : 4;
    return FormatText(L"../default/images/fileicon%d.png", {shown});
}

std::wstring FileSizeText(uint64_t bytes, std::wstring_view sizeBytesFormat) {
    if (bytes == 0) return L"";
    if (bytes < 1024) return FormatText(sizeBytesFormat, {(long long)bytes});
    // Single precision, as the list has always shown it: 1,048,575 bytes
    // round up to "1024.00 K".
    float kilo = float(bytes) / 1024;
    wchar_t text[64];
    // 1536 bytes give "1.50 K" and 1,048,576 bytes give "1.00 M".
    if (kilo < 1024) swprintf(text, 64, L"%.2f K", kilo);
    else swprintf(text, 64, L"%.2f M", kilo / 1024);
    return text;
}

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// -1, 0 or 1 as the natural order puts a before, beside or after b.
int NaturalCompare(std::wstring_view a, std::wstring_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Skip leading zeros, then the longer run of digits is the larger
            // number; equal lengths compare digit by digit (no overflow).
            size_t si = i, sj = j;
            while (si < a.size() && a[si] == L'0') ++si;
            while (sj < b.size() && b[sj] == L'0') ++sj;
            size_t ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            // "007" against "10" leaves runs of 1 and 2 digits, so "007" goes first. A run of
            // zeros alone has length 0 here and comes before any larger number.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
            if (c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        wchar_t x = Lower(a[i]), y = Lower(b[j]);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name has run out with no difference found, so the longer one goes after it.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') return folder + L'\\' + name;
    return folder + name;
}

// State of one folder walk, shared by the nested Visit calls. It holds the lister and the limits
// by reference, so it must not outlive them.
struct Walk {
    const FolderLister& list;
    const FolderLimits& limits;
    FolderPictures result;
    size_t taken = 0;
    size_t entriesSeen = 0;

    void Visit(const std::wstring& folder, int depth) {
        std::vector<FolderEntry> entries;
        if (!list(folder, entries)) return;
        entriesSeen += entries.size();
        // The folder that takes the count over the limit adds nothing itself, but pictures
        // gathered before it stay in the result.
        if (entriesSeen > limits.maxEntries) {
            result.walkCut = true;
            return;
        }
        // These point into entries, which must not grow or be reordered from here on.
        std::vector<FolderEntry*> files, folders;
        for (FolderEntry& e : entries) {
            if (e.name.empty() || e.name == L"." || e.name == L"..") continue;
            if (e.isFolder) folders.push_back(&e);
            else if (IsAcceptedPictureName(e.name) || IsAcceptedDocumentName(e.name)) files.push_back(&e);
        }
        auto byName = [](const FolderEntry* x, const FolderEntry* y) { return NaturalNameLess(x->name, y->name); };
        std::sort(files.begin(), files.end(), byName);
        std::sort(folders.begin(), folders.end(), byName);
        for (const FolderEntry* f : files) {
            // Past the limit the files are still counted, so leftOut tells how many did not fit.
            if (taken < limits.maxPictures) {
                result.pictures.push_back(Join(folder, f->name));
                ++taken;
            } else {
                ++result.leftOut;
            }
        }
        if (folders.empty()) return;
        // The starting folder has depth 0. With maxDepth 8, folders at depth 8 still give their
        // files, and walkCut is set only if they have subfolders.
        if (depth >= limits.maxDepth) {
            result.walkCut = true;
            return;
        }
        for (const FolderEntry* f : folders) {
            Visit(Join(folder, f->name), depth + 1);
            // Ends the loops of the outer calls as well; otherwise the remaining sibling folders
            // would still be listed one by one.
            if (entriesSeen > limits.maxEntries) return;
        }
    }
};

}  // namespace

bool NaturalNameLess(std::wstring_view a, std::wstring_view b) {
    int c = NaturalCompare(a, b);
    // "a01" and "a1" are equal by value, so their code units decide and "a01" goes first. Without
    // this, names that differ could tie and their sorted order would not be fixed.
    return c != 0 ? c < 0 : a < b;
}

FolderPictures CollectFolderPictures(const std::wstring& folder, const FolderLister& list, size_t alreadyTaken,
                                     const FolderLimits& limits) {
    // alreadyTaken starts the picture count: with 998 taken and a limit of 1000, two more fit.
    Walk walk{list, limits, {}, alreadyTaken, 0};
    // Calling an empty std::function throws, so no lister gives an empty result instead.
    if (list) walk.Visit(folder, 0);
    return std::move(walk.result);
}
