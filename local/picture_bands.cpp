#include "picture_bands.h"

#include <cstdlib>

namespace kova::local {
namespace {

// Sum of the pixels' distances from the row's mean brightness.
uint64_t RowBusyness(const uint8_t* row, int width) {
    uint64_t sum = 0;
    for (int x = 0; x < width; ++x) sum += row[x];
    const int mean = width > 0 ? int(sum / uint64_t(width)) : 0;
    uint64_t busy = 0;
    for (int x = 0; x < width; ++x) busy += uint64_t(std::abs(int(row[x]) - mean));
    return busy;
}

}  // namespace

std::vector<int> BandStarts(const uint8_t* grey, std::ptrdiff_t stride, int width, int height, int maxRows) {
    std::vector<int> starts{0};
    if (!grey || width <= 0 || height <= 0 || maxRows <= 0) return starts;
    int start = 0;
    while (height - start > maxRows) {
        const int last = start + maxRows;  // first row the band must not hold
        const int first = last - maxRows / 4;
        int best = last;
        uint64_t bestBusy = UINT64_MAX;
        // From the bottom up, so that of equally quiet rows the band takes the most.
        for (int y = last; y > first; --y) {
            const uint64_t busy = RowBusyness(grey + std::ptrdiff_t(y) * stride, width);
            if (busy < bestBusy) bestBusy = busy, best = y;
            if (busy == 0) break;
        }
        starts.push_back(best);
        start = best;
    }
    return starts;
}

}  // namespace kova::local
