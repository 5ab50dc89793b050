/*
 * Cuts a page region into text lines and each line into character boxes, then passes the boxes
 * line by line to a bound recognition function. RecogOneRegion drives the work: it counts ink per
 * row, finds lines in those counts, merges, groups and stretches them, and cuts each into cells.
 * Positions are relative to the region, along and across the text, so horizontal and vertical text
 * share the same code; they become page coordinates only when boxes are made. The bound libraries
 * and the parameters are shared by all calls, so BindLibraries must come first and RecogStart
 * before any region.
 */
#include "line_cutter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "abi/phase_trace.h"

namespace kova::linecut {
namespace {

// Replaced as a whole by BindLibraries. Each function pointer in them is tested before it is
// called.
CutLibrary g_cut;
FormLibrary g_form;
RecognitionParams g_params{0, 0, 0};

constexpr int kShortestRun = 5;      // ink runs shorter than this are gaps
constexpr int kThinnestLine = 10;    // a region whose lines are all thinner yields nothing
constexpr int kSmallBlock = 76;      // lines inside a square this size are one line
constexpr int kRuledRegion = 300;    // ruled lines are looked for in regions this tall
// Starting values for the two size estimates in the context. LineStatistics replaces them once it
// finds a group of lines to measure by.
constexpr int kFirstEstimate = 38, kSecondEstimate = 18;

int MeanCount(const std::vector<RowInk>& ink) {
    if (ink.empty()) return 0;
    // Summed in 64 bits, since a tall, wide region could overflow an int. The mean is rounded
    // down.
    long long sum = 0;
    for (const RowInk& r : ink) sum += r.count;
    return static_cast<int>(sum / static_cast<long long>(ink.size()));
}

// Ruled lines through horizontal text: found and erased by the form library.
bool RemoveRuledLines(const RegionView& view, std::vector<RowInk>& ink) {
    if (view.vertical || !g_form.detect || !g_form.erase || !g_form.release) return false;
    int height = view.across();
    if (height < kRuledRegion) return false;
    int mean = MeanCount(ink), emptiest = ink[0].count, inkLeft = view.along(), inkRight = 0;
    for (const RowInk& r : ink) {
        // One blank row is enough to leave the region alone.
        if (r.count == 0) return false;
        emptiest = std::min(emptiest, r.count);
        inkLeft = std::min(inkLeft, r.first);
        inkRight = std::max(inkRight, r.last);
    }
    // With a mean of 200 ink pixels per row, the emptiest row must have 50 or fewer; otherwise the
    // region counts as evenly inked.
    if (emptiest > mean / 4) return false;
    // Thin rows much darker than their neighbours, repeating down the region.
    int dark = 0;
    // A row counts as dark when over three fifths of its length is ink and both neighbours have
    // less. In a region 1000 long that means more than 600. The loop skips the first and last
    // rows, which have only one neighbour.
    for (int c = 1; c + 1 < height; ++c)
        if (ink[c].count > 3 * view.along() / 5 && ink[c - 1].count < ink[c].count && ink[c + 1].count < ink[c].count)
            ++dark;
    if (dark < 2) return false;
    int32_t* list = nullptr;
    int32_t count = 0;
    // The search area is given in page coordinates and narrowed to the columns that hold ink.
    if (g_form.detect(view.rows, view.pageWidth, view.pageHeight, view.left + inkLeft, view.top,
                      view.left + inkRight, view.bottom - 1, &list, &count, 0, height / 2) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        const int32_t* line = list + i * kUnderLineValues;
        // Only lines spanning at least half the region's height are erased. Erasing goes by index,
        // so it is done before the list is released.
        if (line[3] - line[1] >= height / 2) g_form.erase(view.rows, view.pageWidth, view.pageHeight, i);
    }
    g_form.release(list);
    // The erased pixels make the old counts stale, so the region is counted again for FindLines.
    ink = Project(view);
    return true;
}

// Splits runs that hold two touching lines at their thinnest row.
void SplitTouchingLines(std::vector<TextLineRecord>& lines, const std::vector<RowInk>& ink) {
    if (lines.size() < 2) return;
    std::vector<int> heights;
    for (const auto& l : lines) heights.push_back(l.last - l.first + 1);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    // The median height, which a few joined lines can't pull up much. At least two lines are
    // needed for it to mean anything.
    int typical = heights[heights.size() / 2];
    std::vector<TextLineRecord> out;
    for (TextLineRecord line : lines) {
        // Heights of 20, 20 and 45 give a typical height of 20 and a limit of 32, so the third is
        // cut. If it covers rows 0 to 44, the cut is sought in rows 10 to 34, which keeps slivers
        // off both ends. A cut at row 22 leaves rows 0 to 21 and 23 to 44, and neither is over the
        // limit.
        while (line.last - line.first + 1 > typical * 8 / 5) {
            int lo = line.first + typical / 2, hi = line.last - typical / 2, cut = -1;
            for (int c = lo; c <= hi; ++c)
                if (cut < 0 || ink[c].count < ink[cut].count) cut = c;
            // The thinnest row must have at most an eighth of the run's fullest row, so a tall
            // line of solid text stays whole.
            if (cut < 0 || ink[cut].count > line.largestCount / 8) break;
            TextLineRecord upper = line;
            upper.last = cut - 1;
            line.first = cut + 1;
            line.gapBefore = 0;
            out.push_back(upper);
        }
        out.push_back(line);
    }
    lines = out;
}

// Measures the line afresh from its first and last rows. It must be run again whenever those
// change, as after a split; a line without ink gets a width of 0.
void Describe(TextLineRecord& line, const std::vector<RowInk>& ink) {
    line.inkRows = 0, line.largestCount = 0, line.inkLeft = INT32_MAX, line.inkRight = -1;
    for (int c = line.first; c <= line.last; ++c) {
        if (ink[c].count == 0) continue;
        ++line.inkRows;
        line.largestCount = std::max(line.largestCount, ink[c].count);
        line.inkLeft = std::min(line.inkLeft, ink[c].first);
        line.inkRight = std::max(line.inkRight, ink[c].last);
    }
    line.width = line.inkRight >= line.inkLeft ? line.inkRight - line.inkLeft + 1 : 0;
}

}  // namespace

// Stretches a lone line over the whole region when the region is at most one and a half times its
// height. A 40-row line fills a region of 60 rows but not one of 61. Only first and last change;
// the ink figures stay as measured.
void FillLineRegion(std::vector<TextLineRecord>& lines, int across) {
    if (lines.size() != 1) return;
    TextLineRecord& line = lines[0];
    if (across * 2 > (line.last - line.first + 1) * 3) return;
    line.first = 0;
    line.last = across - 1;
}

void BindLibraries(const CutLibrary& cut, const FormLibrary& form) {
    g_cut = cut;
    g_form = form;
}

// Counts the ink in each row across the text and notes its first and last position. A row without
// ink keeps -1 for both.
std::vector<RowInk> Project(const RegionView& view) {
    std::vector<RowInk> ink(std::max(view.across(), 0), RowInk{0, -1, -1});
    for (int c = 0; c < view.across(); ++c) {
        RowInk& r = ink[c];
        for (int a = 0; a < view.along(); ++a) {
            if (!view.Ink(a, c)) continue;
            if (r.first < 0) r.first = a;
            r.last = a;
            ++r.count;
        }
    }
    return ink;
}

std::vector<TextLineRecord> FindLines(const std::vector<RowInk>& ink, int along) {
    std::vector<TextLineRecord> lines;
    int height = static_cast<int>(ink.size()), gap = 0;
    for (int c = 0; c < height;) {
        if (ink[c].count == 0) {
            ++gap, ++c;
            continue;
        }
        int start = c;
        while (c < height && ink[c].count > 0) ++c;
        // A short run joins the gap, so 3 blank rows, a 2-row speck and 4 blank rows give the next
        // line a gapBefore of 9.
        if (c - start < kShortestRun) {
            gap += c - start;
            continue;
        }
        TextLineRecord line{};
        line.gapBefore = gap;
        line.first = start;
        line.last = c - 1;
        Describe(line, ink);
        lines.push_back(line);
        gap = 0;
    }
    SplitTouchingLines(lines, ink);
    // Split pieces still carry the figures of the whole run, so all lines are measured again.
    for (auto& line : lines) Describe(line, ink);
    // The number of lines is capped at a quarter of the region's height, and lines past that are
    // dropped. Indexes are given out afterwards so that they run from 0 without holes.
    size_t most = std::max(height / 4, 1);
    if (lines.size() > most) lines.resize(most);
    for (size_t i = 0; i < lines.size(); ++i) lines[i].index = static_cast<int32_t>(i);
    (void)along;
    return lines;
}

void MergeSmallBlock(std::vector<TextLineRecord>& lines) {
    if (lines.size() < 2) return;
    int inkLeft = INT32_MAX, inkRight = -1;
    for (const auto& l : lines) inkLeft = std::min(inkLeft, l.inkLeft), inkRight = std::max(inkRight, l.inkRight);
    // The block must be small in both directions: rows 0 to 75 differ by 75 and may merge, rows 0
    // to 76 may not.
    if (lines.back().last - lines.front().first >= kSmallBlock || inkRight - inkLeft >= kSmallBlock) return;
    TextLineRecord merged = lines.front();
    merged.last = lines.back().last;
    merged.inkRows = 0, merged.largestCount = 0;
    // Ink rows are added up, so the blank rows between the old lines are not counted.
    for (const auto& l : lines) merged.inkRows += l.inkRows, merged.largestCount = std::max(merged.largestCount, l.largestCount);
    merged.inkLeft = inkLeft, merged.inkRight = inkRight, merged.width = inkRight - inkLeft + 1;
    lines.assign(1, merged);
}

// Puts each line in the group with the nearest mean height, or starts a new group, then takes one
// group as the normal text size. estimate0 is both input and output: the old value sets the
// tolerance and the new one is the size found.
void LineStatistics(std::vector<TextLineRecord>& lines, int32_t& estimate0, int32_t& estimate1) {
    struct Group { double mean; int members; };
    std::vector<Group> groups;
    for (auto& line : lines) {
        int h = line.last - line.first + 1;
        int best = -1;
        for (size_t g = 0; g < groups.size(); ++g)
            if (best < 0 || std::abs(groups[g].mean - h) < std::abs(groups[best].mean - h)) best = int(g);
        if (best >= 0) {
            double mean = groups[best].mean;
            // With an estimate of 38 and a group mean of 20, the tolerance is the larger of 10 and
            // 12.67. A 30-row line joins and moves the mean to 25; a 40-row line would start its
            // own group.
            double allowed = std::max(std::min<double>(estimate0, mean / 2), estimate0 / 3.0);
            if (std::abs(mean - h) > allowed) best = -1;
        }
        if (best < 0) {
            // The new group starts with no members, so the update below gives it exactly this
            // height.
            groups.push_back(Group{double(h), 0});
            best = int(groups.size() - 1);
        }
        Group& g = groups[best];
        g.mean = (g.mean * g.members + h) / (g.members + 1);
        ++g.members;
        line.group = best;
    }
    // Reference group: the first taller than 10, or a later one taller than
    // 18 whose height is nearer the current estimate.
    int reference = -1;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (reference < 0 && groups[g].mean > 10) reference = int(g);
        else if (reference >= 0 && groups[g].mean > 18 &&
                 std::abs(groups[g].mean - estimate0) < std::abs(groups[reference].mean - estimate0))
            reference = int(g);
    }
    // With no group taller than 10, the estimates and each line's kind stay as they were.
    if (reference < 0) return;
    double size = groups[reference].mean;
    estimate0 = static_cast<int32_t>(std::lround(size));
    estimate1 = static_cast<int32_t>(std::lround(size / 2));
    for (auto& line : lines) {
        int h = line.last - line.first + 1;
        // For a normal size of 30, lines over 48 rows are kind 1 and those under 18 are kind 2.
        line.kind = h > size * 1.6 ? 1 : h < size * 0.6 ? 2 : 0;
    }
}

