// Saves pictures as JPEG through GDI+ (the encoder whose MIME type is
// "image/jpeg", one quality parameter). GDI+ must be started.
#pragma once
#include <windows.h>

#include <string>

namespace Gdiplus {
class Image;
}

namespace capture {

bool SaveImageAsJpeg(Gdiplus::Image& picture, const std::wstring& path, ULONG quality);
bool SaveBitmapAsJpeg(HBITMAP bitmap, const std::wstring& path, ULONG quality);

}  // namespace capture
