/*
 * Picks the places for a batch's results: one output folder, then a free file path in it for each
 * picture, with the text file as the ".txt" case of the general result file.
 */
#include "batch_output_win.h"

#include <windows.h>

#include <shlobj.h>

#include "app/text_table.h"
#include "output_folder.h"
#include "result_files_win.h"
#include "run_plan.h"

namespace {

// Folders count as well as files, so a name held by a folder is also taken.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool MakeOutputFolder(const std::wstring& parent, std::wstring& folder) {
    std::wstring name = LookupText(L"OutFolderName");
    if (name.empty()) name = L"kovaOCR";
    return CreateOwnOutputFolder(parent, name, folder);
}

std::wstring TextFilePath(const std::wstring& folder, const std::wstring& picturePath, size_t oneBasedIndex) {
    return ResultFilePath(folder, picturePath, oneBasedIndex, L".txt");
}

std::wstring ResultFilePath(const std::wstring& folder, const std::wstring& picturePath, size_t oneBasedIndex,
                            const std::wstring& extension) {
    std::wstring name = FileNamePart(picturePath);
    if (name.empty()) name = std::to_wstring(oneBasedIndex);
    return FirstFreeResultFile(folder, name, extension, Exists);
}
