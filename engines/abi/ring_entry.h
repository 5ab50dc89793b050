// Reading and writing the fields of one ResultRing entry.
#pragma once

#include <cstring>

#include "engine_abi.h"

namespace kova::engines {

inline uint8_t* RingEntry(CutContext& context, int index) {
    return context.ring + size_t(index) * kRingEntrySize;
}

template <typename T>
inline T RingGet(const uint8_t* entry, int offset) {
    T value;
    std::memcpy(&value, entry + offset, sizeof value);
    return value;
}

template <typename T>
inline void RingPut(uint8_t* entry, int offset, T value) {
    std::memcpy(entry + offset, &value, sizeof value);
}

// Entries written but not yet handed on.
inline int RingPending(const CutContext& context) {
    return (context.ringWrite - context.ringRead + kRingEntries) % kRingEntries;
}

inline int RingFree(const CutContext& context) { return kRingEntries - 1 - RingPending(context); }

}  // namespace kova::engines
