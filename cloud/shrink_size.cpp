/*
 * Computes the size of a shrunk upload copy from the longer side, keeping the proportions.
 */
#include "shrink_size.h"

std::optional<PictureSize> ShrinkSizeForUpload(unsigned width, unsigned height, int limit) {
    if (limit <= 0) return std::nullopt;
    unsigned l = static_cast<unsigned>(limit);
    if (width <= l && height <= l) return std::nullopt;
    // The longer side becomes limit - 96 (928, 1952, 4000 for the offered
    // limits); the other follows in single precision, truncated.
    long long target = static_cast<long long>(limit) - 96;
    long long newWidth, newHeight;
    // For 1500 x 1100 at limit 1024 the width becomes 928 and the height 928 / 1500 * 1100 =
    // 680.5, cut to 680.
    if (width > height) {
        newWidth = target;
        newHeight = static_cast<long long>(static_cast<float>(target) / static_cast<float>(width) *
                                           static_cast<float>(height));
    } else {
        newHeight = target;
        newWidth = static_cast<long long>(static_cast<float>(target) / static_cast<float>(height) *
                                          static_cast<float>(width));
    }
    // Catches 10000 x 1 at 4096, whose height 0.4 truncates to 0, and limits up to 96, whose
    // target is not positive.
    if (newWidth <= 0 || newHeight <= 0 || newWidth > limit || newHeight > limit) return std::nullopt;
    return PictureSize{static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight)};
}
