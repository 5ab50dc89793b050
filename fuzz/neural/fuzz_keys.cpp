// The key list file (one UTF-8 key per line) and CTC decoding with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "line_text.h"

using namespace kova::neural;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyList keys;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!keys.Load(text)) return 0;
    // Steps whose best class walks through the whole class range and past it.
    const int classes = int(keys.Size()) + 2;
    const int steps = int(size % 64) + 1;
    std::vector<float> p(size_t(steps) * size_t(classes), 0.f);
    for (int s = 0; s < steps; ++s) p[size_t(s) * size_t(classes) + size_t((s * 7 + int(data[s % size])) % classes)] = 1.f;
    std::vector<DecodedCharacter> decoded = DecodeCtc(p.data(), steps, classes, keys);
    for (const DecodedCharacter& c : decoded)
        if (c.code == 0 || c.firstStep > c.lastStep || c.lastStep >= steps) __builtin_trap();
    std::vector<PlacedCharacter> placed = ApplySpacing(PlaceCharacters(decoded, 8.f), CjkAdvance(PlaceCharacters(decoded, 8.f), 24.f));
    (void)ToUtf8(placed);
    return 0;
}
