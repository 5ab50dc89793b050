// Scaling of layout numbers (given in 96-DPI skin pixels) to a window's DPI,
// and the choice among the pictures the skin carries at 1x, 1.5x and 2x.
// Portable so that the arithmetic is tested natively.
#pragma once
#include <string>
#include <string_view>
#include "attributes.h"

namespace toolkit::core {

constexpr int kBaseDpi = 96;

// value * numerator / denominator rounded half away from zero, as MulDiv does.
int ScaleBy(int value, int numerator, int denominator);
// A 96-DPI skin length at dpi.
inline int ScaleToDpi(int value, int dpi) { return ScaleBy(value, dpi, kBaseDpi); }
Rect ScaleRect(const Rect& r, int numerator, int denominator);

// The picture scales the skin is drawn at, in percent.
constexpr int kPictureScales[] = {100, 150, 200};
// The picture scale nearest to dpi (a tie goes to the larger picture, which
// loses less when drawn smaller).
int NearestPictureScale(int dpi);
// "images/a.png" at 150 -> "images/a@1.5x.png"; at 100 the name itself.
std::wstring PictureNameAtScale(std::wstring_view file, int scalePercent);

}  // namespace toolkit::core
