// Saves a bitmap as a JPEG picture through GDI+ (the encoder whose MIME type
// is "image/jpeg", one quality parameter). GDI+ must be started.
#pragma once
#include <windows.h>

#include <string>

namespace capture {

bool SaveBitmapAsJpeg(HBITMAP bitmap, const std::wstring& path, ULONG quality);

}  // namespace capture
