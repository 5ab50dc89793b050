// Rules of bringing pictures in: which dropped files count as pictures, the
// names an open-file dialog returns, and the texts of the intake page and
// the batch list.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ".png", ".jpg", ".jpeg" or ".bmp" after the last ".", in any case.
bool IsAcceptedPictureName(std::wstring_view name);
// ".pdf" in any case: a scanned document, whose pages come in as pictures.
bool IsAcceptedDocumentName(std::wstring_view name);

// Full paths from the buffer of a multiple-selection open-file dialog: the
// folder (the characters before fileOffset, up to a NUL), then NUL-terminated
// names ending with an empty one; a single selection is one full path whose
// name starts at fileOffset. bufferLength bounds every read.
std::vector<std::wstring> SelectedFiles(const wchar_t* buffer, size_t bufferLength, size_t fileOffset);

// "../default/images/fileicon%d.png" with the smaller of count and 4.
std::wstring FileIconImage(size_t count);

// Size column of the batch list: nothing for 0 bytes, the "SizeBytes" text
// up to 1023 bytes, then kilobytes and megabytes with two decimals.
std::wstring FileSizeText(uint64_t bytes, std::wstring_view sizeBytesFormat);

// Name order as people read it: letters compared without regard to ASCII
// case, runs of digits by their value ("2.png" before "10.png"); names equal
// that way are ordered by their code units, so the order is total.
bool NaturalNameLess(std::wstring_view a, std::wstring_view b);

// One entry of a folder, as a folder lister reports it.
struct FolderEntry {
    std::wstring name;  // without the folder
    bool isFolder = false;
};
// Lists one folder; false when it cannot be read (it is then skipped).
using FolderLister = std::function<bool(const std::wstring& folder, std::vector<FolderEntry>& entries)>;

// Bounds of a folder's intake.
struct FolderLimits {
    size_t maxPictures = 1000;   // pictures taken from one drop or opening
    int maxDepth = 8;            // folder levels below the given folder that are looked into
    size_t maxEntries = 200000;  // entries looked at in all, so a drive root cannot stall the window
};
inline constexpr FolderLimits kFolderLimits{};

struct FolderPictures {
    std::vector<std::wstring> pictures;  // full paths, in the order they are listed
    size_t leftOut = 0;       // pictures found over maxPictures
    bool walkCut = false;     // deeper folders or more entries than the limits: not all was looked at
};

// The pictures and scanned documents (by IsAcceptedPictureName and
// IsAcceptedDocumentName) in folder and its subfolders:
// in each folder first its pictures, then its subfolders, each in natural
// name order, depth first. alreadyTaken pictures count against maxPictures.
// "." and ".." are never followed.
FolderPictures CollectFolderPictures(const std::wstring& folder, const FolderLister& list,
                                     size_t alreadyTaken = 0, const FolderLimits& limits = kFolderLimits);
