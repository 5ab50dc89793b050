/*
 * One table serves both directions: 2048 pixels gives index 1, and index 1 gives 2048 back.
 */
#include "settings_values.h"

namespace {
constexpr int kSizes[] = {1024, 2048, 4096};
}

int ComboIndexForMaxImageSize(int pixels) {
    for (int i = 0; i < 3; ++i)
        if (kSizes[i] == pixels) return i;
    return -1;
}

int MaxImageSizeForComboIndex(int index) { return index >= 0 && index < 3 ? kSizes[index] : 0; }
