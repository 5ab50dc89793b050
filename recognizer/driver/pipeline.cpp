// The recognition of one picture, step by step: prepare the page, analyse
// its layout, decide its routing, read its regions, let the English checker
// look at the text, lay out its tables, write the text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "abi/language_map.h"
#include "abi/phase_trace.h"
#include "driver.h"
#include "region_reading.h"
#include "routing.h"
#include "session.h"
#include "whole_file.h"

namespace kova::driver {
namespace {

// Where the text buffer starts unless qn_ocr.ini says otherwise; it grows as
// the text needs, up to kMaxTextBytes.
constexpr int kDefaultBufferSize = 65535;

// A step's line in the phase trace, written when the step is done.
class StepClock {
public:
    template <typename... Args>
    void Done(const char* phase, const char* format, Args... args) const {
        if (trace::Enabled()) trace::Write(phase, trace::NowMs() - start_, format, args...);
    }

private:
    double start_ = trace::Enabled() ? trace::NowMs() : 0;
};

// The 1-bit page of the picture, described in the session's page record with
// the whole page as its one region.
int PreparePage(const char* picturePath) {
    PageSource& pages = *session.pages;
    const StepClock clock;
    int result = pages.PreparePage(picturePath);
    if (result != 0) return result;
    pages.InvertIfMostlyBlack();
    clock.Done("page-prepare", "%dx%d grey %d", pages.Width(), pages.Height(), int(pages.HasGreyPage()));

    const int width = pages.Width(), height = pages.Height();
    std::memset(session.regions.get(), 0, sizeof(RegionRecord) * kRegionCapacity);
    RegionRecord& whole = session.regions[0];
    whole.left = 0, whole.top = 0, whole.right = width, whole.bottom = height;
    whole.attribute = static_cast<uint8_t>(
        session.platform->ReadProfileInt(session.settingsFile, "ImageLayout", "Attribute", 0));
    whole.language = static_cast<uint8_t>(session.params->language);
    PageDescriptor& page = *session.page;
    page = PageDescriptor{};
    page.picturePath = picturePath;
    page.width = width, page.height = height;
    page.xResolution = pages.XResolution(), page.yResolution = pages.YResolution();
    page.one = 1;
    page.rows = pages.Rows();
    page.regionCount = 1;
    page.regions = session.regions.get();
    return kSuccess;
}

void ReportRegionFaults(const PageDescriptor& page) {
    DriverPlatform& platform = *session.platform;
    char text[256];
    for (int i = 0; i < page.regionCount; ++i) {
        const RegionRecord& r = page.regions[i];
        if (r.right > page.width) {
            std::snprintf(text, sizeof text, "left=%d,right=%d,top=%d,bottom=%d,image width=%d", r.left, r.right,
                          r.top, r.bottom, page.width);
            platform.ShowMessage(text, "Region right > width");
        }
        if (r.left < 0 || r.top < 0) platform.ShowMessage("region left or top <0", "RZOCR SDK");
        if (r.bottom > page.height) {
            std::snprintf(text, sizeof text, "left=%d,right=%d,top=%d,bottom=%d,image height=%d", r.left, r.right,
                          r.top, r.bottom, page.height);
            platform.ShowMessage(text, "Region bottom > height");
        }
    }
}

// The layout library's regions in the page record; its faults are reported.
int AnalyseLayout(PageDescriptor& page) {
    if (!BindLayout()) return kLibraryMissing;
    const RegionRecord& whole = page.regions[0];
    int32_t rectangle[4] = {whole.left, whole.top, whole.right, whole.bottom};
    LayoutRequest request{};
    request.width = page.width, request.height = page.height, request.one = 1, request.rows = page.rows;
    request.xResolution = page.xResolution, request.yResolution = page.yResolution;
    request.rectangle = rectangle;
    request.capacity = kRegionCapacity;
    request.regions = page.regions;
    request.mode = 0;
    const StepClock clock;
    int result = session.libraries.autoLayout(&request);
    clock.Done("layout", "regions %d", request.regionCount);
    if (result != 0) return result;
    page.regionCount = std::clamp(request.regionCount, 0, kRegionCapacity);
    ReportRegionFaults(page);
    return kSuccess;
}

// Whatever the layout said, nothing below reads or writes outside the page.
void KeepRegionsInsidePage(PageDescriptor& page) {
    auto clamp = [](int32_t v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    for (int i = 0; i < page.regionCount; ++i) {
        RegionRecord& r = page.regions[i];
        r.left = clamp(r.left, 0, page.width), r.right = clamp(r.right, 0, page.width);
        r.top = clamp(r.top, 0, page.height), r.bottom = clamp(r.bottom, 0, page.height);
    }
}

// The setting only says where the text starts; it grows as it needs.
int StartText(std::string& text, int bufferSize) {
    try {
        text.reserve(std::min<size_t>(size_t(bufferSize), kMaxTextBytes));
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    return kSuccess;
}

// Each region is thresholded from the grey page on its own (or inverted when
// dark); a page read as the one exact whole-page region keeps its threshold.
void PrepareRegions(const PageDescriptor& page) {
    const RegionRecord* r = page.regions;
    const bool wholePage = page.regionCount == 1 && r[0].left == 0 && r[0].top == 0 && r[0].right == page.width - 1 &&
                           r[0].bottom == page.height - 1;
    const StepClock clock;
    PageSource& pages = *session.pages;
    for (int i = 0; i < page.regionCount && !wholePage; ++i) {
        if (pages.HasGreyPage()) {
            pages.ClearRegion(r[i].left, r[i].top, r[i].right, r[i].bottom);
            pages.BinarizeRegion(r[i].left, r[i].top, r[i].right, r[i].bottom, session.inversionCheck);
        } else if (session.inversionCheck) {
            pages.InvertRegionIfDark(r[i].left, r[i].top, r[i].right, r[i].bottom);
        }
    }
    clock.Done("region-prepare", "");
}

// Reads the page as the routing says: whole with the neural engine, or
// region by region (also when the neural engine hands the page back, as it
// does a page of Latin text).
int ReadPage(const Routing& routing, PageDescriptor& page, std::string& text) {
    RecognitionParams* params = session.params.get();
    if (!routing.neuralReadsPage) return ReadRegions(routing, params, &page, text);
    RegionRecord* layoutRegions = page.regions;
    const int layoutCount = page.regionCount;
    RegionRecord whole = WholePageRegion(page.width, page.height, params->language);
    page.regions = &whole, page.regionCount = 1;
    int result = ReadRegions(routing, params, &page, text);
    page.regions = layoutRegions, page.regionCount = layoutCount;
    if (result != kNeuralDeclined) return result;
    Routing byRegions = routing;
    byRegions.neuralReadsPage = false;
    return ReadRegions(byRegions, params, &page, text);
}

// The text goes to the side file "TXT"; the English checker rewrites that
// file in place, and the text is taken back whole, only from a file that
// held all of it to begin with.
void RecheckEnglish(const char* picturePath, const PageDescriptor& page, std::string& text) {
    std::string tracePath, candidatePath, textPath;
    if (!SidecarName(picturePath, "TRC", tracePath) || !SidecarName(picturePath, "SIM", candidatePath) ||
        !SidecarName(picturePath, "TXT", textPath))
        return;
    const int lastLanguage =
        page.regionCount > 0 ? page.regions[page.regionCount - 1].language : session.params->language;
    const ReRecogEnglishFn reRecogEnglish = session.libraries.reRecogEnglish;
    if (!WriteWholeFile(textPath, text) || lastLanguage == kova::engines::kEnglishLanguage || !reRecogEnglish)
        return;
    trace::Phase phase("english-recheck");
    reRecogEnglish(tracePath.c_str(), candidatePath.c_str(), textPath.c_str(), page.rows, page.height, page.width,
                   page.xResolution, page.yResolution);
    std::string reread;
    // A recheck whose text cannot be read back leaves the text before it.
    if (ReadWholeFile(textPath, reread) == FileRead::kRead) text = std::move(reread);
}

// Table regions become framed character grids, when the table switch is on.
void LayOutTables(const char* picturePath, const PageDescriptor& page, std::string& text) {
    if (!session.tableLayoutOn || !HasTable(page) || !session.tableLayout) return;
    trace::Phase phase("table-layout");
    text = session.tableLayout(picturePath, text);
}

int WriteText(const char* textPath, const std::string& text) {
    FILE* file = std::fopen(textPath, "wb");
    if (!file) return kCannotCreate;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        std::fclose(file);
        return kCannotWrite;
    }
    std::fclose(file);
    return kSuccess;
}

}  // namespace

int RecognizeRegions(RecognitionParams* params, PageDescriptor* page, std::string& text) {
    return ReadRegions(RoutingByRegions(*page, params->language), params, page, text);
}

int RecognizeImageFile(const char* picturePath, const char* textPath, unsigned flags) {
    if (!session.params || !session.regions || !session.page) return kBadArgument;
    const int bufferSize =
        session.platform->ReadProfileInt(session.settingsFile, "MemAllocate", "CharBufferSize", kDefaultBufferSize);
    if (bufferSize <= 0) return kBadArgument;
    const ProgressLibrary& progress = session.libraries.progress;
    if (progress.start && progress.start() == 0) return kCancelled;
    if (flags & 0xFF00) return kBadFlags;
    if (!picturePath || !*picturePath) return kBadArgument;

    int result = PreparePage(picturePath);
    if (result != kSuccess) return result;
    PageDescriptor& page = *session.page;
    StartNeuralUnlessLatin(page, session.params->language);
    if (flags & kFlagLayout) result = AnalyseLayout(page);
    if (result == kSuccess) KeepRegionsInsidePage(page);
    std::string text;
    if (result == kSuccess) result = StartText(text, bufferSize);
    if (result != kSuccess) {
        session.pages->ReleasePage();
        return result;
    }
    PrepareRegions(page);

    const StepClock clock;
    const Routing routing = DecideRouting(page, session.params->language);
    result = ReadPage(routing, page, text);
    clock.Done("regions", "result %d", result);
    if (result == kSuccess) RecheckEnglish(picturePath, page, text);
    session.pages->ReleasePage();
    if (result != kSuccess) return result;

    LayOutTables(picturePath, page, text);
    result = WriteText(textPath, text);
    if (result == kSuccess && progress.finish) progress.finish();
    return result;
}

}  // namespace kova::driver
