/*
 * Writes a GDI+ picture to a JPEG file at a given quality; a bitmap handle is first wrapped as a
 * GDI+ picture and takes the same path.
 */
#include "jpeg_save.h"

#include <objidl.h>
#include <gdiplus.h>

#include "gdiplus_support.h"

namespace capture {

bool SaveImageAsJpeg(Gdiplus::Image& picture, const std::wstring& path, ULONG quality) {
    CLSID jpeg;
    if (!FindPictureEncoder(L"image/jpeg", jpeg)) return false;
    Gdiplus::EncoderParameters parameters;
    parameters.Count = 1;
    parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].NumberOfValues = 1;
    // GDI+ reads the quality through this pointer, so the variable must outlive the Save call.
    parameters.Parameter[0].Value = &quality;
    return picture.GetLastStatus() == Gdiplus::Ok && picture.Save(path.c_str(), &jpeg, &parameters) == Gdiplus::Ok;
}

bool SaveBitmapAsJpeg(HBITMAP bitmap, const std::wstring& path, ULONG quality) {
    Gdiplus::Bitmap picture(bitmap, nullptr);
    return SaveImageAsJpeg(picture, path, quality);
}

}  // namespace capture
