// Free-name rule for a batch's output folder and its text files: the plain
// name first, then the name followed by 1, 2, 3 ...
#pragma once
#include <functional>
#include <string>

// savePath, "\" unless it ends with one, name, and the number when it is above 0.
std::wstring OutputFolderCandidate(const std::wstring& savePath, const std::wstring& name, unsigned number);

// The first candidate for which exists returns false.
std::wstring FirstFreeOutputFolder(const std::wstring& savePath, const std::wstring& name,
                                   const std::function<bool(const std::wstring&)>& exists);

// The text file for a picture's file name in folder: "<name>.txt", or, while
// that exists, "<name>1.txt", "<name>2.txt" ... (two pictures of the same
// name from different folders never share a file).
std::wstring FirstFreeTextFile(const std::wstring& folder, const std::wstring& pictureName,
                               const std::function<bool(const std::wstring&)>& exists);
// The same for a result file of another format: extension (".md", ".pdf" ...)
// in place of ".txt".
std::wstring FirstFreeResultFile(const std::wstring& folder, const std::wstring& pictureName,
                                 const std::wstring& extension,
                                 const std::function<bool(const std::wstring&)>& exists);
