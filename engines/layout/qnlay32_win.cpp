// qnlay32.dll: finds the text regions of a page in reading order.
#include <windows.h>

#include <vector>

#include "../abi/engine_abi.h"
#include "xy_cut.h"
#include "table_regions.h"

using kova::layout::Block;

// Fills the region table with the text blocks inside the analysis rectangle.
// Every region takes the language of the table's first record, which the
// caller sets to the language it recognises.
KOVA_EXPORT int KOVA_ENGINE_CALL AutoLayout(LayoutRequest* request) {
    if (!request || !request->rows || !request->rectangle || !request->regions) return 17;
    const uint8_t language = request->regions[0].language;
    const int32_t* r = request->rectangle;
    std::vector<Block> blocks = kova::layout::CutPage(
        kova::layout::BitPage{request->rows, request->width, request->height}, Block{r[0], r[1], r[2], r[3]},
        request->capacity);
    for (size_t i = 0; i < blocks.size(); ++i) {
        RegionRecord& region = request->regions[i];
        region = RegionRecord{};
        region.left = blocks[i].left;
        region.top = blocks[i].top;
        region.right = blocks[i].right;
        region.bottom = blocks[i].bottom;
        region.attribute = kRegionHorizontal;
        region.language = language;
    }
    // Framed tables become table regions; the text blocks inside them go.
    request->regionCount = kova::tables::AddTableRegions(
        kova::tables::BitPage{request->rows, request->width, request->height}, r, request->xResolution,
        language, request->regions, static_cast<int>(blocks.size()), request->capacity);
    return 0;
}

// Page orientation and skew are not analysed by this library; the page is
// taken as it is.
KOVA_EXPORT int KOVA_ENGINE_CALL AutoDetect(LayoutRequest* request) { return request ? 0 : 17; }
KOVA_EXPORT int KOVA_ENGINE_CALL AdjustSkew(LayoutRequest* request) { return request ? 0 : 17; }
