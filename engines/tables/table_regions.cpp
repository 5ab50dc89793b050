/*
 * Works the framed tables of an area into an existing list of text regions, in place, and returns
 * the new length. Text that a table covers is dropped or cut down to the parts beside it, and the
 * tables are slotted in between by their tops. This relies on FindFramedTables returning them
 * sorted by top.
 */
#include "table_regions.h"

#include <cstddef>
#include <vector>

#include "table_finder.h"

namespace kova::tables {

int AddTableRegions(const BitPage& page, const int32_t* rectangle, int resolution, uint8_t language,
                    RegionRecord* regions, int count, int capacity) {
    if (!rectangle || !regions || count < 0 || capacity <= 0) return count < 0 ? 0 : count;
    const Box area{rectangle[0], rectangle[1], rectangle[2], rectangle[3]};
    const std::vector<Box> tables = FindFramedTables(page, area, resolution);
    if (tables.empty()) return count;

    // Built apart from `regions`, which is still being read: one block can leave several parts, so
    // writing in place could overwrite records not yet visited.
    std::vector<RegionRecord> merged;
    std::size_t next = 0;
    auto addTable = [&](const Box& t) {
        RegionRecord r{};
        r.left = t.left, r.top = t.top, r.right = t.right, r.bottom = t.bottom;
        r.attribute = kRegionTable;
        r.language = language;
        merged.push_back(r);
    };
    for (int i = 0; i < count; ++i) {
        const RegionRecord& text = regions[i];
        // A block inside a table goes, but the parts of it beside the table stay.
        std::vector<Box> parts{Box{text.left, text.top, text.right, text.bottom}};
        // Parts left by one table are tested against the next. A block 300 wide and 40 high, whose
        // first 200 columns lie in a table, keeps the 100 beside it.
        for (const Box& t : tables) {
            std::vector<Box> kept;
            for (const Box& part : parts) {
                if (!InsideTable(part, t)) kept.push_back(part);
                else for (const Box& beside : PartsBesideTable(part, t)) kept.push_back(beside);
            }
            parts.swap(kept);
        }
        for (const Box& part : parts) {
            // A table comes before the first text region that starts below its top.
            while (next < tables.size() && tables[next].top < part.top) addTable(tables[next++]);
            // Copies the record, so a part keeps its block's other fields.
            RegionRecord piece = text;
            piece.left = part.left, piece.top = part.top, piece.right = part.right, piece.bottom = part.bottom;
            merged.push_back(piece);
        }
    }
    while (next < tables.size()) addTable(tables[next++]);
    // Records beyond the capacity are dropped from the end.
    const int n = static_cast<int>(merged.size()) < capacity ? static_cast<int>(merged.size()) : capacity;
    for (int i = 0; i < n; ++i) regions[i] = merged[i];
    return n;
}

}  // namespace kova::tables
