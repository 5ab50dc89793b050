// Output folders and text files of a batch, named and written the way the
// main window does.
#pragma once
#include <string>

// parent + "\" + the "OutFolderName" text (or "kovaOCR"), with 1, 2, 3 ...
// appended while that name exists; the folder is created with its parents.
std::wstring MakeOutputFolder(const std::wstring& parent);

// "<file name of the picture>.txt", or "<index>.txt" for a path without one.
std::wstring TextFileName(const std::string& picturePath, size_t oneBasedIndex);

// UTF-16 little-endian with a byte-order mark; false when it cannot be written.
bool SaveTextFile(const std::wstring& path, const std::wstring& text);
