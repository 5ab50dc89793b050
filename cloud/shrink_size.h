// Target size of a picture that is shrunk before upload.
#pragma once
#include <optional>

struct PictureSize {
    unsigned width = 0, height = 0;
    bool operator==(const PictureSize&) const = default;
};

// Size of the shrunk copy for the longer-side limit, or nothing when no copy
// is to be made: no side exceeds the limit, or the scaled size falls outside
// 1..limit (a 10000 x 1 picture would lose its only row).
std::optional<PictureSize> ShrinkSizeForUpload(unsigned width, unsigned height, int limit);
