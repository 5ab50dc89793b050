/*
 * Finds an unused name by asking the caller's exists about one candidate after another, the plain
 * name first. Nothing is created here, so a name stays free only until something takes it. The
 * searches have no upper bound and end only when exists returns false.
 */
#include "output_folder.h"

std::wstring OutputFolderCandidate(const std::wstring& savePath, const std::wstring& name, unsigned number) {
    std::wstring base = savePath;
    // The empty test has to come first, as back() on an empty string is undefined.
    if (base.empty() || base.back() != L'\\') base += L'\\';
    base += name;
    if (number > 0) base += std::to_wstring(number);
    return base;
}

std::wstring FirstFreeOutputFolder(const std::wstring& savePath, const std::wstring& name,
                                   const std::function<bool(const std::wstring&)>& exists) {
    for (unsigned number = 0;; ++number) {
        std::wstring candidate = OutputFolderCandidate(savePath, name, number);
        if (!exists(candidate)) return candidate;
    }
}

std::wstring FirstFreeTextFile(const std::wstring& folder, const std::wstring& pictureName,
                               const std::function<bool(const std::wstring&)>& exists) {
    return FirstFreeResultFile(folder, pictureName, L".txt", exists);
}

std::wstring FirstFreeResultFile(const std::wstring& folder, const std::wstring& pictureName,
                                 const std::wstring& extension,
                                 const std::function<bool(const std::wstring&)>& exists) {
    std::wstring base = folder;
    if (base.empty() || base.back() != L'\\') base += L'\\';
    base += pictureName;
    for (unsigned number = 0;; ++number) {
        // The number goes between the whole picture name and the extension: "a.png" gives
        // "a.png.txt", then "a.png1.txt".
        std::wstring candidate = number > 0 ? base + std::to_wstring(number) + extension : base + extension;
        if (!exists(candidate)) return candidate;
    }
}
