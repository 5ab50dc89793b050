/*
 * Turns a page's language, region attributes and line shapes into the flags the reading steps
 * follow. StartNeuralUnlessLatin comes first, judging the page as a single rectangle.
 * DecideRouting later repeats the shape test on the page's own regions through RoutingByRegions,
 * which leaves neuralReadsPage false for its caller to fill in.
 */
#include "routing.h"

#include <cstring>
#include <string>

#include "abi/language_map.h"
#include "abi/phase_trace.h"
#include "engine_binding.h"
#include "page_analysis/line_shapes.h"

namespace kova::driver {
namespace {

bool LinesLookLatin(const PageDescriptor& page, const RegionRecord* regions, int count) {
    namespace shapes = kova::page_analysis;
    trace::Phase phase("line-shapes");
    shapes::LineShapes lines;
    const shapes::BitRows bits{page.rows, page.width, page.height};
    for (int i = 0; i < count; ++i) {
        const RegionRecord& r = regions[i];
        // Tables and vertical regions add nothing to the counts, so the verdict rests on
        // horizontal regions alone.
        if (r.attribute == kRegionHorizontal) shapes::AddLineShapes(bits, r.left, r.top, r.right, r.bottom, lines);
    }
    const bool latin = shapes::MostlyLatinLines(lines);
    // The guard keeps the detail string from being built when nothing is traced.
    if (trace::Enabled())
        phase.Detail("latin " + std::to_string(lines.latin) + " other " + std::to_string(lines.other));
    return latin;
}

bool LatinModelBeside(int language) {
    const char* models = kova::engines::LanguageModels(language);
    // A '+' joins a second model to the list; a null list counts as having none.
    return models && std::strchr(models, '+');
}

// Only pages of a language the neural engine reads, or one read with a
// Latin model beside its own, are looked at.
bool LatinPage(const PageDescriptor& page, int language) {
    // Both language tests come before the pixels are scanned, so other languages skip that work.
    if (!NeuralReadsLanguage(language) && !LatinModelBeside(language)) return false;
    return LinesLookLatin(page, page.regions, page.regionCount);
}

}  // namespace

bool HasTable(const PageDescriptor& page) {
    for (int i = 0; i < page.regionCount; ++i)
        if (page.regions[i].attribute == kRegionTable) return true;
    return false;
}

Routing RoutingByRegions(const PageDescriptor& page, int language) {
    Routing routing;
    routing.latinPage = LatinPage(page, language);
    // A Latin-looking page whose language has no second model gets latinPage true but hints 0.
    routing.hints = routing.latinPage && LatinModelBeside(language) ? kHintLatinPage : 0;
    routing.neuralTablePage = HasTable(page) && NeuralReadsLanguage(language) && !routing.latinPage;
    return routing;
}

Routing DecideRouting(const PageDescriptor& page, int language) {
    Routing routing = RoutingByRegions(page, language);
    // StartNeural stands last so the engine is started only for a page it would read; if it fails,
    // the page is read region by region.
    routing.neuralReadsPage =
        NeuralReadsLanguage(language) && !HasTable(page) && !routing.latinPage && StartNeural();
    return routing;
}

void StartNeuralUnlessLatin(const PageDescriptor& page, int language) {
    if (!NeuralReadsLanguage(language)) return;
    RegionRecord all = WholePageRegion(page.width, page.height, language);
    // For a 1000x800 page this gives 999 and 799, where WholePageRegion gives 1000 and 800.
    all.right = page.width - 1, all.bottom = page.height - 1;
    if (!LinesLookLatin(page, &all, 1)) StartNeural();
}

RegionRecord WholePageRegion(int width, int height, int language) {
    RegionRecord whole{};
    whole.right = width, whole.bottom = height;
    whole.attribute = kRegionHorizontal;
    whole.language = static_cast<uint8_t>(language);
    return whole;
}

}  // namespace kova::driver
