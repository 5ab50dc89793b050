// Pictures as a person sees them, with GDI+ (rules in picture_upright.h):
// turned by their orientation tag, and a picture with transparency on the
// background its ink stands out from. For recognition, the proof-read pane,
// the upload and the PDF page alike.
#pragma once
#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "local/picture_upright.h"

namespace kova::local {

// The orientation tag of a picture file's EXIF block, read from the start
// of the file or of its bytes (0 without one). Wine's GDI+ gives no JPEG's
// tag; the functions below take this one where GDI+ gives none. It belongs
// to the picture as stored: pass 0 for a bitmap already turned.
unsigned StoredOrientation(const std::wstring& path);
unsigned StoredOrientation(const std::string& bytes);

// The turn that puts the picture upright by its orientation tag (none
// without a tag).
UprightTurn UprightTurnOf(Gdiplus::Image& picture, unsigned storedTag);

// Turns the picture in place: the quarter turns, then the mirror, each by a
// RotateFlip of its own (Wine's combined rotate-and-flip types mirror the
// other way round). False when GDI+ cannot turn it.
bool Turn(Gdiplus::Image& picture, const UprightTurn& turn);

// The picture turned upright by its orientation tag: the picture itself,
// turned in place, or for a picture of fewer than 8 bits a turned 24-bit
// copy held in `copy` (Wine's GDI+ turns none of those in place). Null when
// it cannot be turned. An upright picture is returned untouched.
Gdiplus::Bitmap* TurnUpright(Gdiplus::Bitmap& picture, std::unique_ptr<Gdiplus::Bitmap>& copy, unsigned storedTag);

// The background grey that keeps the ink of a picture with transparency
// visible (BackgroundForTransparency); none for a picture whose alpha says
// nothing or that has none.
std::optional<uint8_t> TransparencyBackground(Gdiplus::Bitmap& picture);

// True when the picture is seen as its pixels are stored: upright and
// without transparency that matters.
bool SeenAsStored(Gdiplus::Bitmap& picture, unsigned storedTag);

// A 24-bit copy of the picture as a person sees it: upright, its transparent
// parts on their background. Null when it cannot be made.
std::unique_ptr<Gdiplus::Bitmap> SeenCopy(Gdiplus::Bitmap& picture, unsigned storedTag);

}  // namespace kova::local
