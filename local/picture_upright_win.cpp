/*
 * Applies the orientation and transparency rules to GDI+ pictures. UprightTurnOf takes the turn
 * from the picture's own property, or from the tag StoredOrientation read when there is none, and
 * Turn carries it out. TurnUpright changes the picture itself where it can, while SeenCopy leaves
 * its pixels alone and puts background and turn into a new bitmap. Pixels are read as 32-bit ARGB
 * whatever the picture's own format, so one loop serves palette and alpha pictures alike.
 */
#include "local/picture_upright_win.h"

#include <vector>

#include "local/jpeg_orientation.h"

namespace kova::local {

namespace {

// Decides from the format and palette alone, which spares opaque pictures a pass over their
// pixels. Palette entries are ARGB values with the alpha in the top byte.
bool HasAlphaChannel(Gdiplus::Bitmap& picture) {
    const Gdiplus::PixelFormat format = picture.GetPixelFormat();
    if (Gdiplus::IsAlphaPixelFormat(format)) return true;
    if (!Gdiplus::IsIndexedPixelFormat(format)) return false;
    // A GIF or PNG palette with a transparent entry.
    const INT size = picture.GetPaletteSize();
    if (size <= 0) return false;
    // ColorPalette ends in an array of varying length, so the buffer has the byte size GDI+ asked
    // for, not the size of the structure.
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(bytes.data());
    if (picture.GetPalette(palette, size) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < palette->Count; ++i)
        if ((palette->Entries[i] >> 24) != 0xFF) return true;
    return false;
}

}  // namespace

unsigned StoredOrientation(const std::wstring& path) {
    // Sharing everything lets the file be opened while another program holds it open for writing
    // or deleting.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    std::string head(kJpegHeaderBytes, '\0');
    DWORD got = 0;
    const bool read = ReadFile(file, head.data(), DWORD(head.size()), &got, nullptr);
    CloseHandle(file);
    // A file shorter than the buffer keeps only the bytes it had, and a failed read leaves an
    // empty string.
    head.resize(read ? got : 0);
    return StoredOrientation(head);
}

unsigned StoredOrientation(const std::string& bytes) {
    return JpegOrientation(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

UprightTurn UprightTurnOf(Gdiplus::Image& picture, unsigned storedTag) {
    const UINT size = picture.GetPropertyItemSize(PropertyTagOrientation);
    // The stored tag is used only here, where the picture has no orientation property. A property
    // that is present but unreadable or of another type means no turn, not a fall back to the
    // stored tag.
    if (size < sizeof(Gdiplus::PropertyItem)) return TurnForOrientation(storedTag);
    std::vector<BYTE> bytes(size);
    // item->value points into this same buffer, so the buffer has to live until the tag is read.
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(bytes.data());
    if (picture.GetPropertyItem(PropertyTagOrientation, size, item) != Gdiplus::Ok || !item->value) return {};
    unsigned tag = 0;
    if (item->type == PropertyTagTypeShort && item->length >= 2)
        tag = *static_cast<const USHORT*>(item->value);
    else if (item->type == PropertyTagTypeLong && item->length >= 4)
        tag = *static_cast<const ULONG*>(item->value);
    return TurnForOrientation(tag);
}

bool Turn(Gdiplus::Image& picture, const UprightTurn& turn) {
    // The cast works because the rotate-only types have the values 1, 2 and 3 for 90, 180 and 270
    // degrees clockwise. When the mirror below fails, the rotation has already been made.
    if (turn.quarters != 0 && picture.RotateFlip(static_cast<Gdiplus::RotateFlipType>(turn.quarters)) != Gdiplus::Ok)
        return false;
    return !turn.mirror || picture.RotateFlip(Gdiplus::RotateNoneFlipX) == Gdiplus::Ok;
}

// The result points to either `picture` or the bitmap in `copy` and owns nothing, so both have to
// outlive its use.
Gdiplus::Bitmap* TurnUpright(Gdiplus::Bitmap& picture, std::unique_ptr<Gdiplus::Bitmap>& copy, unsigned storedTag) {
    const UprightTurn turn = UprightTurnOf(picture, storedTag);
    if (turn.None()) return &picture;
    if (Gdiplus::GetPixelFormatSize(picture.GetPixelFormat()) >= 8) {
        if (!Turn(picture, turn)) return nullptr;
        picture.RemovePropertyItem(PropertyTagOrientation);  // a copy saved from it must not turn again
        return &picture;
    }
    // Wine's GDI+ turns no picture of fewer bits.
    copy.reset(picture.Clone(0, 0, INT(picture.GetWidth()), INT(picture.GetHeight()), PixelFormat24bppRGB));
    if (!copy || copy->GetLastStatus() != Gdiplus::Ok || !Turn(*copy, turn)) return nullptr;
    return copy.get();
}

std::optional<uint8_t> TransparencyBackground(Gdiplus::Bitmap& picture) {
    if (!HasAlphaChannel(picture)) return std::nullopt;
    Gdiplus::Rect all(0, 0, INT(picture.GetWidth()), INT(picture.GetHeight()));
    Gdiplus::BitmapData pixels{};
    // This format is not premultiplied and lies in memory as B, G, R, A, which is what
    // BackgroundForTransparency expects.
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &pixels) != Gdiplus::Ok)
        return std::nullopt;
    const std::optional<uint8_t> background = BackgroundForTransparency(
        static_cast<const uint8_t*>(pixels.Scan0), pixels.Stride, all.Width, all.Height);
    picture.UnlockBits(&pixels);
    return background;
}

bool SeenAsStored(Gdiplus::Bitmap& picture, unsigned storedTag) {
    return UprightTurnOf(picture, storedTag).None() && !TransparencyBackground(picture);
}

std::unique_ptr<Gdiplus::Bitmap> SeenCopy(Gdiplus::Bitmap& picture, unsigned storedTag) {
    const INT width = INT(picture.GetWidth()), height = INT(picture.GetHeight());
    if (width <= 0 || height <= 0) return nullptr;
    // Found before the locks below, because it locks and unlocks the picture itself and a bitmap
    // can be locked only once at a time.
    const std::optional<uint8_t> background = TransparencyBackground(picture);
    auto copy = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat24bppRGB);
    if (copy->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData source{}, target{};
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &source) != Gdiplus::Ok)
        return nullptr;
    if (copy->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &target) != Gdiplus::Ok) {
        picture.UnlockBits(&source);
        return nullptr;
    }
    for (INT y = 0; y < height; ++y) {
        // Stride is signed and can be negative for a picture stored bottom up, so the row offset
        // is computed in signed arithmetic.
        const BYTE* in = static_cast<const BYTE*>(source.Scan0) + INT_PTR(y) * source.Stride;
        BYTE* out = static_cast<BYTE*>(target.Scan0) + INT_PTR(y) * target.Stride;
        for (INT x = 0; x < width; ++x, in += 4, out += 3)
            for (int c = 0; c < 3; ++c) out[c] = background ? OnBackground(in[c], in[3], *background) : in[c];
    }
    copy->UnlockBits(&target);
    picture.UnlockBits(&source);
    // Turned last: the copy was made with the stored width and height, and both locks have to be
    // released first. The tag comes from the source, as the new bitmap carries no properties.
    if (!Turn(*copy, UprightTurnOf(picture, storedTag))) return nullptr;
    return copy;
}

}  // namespace kova::local
