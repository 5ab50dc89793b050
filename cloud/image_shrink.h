// Scaled PNG copies of oversized pictures in the compress folder, and the
// folder's removal at exit.
#pragma once
#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <string>
#include <string_view>

// Path of a scaled copy of picture when a side exceeds the MaxImageSize
// setting, or empty (the source is then uploaded as it is).
std::wstring ShrinkImageForUpload(Gdiplus::Image& picture, const std::wstring& sourcePath);
std::wstring ShrinkImageForUpload(Gdiplus::Image& picture, const std::wstring& sourcePath, int limit);

// Temporary folder + "kovaOCR\compress\"; empty when there is no temporary folder.
std::wstring CompressFolder();

void RemoveCompressFolder();
