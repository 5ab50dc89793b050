#include "file_tree.h"

#include <windows.h>

namespace {

// Calls visit for every entry of the folder except "." and "..".
template <typename Visit>
void ForEachEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") visit(name, folder + L"\\" + name, entry.dwFileAttributes);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

void DeleteFileNow(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

}  // namespace

void RemoveFolderTree(const std::wstring& folder) {
    ForEachEntry(folder, [](const std::wstring&, const std::wstring& path, DWORD attributes) {
        const bool isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
        const bool isLink = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if (isFolder && !isLink) RemoveFolderTree(path);
        else if (isFolder) RemoveDirectoryW(path.c_str());
        else DeleteFileNow(path);
    });
    RemoveDirectoryW(folder.c_str());
}

void DeleteFilesBelow(const std::wstring& folder, const std::function<bool(const std::wstring& name)>& accept) {
    ForEachEntry(folder, [&](const std::wstring& name, const std::wstring& path, DWORD attributes) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) DeleteFilesBelow(path, accept);
        } else if (!accept || accept(name)) {
            DeleteFileNow(path);
        }
    });
}
