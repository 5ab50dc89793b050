/*
 * Prepares pictures for upload in two ways. One writes a scaled PNG to a temporary folder that
 * depends on the source path and returns the file's path, or an empty string when there is no copy
 * to use. The other re-encodes a picture in memory and replaces the caller's bytes only after the
 * new picture is complete. The first works on a picture the caller has opened, so GDI+ must
 * already be running; the second starts its own session. The temporary folders are deleted
 * together in one shell operation.
 */
#include "image_shrink.h"

#include <shlobj.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <memory>

#include "app/app_settings.h"
#include "gdiplus_support.h"
#include "local/picture_upright_win.h"
#include "md5.h"
#include "shrink_size.h"
#include "text_encoding.h"

namespace {

// Draws the whole picture into a new bitmap of the given size. Indexed and
// other formats without a drawing surface are drawn into 32-bit ARGB instead.
std::unique_ptr<Gdiplus::Bitmap> ScaledCopy(Gdiplus::Image& picture, const PictureSize& size) {
    // One attempt in one pixel format. Null lets the caller fall back to ARGB, or give up if that
    // was the format tried.
    auto draw = [&](Gdiplus::PixelFormat format) -> std::unique_ptr<Gdiplus::Bitmap> {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(size.width),
                                                        static_cast<INT>(size.height), format);
        if (bitmap->GetLastStatus() != Gdiplus::Ok) return nullptr;
        Gdiplus::Graphics graphics(bitmap.get());
        if (graphics.GetLastStatus() != Gdiplus::Ok) return nullptr;
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        // The source rectangle is in pixels and covers the whole picture, so its stored resolution
        // has no effect on the scaling.
        Gdiplus::Status s = graphics.DrawImage(
            &picture, Gdiplus::Rect(0, 0, static_cast<INT>(size.width), static_cast<INT>(size.height)), 0, 0,
            static_cast<INT>(picture.GetWidth()), static_cast<INT>(picture.GetHeight()), Gdiplus::UnitPixel);
        return s == Gdiplus::Ok ? std::move(bitmap) : nullptr;
    };
    Gdiplus::PixelFormat format = picture.GetPixelFormat();
    if (!Gdiplus::IsIndexedPixelFormat(format)) {
        if (auto bitmap = draw(format)) return bitmap;
    }
    return draw(PixelFormat32bppARGB);
}

}  // namespace

std::wstring CompressFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // Zero is a failure; a value above MAX_PATH means the buffer was too small and holds no usable
    // path.
    if (n == 0 || n > MAX_PATH) return {};
    return std::wstring(temp) + L"kovaOCR\\compress\\";
}

std::wstring ShrinkImageForUpload(Gdiplus::Image& picture, const std::wstring& sourcePath) {
    return ShrinkImageForUpload(picture, sourcePath, Settings().maxImageSize);
}

std::wstring ShrinkImageForUpload(Gdiplus::Image& picture, const std::wstring& sourcePath, int limit) {
    std::optional<PictureSize> size = ShrinkSizeForUpload(picture.GetWidth(), picture.GetHeight(), limit);
    if (!size) return {};
    std::wstring base = CompressFolder();
    // The folder is named after the source path (as UTF-8), so two pictures
    // of the same name from different folders keep their own copies.
    std::string digest = Md5Hex(WideToUTF8(sourcePath));
    if (base.empty() || digest.empty()) return {};
    std::wstring folder = base + std::wstring(digest.begin(), digest.end()) + L"\\";
    // Creates missing parent folders too. A folder left by an earlier copy counts as success.
    int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return {};

    size_t slash = sourcePath.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? sourcePath : sourcePath.substr(slash + 1);
    if (name.empty()) return {};
    // The name keeps its extension, so the copy of scan.jpg is also called scan.jpg although its
    // content is PNG.
    std::wstring target = folder + name;
    // An earlier copy of the same source goes first, so that a failure further down does not leave
    // it looking like the new one.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) DeleteFileW(target.c_str());

    // The size was worked out from the picture as stored, so the scaling comes before the turn,
    // which then works on the scaled bitmap.
    std::unique_ptr<Gdiplus::Bitmap> copy = ScaledCopy(picture, *size);
    CLSID png;
    if (!copy || !FindPictureEncoder(L"image/png", png)) return {};
    // The copy keeps no orientation tag: it is turned upright itself.
    if (!kova::local::Turn(*copy, kova::local::UprightTurnOf(picture, kova::local::StoredOrientation(sourcePath))))
        return {};
    Gdiplus::EncoderParameters params;
    ULONG quality = 80;
    params.Count = 1;
    params.Parameter[0].Guid = Gdiplus::EncoderQuality;
    params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    // Only the address is kept here, so quality has to live until Save returns.
    params.Parameter[0].Value = &quality;
    if (copy->Save(target.c_str(), &png, &params) != Gdiplus::Ok) return {};
    return target;
}

bool UprightForUpload(std::string& bytes) {
    GdiplusSession gdiplus;  // first in, last out
    if (!gdiplus.ok()) return false;
    // The stream takes its own copy of the data, so bytes can be overwritten below while the
    // picture is still open on the stream.
    IStream* in = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size()));
    if (!in) return false;
    bool replaced = false;
    {
        // GDI+ may go back to the stream for as long as the bitmap exists, so this block destroys
        // the bitmap before the stream is released.
        Gdiplus::Bitmap picture(in);
        GUID format{};
        CLSID encoder;
        std::unique_ptr<Gdiplus::Bitmap> seen;
        IStream* out = nullptr;
        const unsigned storedTag = kova::local::StoredOrientation(bytes);
        // Each step needs the ones before it, and the output stream comes last, so it is created
        // only when there is something to save. A failure anywhere in the chain leaves bytes
        // unchanged.
        if (picture.GetLastStatus() == Gdiplus::Ok && !kova::local::SeenAsStored(picture, storedTag) &&
            (seen = kova::local::SeenCopy(picture, storedTag)) && picture.GetRawFormat(&format) == Gdiplus::Ok &&
            FindPictureEncoder(format == Gdiplus::ImageFormatJPEG ? L"image/jpeg" : L"image/png", encoder) &&
            SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &out))) {
            ULONG quality = 90;  // a photo stays a photo of about its size
            Gdiplus::EncoderParameters params;
            params.Count = 1;
            params.Parameter[0] = {Gdiplus::EncoderQuality, 1, Gdiplus::EncoderParameterValueTypeLong, &quality};
            HGLOBAL memory = nullptr;
            STATSTG stat{};
            if (seen->Save(out, &encoder, format == Gdiplus::ImageFormatJPEG ? &params : nullptr) == Gdiplus::Ok &&
                SUCCEEDED(GetHGlobalFromStream(out, &memory)) && SUCCEEDED(out->Stat(&stat, STATFLAG_NONAME))) {
                if (const void* data = GlobalLock(memory)) {
                    // The length comes from the stream, because the global memory block can be
                    // larger than the data written to it.
                    bytes.assign(static_cast<const char*>(data), size_t(stat.cbSize.QuadPart));
                    GlobalUnlock(memory);
                    replaced = true;
                }
            }
        }
        // The stream was created to free its memory on release, so this has to follow the copy and
        // the unlock. It is still null when an earlier step failed.
        if (out) out->Release();
    }
    in->Release();
    return replaced;
}

void RemoveCompressFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return;
    std::wstring folder = std::wstring(temp) + L"kovaOCR\\compress";
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    folder.push_back(L'\0');  // the list ends with two NULs
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    // c_str supplies the second of the two NULs.
    op.pFrom = folder.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}
