// qnlay32.dll: finds the text regions of a page in reading order.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "../abi/engine_abi.h"
#include "../abi/phase_trace.h"
#include "../tess/kovatess.h"
#include "left_over_lines.h"
#include "line_reach.h"
#include "xy_cut.h"
#include "table_finder.h"
#include "table_regions.h"

using kova::layout::Block;

namespace {

// The text of the page by Tesseract's page layout analysis (what its own
// page reader uses): every text line of a horizontal block is a region,
// a vertical text block is one vertical region; pictures, rules and noise
// are no regions. Empty when the analysis is not available.
std::vector<Block> AnalysedRegions(const LayoutRequest& request, const int32_t* r,
                                   std::vector<uint8_t>& attributes, std::vector<Block>& pictures) {
    std::vector<KtLayoutBox> boxes(size_t(request.capacity > 0 ? request.capacity : 0));
    int n = KtPageLayout(request.rows, request.width, request.height, request.xResolution, r[0], r[1], r[2], r[3],
                         boxes.data(), static_cast<int>(boxes.size()));
    std::vector<Block> blocks;
    for (int i = 0; i < n; ++i) {
        const Block box{boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom};
        if (boxes[i].kind == kKtPicture) {
            pictures.push_back(box);
            continue;
        }
        blocks.push_back(box);
        attributes.push_back(boxes[i].kind == kKtVerticalText ? kRegionVertical : kRegionHorizontal);
    }
    return blocks;
}

long long Overlap(const RegionRecord& r, const Block& b) {
    long long w = std::min(r.right, b.right) - std::max(r.left, b.left);
    long long h = std::min(r.bottom, b.bottom) - std::max(r.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Share of ink in a table's cells above which it is no table of text.
constexpr double kTextTableInk = 0.2;

// The frame finder takes the edges inside a photograph for ruling lines now
// and then; a "table" that lies mostly on a picture the analysis found, and
// whose cells are as dark as a photograph, is no table. The analysis also
// takes a plain framed table with roomy cells for a picture: its cells hold
// sparse text, and it stays.
int DropTablesOnPictures(const kova::tables::BitPage& page, RegionRecord* regions, int count,
                         const std::vector<Block>& pictures) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const RegionRecord& r = regions[i];
        long long covered = 0;
        if (r.attribute == kRegionTable)
            for (const Block& p : pictures) covered += Overlap(r, p);
        const long long area = (long long)(r.right - r.left) * (r.bottom - r.top);
        if (r.attribute == kRegionTable && area > 0 && covered * 2 > area &&
            kova::tables::CellInk(page, kova::tables::Box{r.left, r.top, r.right, r.bottom}) > kTextTableInk)
            continue;
        regions[kept++] = r;
    }
    return kept;
}

}  // namespace

// Fills the region table with the text regions inside the analysis
// rectangle. Every region takes the language of the table's first record,
// which the caller sets to the language it recognises. Without Tesseract's
// analysis the page is cut along its white bands instead.
KOVA_EXPORT int KOVA_ENGINE_CALL AutoLayout(LayoutRequest* request) {
    if (!request || !request->rows || !request->rectangle || !request->regions) return 17;
    const uint8_t language = request->regions[0].language;
    const int32_t* r = request->rectangle;
    std::vector<uint8_t> attributes;
    std::vector<Block> pictures;
    std::vector<Block> blocks = AnalysedRegions(*request, r, attributes, pictures);
    if (blocks.empty()) {
        attributes.clear();
        blocks = kova::layout::CutPage(kova::layout::BitPage{request->rows, request->width, request->height},
                                       Block{r[0], r[1], r[2], r[3]}, request->capacity);
        attributes.assign(blocks.size(), kRegionHorizontal);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        RegionRecord& region = request->regions[i];
        region = RegionRecord{};
        region.left = blocks[i].left;
        region.top = blocks[i].top;
        region.right = blocks[i].right;
        region.bottom = blocks[i].bottom;
        region.attribute = attributes[i];
        region.language = language;
    }
    // Framed tables become table regions; the text blocks inside them go.
    const kova::tables::BitPage page{request->rows, request->width, request->height};
    int count = kova::tables::AddTableRegions(page, r, request->xResolution, language, request->regions,
                                              static_cast<int>(blocks.size()), request->capacity);
    count = DropTablesOnPictures(page, request->regions, count, pictures);
    // Characters the analysis left beside its lines join them, now that the tables are known.
    std::vector<Block> placed;
    std::vector<bool> horizontal;
    for (int i = 0; i < count; ++i) {
        const RegionRecord& region = request->regions[i];
        placed.push_back(Block{region.left, region.top, region.right, region.bottom});
        horizontal.push_back(region.attribute == kRegionHorizontal);
    }
    const kova::layout::BitPage bits{request->rows, request->width, request->height};
    const Block area{r[0], r[1], r[2] + 1, r[3] + 1};  // right, bottom inclusive
    kova::layout::ReachLineEnds(bits, area, placed, horizontal, kova::layout::FindFrames(bits, area));
    for (int i = 0; i < count; ++i)
        request->regions[i].left = placed[size_t(i)].left, request->regions[i].right = placed[size_t(i)].right;
    // Lines the analysis left out altogether join the regions in reading order.
    std::vector<kova::layout::LeftOverLine> extra =
        kova::layout::FindLeftOverLines(bits, area, placed, horizontal, pictures);
    extra.resize(std::min<size_t>(extra.size(), size_t(std::max(0, request->capacity - count))));  // the analysis's own first
    if (kova::trace::Enabled())
        for (const kova::layout::LeftOverLine& line : extra)
            kova::trace::Write("layout-left-over", 0, "%d,%d-%d,%d before %d", line.box.left, line.box.top,
                               line.box.right, line.box.bottom, int(line.before));
    if (!extra.empty()) {
        std::vector<RegionRecord> ordered;
        size_t next = 0;
        for (int i = 0; i <= count; ++i) {
            for (; next < extra.size() && extra[next].before == size_t(i); ++next) {
                RegionRecord line{};
                line.left = extra[next].box.left, line.top = extra[next].box.top;
                line.right = extra[next].box.right, line.bottom = extra[next].box.bottom;
                line.attribute = kRegionHorizontal;
                line.language = language;
                ordered.push_back(line);
            }
            if (i < count) ordered.push_back(request->regions[i]);
        }
        count = static_cast<int>(ordered.size());
        std::copy(ordered.begin(), ordered.end(), request->regions);
    }
    request->regionCount = count;
    if (kova::trace::Enabled())
        for (int i = 0; i < count; ++i) {
            const RegionRecord& region = request->regions[i];
            kova::trace::Write("layout-region", 0, "%d,%d-%d,%d attribute %d", int(region.left), int(region.top),
                               int(region.right), int(region.bottom), int(region.attribute));
        }
    return 0;
}

// Page orientation and skew are not analysed by this library; the page is
// taken as it is.
KOVA_EXPORT int KOVA_ENGINE_CALL AutoDetect(LayoutRequest* request) { return request ? 0 : 17; }
KOVA_EXPORT int KOVA_ENGINE_CALL AdjustSkew(LayoutRequest* request) { return request ? 0 : 17; }
