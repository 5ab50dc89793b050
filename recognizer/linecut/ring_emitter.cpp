// Hands the ResultRing entries on to the recognizer's callbacks.
#include <cstring>

#include "abi/ring_entry.h"
#include "line_cutter.h"

namespace kova::linecut {
namespace {

using engines::RingGet;

// The 16 bytes the character callback gets: five two-byte codes in bytes 0 to 9 and their
// confidences in bytes 10 to 14. A slot that is never set keeps code 0 and confidence 255.
struct CandidateBlock {
    uint8_t bytes[16];
    CandidateBlock() {
        std::memset(bytes, 0, sizeof bytes);
        std::memset(bytes + 10, 255, 5);
    }
    // The slot must be 0 to 4; slot 5 would write its code over the first two confidences.
    void Set(int slot, uint16_t code, uint8_t confidence) {
        std::memcpy(bytes + 2 * slot, &code, 2);
        bytes[10 + slot] = confidence;
    }
};

// Reads one candidate list starting at code slot `slot`; returns the slot after its end.
int ReadCandidates(const uint8_t* entry, int slot, CandidateBlock& block, bool withConfidence) {
    int n = 0;
    while (slot < kRingMaxCodes) {
        int16_t code = RingGet<int16_t>(entry, kRingCodes + 2 * slot);
        ++slot;
        if (code == -1) break;
        // Candidates past the fifth are dropped but still read, so that the returned slot lies
        // behind the list's -1 and the next list starts in the right place.
        if (n < 5) {
            uint8_t confidence = withConfidence ? entry[kRingConfidence + 2 * n] : 0;
            block.Set(n, static_cast<uint16_t>(code), confidence);
        }
        ++n;
    }
    // With the codes m, -1, n, o, -1 a call from slot 0 returns 2, and the next call, from slot 2,
    // returns 5.
    return slot;
}

// Entries without candidates (a bare character, a run sharing one box) still
// carry their codes: the recognizer takes a character's code from its first
// candidate, so each code goes on as its own only candidate.
CandidateBlock Only(uint16_t code) {
    CandidateBlock block;
    block.Set(0, code, 0);
    return block;
}

// Returns false when the callback asked to stop. The block lives on the caller's stack and the
// entry in the ring, so both pointers are good only during the callback.
bool Character(const RegionJob& job, const uint8_t* entry, uint16_t code, const CandidateBlock& block) {
    int32_t l = RingGet<int32_t>(entry, kRingBox), t = RingGet<int32_t>(entry, kRingBox + 4);
    int32_t r = RingGet<int32_t>(entry, kRingBox + 8), b = RingGet<int32_t>(entry, kRingBox + 12);
    return job.onCharacter(code, l, t, r, b, block.bytes, entry + kRingBlock, entry[kRingFlag], 0,
                           job.output) != 0;
}

bool EmitEntry(const RegionJob& job, uint8_t* entry) {
    // The spaces go out before the type is looked at, so an entry that yields no character can
    // still yield its spaces.
    int16_t spaces = RingGet<int16_t>(entry, kRingSpaces);
    if (spaces > 0 && !job.onSpaces(spaces, job.output)) return false;
    int32_t type = RingGet<int32_t>(entry, kRingType);
    int32_t count = RingGet<int32_t>(entry, kRingCount);
    if (count < 0) count = 0;
    switch (type) {
    case kRingOne:
    case kRingOneChecked: {
        // Returning true skips the character but lets the ring move on.
        if (type == kRingOne && job.language == 2) return true;
        CandidateBlock block;
        ReadCandidates(entry, 0, block, true);
        return Character(job, entry, RingGet<uint16_t>(entry, kRingCodes), block);
    }
    case kRingCell:
    case kRingCellChecked: {
        int slot = 0;
        for (int i = 0; i < count && slot < kRingMaxCodes; ++i) {
            CandidateBlock block;
            // The cell's code has to be read before ReadCandidates moves slot to the next list.
            uint16_t first = RingGet<uint16_t>(entry, kRingCodes + 2 * slot);
            slot = ReadCandidates(entry, slot, block, false);
            if (!Character(job, entry, first, block)) return false;
        }
        return true;
    }
    case kRingBare: {
        const uint16_t code = RingGet<uint16_t>(entry, kRingCodes);
        return Character(job, entry, code, Only(code));
    }
    case kRingRun:
        // The second limit keeps a count that is too large from reading past the code slots.
        for (int i = 0; i < count && i < kRingMaxCodes; ++i) {
            const uint16_t code = RingGet<uint16_t>(entry, kRingCodes + 2 * i);
            if (!Character(job, entry, code, Only(code))) return false;
        }
        return true;
    case kRingNewLine:
        // A new-line entry has no candidates; its four values are 16-bit numbers in the confidence
        // field.
        return job.onNewLine(RingGet<int16_t>(entry, kRingConfidence),
                             RingGet<int16_t>(entry, kRingConfidence + 2),
                             RingGet<int16_t>(entry, kRingConfidence + 4),
                             RingGet<int16_t>(entry, kRingConfidence + 6), job.output) != 0;
    default:  // 7 and anything unknown: nothing
        return true;
    }
}

}  // namespace

bool EmitRing(CutContext& context, const RegionJob& job) {
    while (context.ringRead != context.ringWrite) {
        // After the last entry the index returns to 0. When next equals the write index, the entry
        // at hand is the newest.
        int next = (context.ringRead + 1) % kRingEntries;
        uint8_t* entry = engines::RingEntry(context, context.ringRead);
        int32_t type = RingGet<int32_t>(entry, kRingType);
        // The newest entry may still change unless it is final.
        if (next == context.ringWrite && type != 5 && type != kRingBare) break;
        // On a stop ringRead still points at the refused entry, so a later call begins with it
        // again.
        if (!EmitEntry(job, entry)) return false;
        // Cleared only after the callbacks have seen the flag: a 3 is handed on as 3 and stays in
        // the ring as 2.
        entry[kRingFlag] &= 0xFE;
        context.ringRead = next;
    }
    return true;
}

}  // namespace kova::linecut
