// Detector probability maps of any size and content: the boxes found must
// lie inside the picture, and the reading order must name each box once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reading_order.h"
#include "text_boxes.h"

using namespace kova::neural;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int width = data[0] % 96 + 1, height = data[1] % 96 + 1;
    const float scale = float(data[2] % 8 + 1) / 4.f;  // 0.25 .. 2
    // The picture is the map divided by the scale, plus up to two spare columns: 96 columns at
    // scale 2 give 48 to 50. A one-row map at scale 2 gives height 0, so empty pictures are tried
    // too.
    const int pictureWidth = int(float(width) / scale) + data[3] % 3, pictureHeight = int(float(height) / scale);
    std::vector<float> map(size_t(width) * size_t(height), 0.f);
    // A short input leaves the rest of the map at zero; surplus bytes are ignored.
    for (size_t i = 0; i < map.size() && 4 + i < size; ++i) map[i] = float(data[4 + i]) / 255.f;
    std::vector<Quad> boxes = BoxesFromMap(map.data(), width, height, scale, scale, pictureWidth, pictureHeight);
    std::vector<Bounds> bounds;
    for (const Quad& q : boxes) {
        if (q.Left() < 0 || q.Top() < 0 || q.Right() > float(pictureWidth) || q.Bottom() > float(pictureHeight))
            __builtin_trap();
        bounds.push_back(Bounds{q.Left(), q.Top(), q.Right(), q.Bottom()});
    }
    std::vector<int> seen(bounds.size(), 0);
    // An index outside the boxes makes at() throw, which ends the run as a wrong count does.
    for (const std::vector<int>& line : ReadingOrder(bounds))
        for (int i : line) ++seen.at(size_t(i));
    for (int n : seen)
        if (n != 1) __builtin_trap();
    return 0;
}
