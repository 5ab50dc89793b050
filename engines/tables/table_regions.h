// Adds the framed tables of a page to the layout's region table as table
// regions (attribute 2), in reading order, dropping the text regions that lie
// inside a table.
#pragma once

#include <cstdint>

#include "abi/engine_abi.h"
#include "bit_page.h"

namespace kova::tables {

// regions[0..count) are the text regions found in rectangle (left, top,
// right, bottom); the table holds up to capacity records. Table regions take
// `language`. Returns the new region count.
int AddTableRegions(const BitPage& page, const int32_t* rectangle, int resolution, uint8_t language,
                    RegionRecord* regions, int count, int capacity);

}  // namespace kova::tables
