// Rules of bringing pictures in: which dropped files count as pictures, the
// names an open-file dialog returns, and the texts of the intake page and
// the batch list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ".png", ".jpg", ".jpeg" or ".bmp" after the last ".", in any case.
bool IsAcceptedPictureName(std::wstring_view name);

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
