#include "jpeg_save.h"

#include <objidl.h>
#include <gdiplus.h>

#include <memory>

namespace capture {
namespace {

bool JpegEncoder(CLSID* clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
    std::unique_ptr<char[]> buffer(new char[size]);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.get());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (wcscmp(encoders[i].MimeType, L"image/jpeg") == 0) {
            *clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool SaveImageAsJpeg(Gdiplus::Image& picture, const std::wstring& path, ULONG quality) {
    CLSID jpeg;
    if (!JpegEncoder(&jpeg)) return false;
    Gdiplus::EncoderParameters parameters;
    parameters.Count = 1;
    parameters.Parameter[0].Guid = Gdiplus::EncoderQuality;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Value = &quality;
    return picture.GetLastStatus() == Gdiplus::Ok && picture.Save(path.c_str(), &jpeg, &parameters) == Gdiplus::Ok;
}

bool SaveBitmapAsJpeg(HBITMAP bitmap, const std::wstring& path, ULONG quality) {
    Gdiplus::Bitmap picture(bitmap, nullptr);
    return SaveImageAsJpeg(picture, path, quality);
}

}  // namespace capture
