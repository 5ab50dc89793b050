// Output folders and text files of a batch, named and written the way the
// main window does.
#pragma once
#include <string>

// parent + "\" + the "OutFolderName" text (or "kovaOCR"), with 1, 2, 3 ...
// appended while that name exists; the folder is created with its parents.
// False when it could not be created (folder is then still its path).
bool MakeOutputFolder(const std::wstring& parent, std::wstring& folder);

// The free text file in folder for a picture: "<file name>.txt", or with 1,
// 2, 3 ... before ".txt" while that exists; "<index>.txt" for a path without
// a file name.
std::wstring TextFilePath(const std::wstring& folder, const std::wstring& picturePath, size_t oneBasedIndex);

// The same for a result file with the format's extension (".txt", ".md",
// ".json", ".pdf").
std::wstring ResultFilePath(const std::wstring& folder, const std::wstring& picturePath, size_t oneBasedIndex,
                            const std::wstring& extension);
