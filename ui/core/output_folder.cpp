#include "output_folder.h"

std::wstring OutputFolderCandidate(const std::wstring& savePath, const std::wstring& name, unsigned number) {
    std::wstring base = savePath;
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