std::vector<CharBox> CutCells(const RegionView& view, const TextLineRecord& line) {
    std::vector<CharBox> cells;
    int height = line.last - line.first + 1;
    // In a 30-row line the join distance is 5, so ink at positions 10 and 15 stays in one cell
    // while 10 and 16 are split. Below 12 rows it is 1, and any blank position splits.
    int joinGap = std::max(1, height / 6);  // strokes of one character stay together
    int start = -1, lastInk = -1;
    for (int a = 0; a <= view.along(); ++a) {
        bool ink = false;
        if (a < view.along())
            for (int c = line.first; c <= line.last && !ink; ++c) ink = view.Ink(a, c);
        if (ink) {
            if (start < 0) start = a;
            else if (a - lastInk > joinGap) {
                cells.push_back(view.ToPage(start, lastInk + 1, line.first, line.last + 1));
                start = a;
            }
            lastInk = a;
        }
    }
    if (start >= 0) cells.push_back(view.ToPage(start, lastInk + 1, line.first, line.last + 1));
    return cells;
}

int KOVA_ENGINE_CALL RecogStart(RecognitionParams* params) {
    if (!params) return 17;
    // The library gets the address of this copy, in RecogEnd as well, so the caller's structure
    // need not outlive the call.
    g_params = *params;
    if (!g_cut.load) return 17;
    return g_cut.load(&g_params);
}

