/*
 * Converts lengths between scales with integer arithmetic and picks the picture file that suits a
 * DPI. ScaleBy does the rounding for the rest; NearestPictureScale yields a percentage that
 * PictureNameAtScale turns into a file name.
 */
#include "toolkit/core/dpi_scale.h"

#include <cstdint>
#include <cstdlib>

namespace toolkit::core {

int ScaleBy(int value, int numerator, int denominator) {
    if (denominator == 0) return value;
    int64_t product = int64_t(value) * numerator;
    int64_t half = std::llabs(int64_t(denominator)) / 2;
    // Integer division drops the fraction, so half is added to the magnitude and the sign put back
    // afterwards: 5 * 144 / 96 gives 8, and -5 gives -8.
    bool negative = (product < 0) != (denominator < 0);
    int64_t magnitude = (std::llabs(product) + half) / std::llabs(int64_t(denominator));
    return int(negative ? -magnitude : magnitude);
}

Rect ScaleRect(const Rect& r, int numerator, int denominator) {
    return {ScaleBy(r.left, numerator, denominator), ScaleBy(r.top, numerator, denominator),
            ScaleBy(r.right, numerator, denominator), ScaleBy(r.bottom, numerator, denominator)};
}

int NearestPictureScale(int dpi) {
    const int wanted = ScaleBy(dpi, 100, kBaseDpi);
    int best = kPictureScales[0];
    // The tie rule needs kPictureScales in ascending order: 120 DPI wants 125, equally far from
    // 100 and 150, and the later 150 wins.
    for (int scale : kPictureScales)
        if (std::abs(scale - wanted) <= std::abs(best - wanted)) best = scale;
    return best;
}

std::wstring PictureNameAtScale(std::wstring_view file, int scalePercent) {
    if (scalePercent == 100) return std::wstring(file);
    std::wstring suffix = scalePercent == 150 ? L"@1.5x" : L"@" + std::to_wstring(scalePercent / 100) + L"x";
    const size_t slash = file.find_last_of(L"/\\");
    const size_t dot = file.rfind(L'.');
    // A dot before the last slash belongs to a folder: "v1.2/logo" at 200 becomes "v1.2/logo@2x".
    const size_t cut = (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash))
                           ? file.size()
                           : dot;
    return std::wstring(file.substr(0, cut)) + suffix + std::wstring(file.substr(cut));
}

}  // namespace toolkit::core
