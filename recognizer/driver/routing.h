// Which engine reads what on a page: worked out once per page from its
// language, its regions and the shape of its lines, and handed to every step
// that reads.
//
// - Simplified Chinese pages (languages 0 and 5) without tables are read
//   whole by the neural engine, which finds and orders their lines itself.
// - On such pages with tables, the cells and the lines beside the tables go
//   to the neural engine's line reader; what it hands back, the engine of the
//   language reads.
// - A page whose lines are mostly shaped like Latin text never reaches the
//   neural engine, and where its language reads a Latin model beside its own
//   the engines are told so (kHintLatinPage).
// - Everything else goes to the engine of the region's language.
#pragma once

#include <cstdint>

#include "abi/engine_abi.h"

namespace kova::driver {

struct Routing {
    bool neuralReadsPage = false;  // the neural engine reads the whole page as one region
    bool neuralTablePage = false;  // cells and lines beside tables go to the neural line reader first
    bool latinPage = false;        // the page's lines are mostly shaped like Latin text
    uint8_t hints = 0;             // RegionJob::hints of every job on the page
};

// The routing of a page read region by region.
Routing RoutingByRegions(const PageDescriptor& page, int language);

// The routing of a page RecognizeImageFile reads: the neural engine reads it
// whole where it reads the language, the page has no table and does not look
// Latin, and the engine starts.
Routing DecideRouting(const PageDescriptor& page, int language);

// Starts the neural engine (its models load while the layout is analysed)
// unless the page, looked at whole, is not for it.
void StartNeuralUnlessLatin(const PageDescriptor& page, int language);

// Whether one of the page's regions is a table.
bool HasTable(const PageDescriptor& page);

// The whole page as one region of ordinary lines.
RegionRecord WholePageRegion(int width, int height, int language);

}  // namespace kova::driver