void KOVA_ENGINE_CALL RecogEnd() {
    if (g_cut.free) g_cut.free(&g_params);
}

// Returns 0 when done or when there is nothing to read, 17 without a bound recogniser or page
// rows, 4 when memory runs out, 15 when the output or progress step says stop, and otherwise the
// recogniser's own nonzero result.
int KOVA_ENGINE_CALL RecogOneRegion(RegionJob* job) {
    if (!job || job->right <= job->left || job->bottom <= job->top) return 0;
    if (job->attribute != kRegionHorizontal && job->attribute != kRegionVertical) return 0;
    if (!g_cut.recogOneLine || !job->rows) return 17;
    // Never look outside the page, whatever the region says.
    RegionView view{job->rows, job->pageWidth, job->pageHeight,
                    std::max(job->left, 0), std::max(job->top, 0),
                    std::min(job->right, job->pageWidth), std::min(job->bottom, job->pageHeight),
                    job->attribute == kRegionVertical};
    // A region lying wholly off the page comes out reversed after clipping: 1100 to 1200 on a page
    // 1000 wide becomes 1100 to 1000.
    if (view.right <= view.left || view.bottom <= view.top) return 0;

    std::unique_ptr<CutContext> context(new (std::nothrow) CutContext);
    if (!context) return 4;
    std::memset(context.get(), 0, sizeof(CutContext));
    CutContext& c = *context;
    c.language = g_params.language;
    c.pageWidth = job->pageWidth, c.pageHeight = job->pageHeight, c.rows = job->rows;
    c.left = view.left, c.top = view.top, c.right = view.right, c.bottom = view.bottom;
    c.attribute = job->attribute, c.regionLanguage = job->language, c.hints = job->hints;
    c.options = 1;
    c.sizeEstimate0 = kFirstEstimate, c.sizeEstimate1 = kSecondEstimate;
    c.limit0 = 7, c.limit1 = 5;

    std::vector<RowInk> ink = Project(view);
    RemoveRuledLines(view, ink);
    std::vector<TextLineRecord> lines = FindLines(ink, view.along());
    bool thick = false;
    // Tested before merging, because MergeSmallBlock adds ink rows together and two 6-row lines
    // would then pass as 12.
    for (const auto& l : lines) thick |= l.inkRows >= kThinnestLine;
    if (!thick) return 0;
    MergeSmallBlock(lines);
    LineStatistics(lines, c.sizeEstimate0, c.sizeEstimate1);
    // Stretching comes after the statistics so that the size estimates rest on real ink heights.
    FillLineRegion(lines, view.across());

    trace::Phase phase("linecut-region");
    if (trace::Enabled())
        phase.Detail(std::to_string(view.right - view.left) + "x" + std::to_string(view.bottom - view.top) +
                     " lines " + std::to_string(lines.size()));
    if (job->onProgress && !job->onProgress(0, static_cast<int>(lines.size()), job->output)) return 15;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<CharBox> cells = CutCells(view, lines[i]);
        if (cells.empty()) continue;
        // The boxes belong to this pass of the loop, so the pointer is cleared right after the
        // call and never outlives them.
        c.boxes = cells.data();
        c.boxCount = static_cast<int32_t>(cells.size());
        int result = g_cut.recogOneLine(&c);
        c.boxes = nullptr, c.boxCount = 0;
        if (result != 0) return result;
        if (!EmitRing(c, *job)) return 15;
        if (job->onProgress && !job->onProgress(1, static_cast<int>(i + 1), job->output)) return 15;
    }
    return 0;
}

// The two extra arguments are ignored.
int KOVA_ENGINE_CALL RecogOneRegionEx(RegionJob* job, int, int) { return RecogOneRegion(job); }

}  // namespace kova::linecut
