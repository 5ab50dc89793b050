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

// When the picture in `bytes` is not seen as it is stored (its orientation
// tag turns it, or it has transparency), replaces them with the picture as a
// person sees it, upright and on the background its ink stands out from: a
// JPEG for a JPEG, else a PNG. True when it replaced them; the bytes are
// left as they are when they are seen as stored or cannot be read.
bool UprightForUpload(std::string& bytes);

// Temporary folder + "kovaOCR\compress\"; empty when there is no temporary folder.
std::wstring CompressFolder();

void RemoveCompressFolder();
