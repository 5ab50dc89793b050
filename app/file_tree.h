// Removing the program's temporary pictures and folders.
#pragma once
#include <functional>
#include <string>

// Removes the folder with everything in it. Links to other folders are
// removed, never followed.
void RemoveFolderTree(const std::wstring& folder);

// Deletes the files in the folder and its subfolders that accept takes (every
// file without it); the folders stay.
void DeleteFilesBelow(const std::wstring& folder, const std::function<bool(const std::wstring& name)>& accept = {});
