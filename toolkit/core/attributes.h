// Parsing of skin attribute values: rectangles, sizes, colours, flags and
// image descriptions. Portable: no windows.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace toolkit::core {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

struct Size {
    int cx = 0, cy = 0;
    bool operator==(const Size&) const = default;
};

// "l,t,r,b" (spaces allowed). Fails on fewer than four numbers.
std::optional<Rect> ParseRect(std::wstring_view text);
// "w,h".
std::optional<Size> ParseSize(std::wstring_view text);
// "#RRGGBB" or "#AARRGGBB" (also "0x" prefix). Result is 0xAARRGGBB; six digits give alpha FF.
std::optional<uint32_t> ParseColor(std::wstring_view text);
// "true"/"false" (case-insensitive), "1"/"0".
bool ParseBool(std::wstring_view text);
// Decimal integer with optional sign; nullopt on anything else.
std::optional<int> ParseInt(std::wstring_view text);

// An image reference: either a bare file name or
// "file='name' source='l,t,r,b' corner='l,t,r,b' fade='255' dest='l,t,r,b'".
struct ImageSpec {
    std::wstring file;
    std::optional<Rect> source;  // part of the picture to draw
    Rect corner;                  // fixed borders for nine-part stretching
    std::optional<Rect> dest;     // place inside the control, else the whole control
    int fade = 255;
    bool empty() const { return file.empty(); }
};
// An empty text gives an empty description; a malformed key/value list gives nullopt.
std::optional<ImageSpec> ParseImageSpec(std::wstring_view text);

// Resolves a file reference of a layout against the layout's folder: "../"
// steps up, "./" is dropped, backslashes become slashes. Steps above the root
// are dropped. Folder and result use '/' and have no leading slash.
std::wstring ResolveSkinPath(std::wstring_view folder, std::wstring_view reference);

// Conversions between the hot-key field's flags (shift 1, control 2, alt 4,
// extended 8) and the modifier flags of system hotkey registration (alt 1,
// control 2, shift 4, win 8).
unsigned HotkeyFieldToModifiers(unsigned fieldFlags);
unsigned ModifiersToHotkeyField(unsigned modifiers);

}  // namespace toolkit::core
