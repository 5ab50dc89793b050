/*
 * Turns the ruling segments of a region into grid lines, joins elementary cells where the line
 * between them is missing, and cuts out the cells' pictures. DetectTableGrid fills a TableGrid;
 * GridFrame, the two ink counts, SoundGrid and CutCellImage only read it, so it has to run first.
 * SoundGrid combines the ink counts into a verdict on whether cutting into cells would lose or
 * split text. WipeRulingLines stands apart: it finds lines for itself and changes the page's own
 * pixels. Segments and line bands include their last pixel, while boxes end one past it, hence the
 * many + 1.
 */
#include "table_grid.h"

#include <algorithm>
#include <numeric>

namespace kova::tables {
namespace {

// Lines of one direction whose bands lie within `join` pixels of each other
// are one grid line.
std::vector<GridLine> GroupLines(std::vector<Segment> segments, int join) {
    // In order of `lo`, a segment can only belong to the last line opened or start a new one, so
    // one pass is enough.
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return a.lo < b.lo; });
    std::vector<GridLine> lines;
    for (const Segment& s : segments) {
        if (lines.empty() || s.lo > lines.back().hi + join) lines.push_back(GridLine{0, s.lo, s.hi, {}});
        GridLine& line = lines.back();
        line.hi = std::max(line.hi, s.hi);
        line.pieces.push_back(s);
    }
    for (GridLine& line : lines) line.position = (line.lo + line.hi + 1) / 2;
    return lines;
}

// Elementary cells joined where the line between them is missing.
struct Joiner {
    // A cell that is its own parent stands for its group; the others lead to it through their
    // parents.
    std::vector<int> parent;
    explicit Joiner(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    // Shortens the path as it climbs, by pointing each visited cell at its grandparent, so later
    // lookups are quicker.
    int Find(int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    // Links the two representatives, not the cells themselves, so whole groups are joined. Joining
    // two cells of one group changes nothing.
    void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

// Least share of a cell's side that must be drawn for the line to divide two cells; exactly half
// still divides them.
constexpr double kPresentLine = 0.5;

// A line that is drawn nowhere: the edge of a table without its outer frame.
GridLine OpenEdge(bool horizontal, int position, int from, int to) {
    // The band is a single pixel wide. Such a line goes into the rows or columns but not into
    // `grid.lines`, so CutCellImage has nothing to wipe for it.
    return GridLine{position, position, position, {Segment{horizontal, position, position, from, to}}};
}

// A table drawn without its outer frame: its inner lines run on past the
// outermost lines across them, and where they end is the missing frame.
void CloseOpenEdges(TableGrid& grid, int overshoot) {
    // The first and last lines are read below, so both directions need at least one line.
    if (grid.rows.empty() || grid.columns.empty()) return;
    int left = grid.columns.front().lo, right = grid.columns.back().hi;
    int top = grid.rows.front().lo, bottom = grid.rows.back().hi;
    for (const GridLine& row : grid.rows)
        for (const Segment& s : row.pieces) left = std::min(left, s.from), right = std::max(right, s.to);
    for (const GridLine& column : grid.columns)
        for (const Segment& s : column.pieces) top = std::min(top, s.from), bottom = std::max(bottom, s.to);
    // With an overshoot of 12, rows starting at 20 before a first column at 50 add a column at 20,
    // while rows starting at 45 only overrun their frame a little. One row and one column that run
    // past each other far enough on all four sides end up as three lines each way, which makes
    // four cells.
    const bool openLeft = grid.columns.front().lo - left > overshoot;
    const bool openRight = right - grid.columns.back().hi > overshoot;
    const bool openTop = grid.rows.front().lo - top > overshoot;
    const bool openBottom = bottom - grid.rows.back().hi > overshoot;
    // New edges go in at the front or the back, which keeps the lines in page order;
    // DetectTableGrid takes neighbouring entries as the two sides of a cell.
    if (openLeft) grid.columns.insert(grid.columns.begin(), OpenEdge(false, left, top, bottom));
    if (openRight) grid.columns.push_back(OpenEdge(false, right, top, bottom));
    if (openTop) grid.rows.insert(grid.rows.begin(), OpenEdge(true, top, left, right));
    if (openBottom) grid.rows.push_back(OpenEdge(true, bottom, left, right));
}

// Both ends belong to the segment: 10 to 19 is 10 pixels long.
int Length(const Segment& s) { return s.to - s.from + 1; }

// The ruling lines of the table: the largest group of long lines (a quarter
// of the region's smaller side) that meet as a frame, then the shorter ones
// that run from one of its lines to another, such as the divider of a single
// row. Strokes of characters that touch or cross a rule reach no second one
// and stay out.
std::vector<Segment> TableLines(const std::vector<Segment>& found, Box region, const LineOptions& options) {
    // A region of 400 by 200 asks for 50 pixels, unless minLength is larger.
    const int longLine = std::max(options.minLength, std::min(region.Width(), region.Height()) / 4);
    std::vector<Segment> longOnes, shortOnes;
    for (const Segment& s : found) (Length(s) >= longLine ? longOnes : shortOnes).push_back(s);
    // Only the long lines are grouped, so short strokes can't link separate frames or affect which
    // group comes first.
    std::vector<std::vector<Segment>> groups = FrameGroups(KeepFrameLines(longOnes, options.touch), options.touch);
    if (groups.empty()) return {};
    std::vector<Segment> lines = groups.front();
    // Short lines are checked against the long ones alone. Without this fixed count, a stroke
    // could get in by touching another short line added just before it, and the result would
    // depend on their order.
    const size_t frame = lines.size();
    for (const Segment& s : shortOnes) {
        int meets = 0;
        for (size_t i = 0; i < frame && meets < 2; ++i) meets += Meet(s, lines[i], options.touch);
        if (meets >= 2) lines.push_back(s);
    }
    return lines;
}

}  // namespace

// Measures the union of the pieces, so overlapping ones count once. Over 0 to 100, pieces 0-39 and
// 30-59 add 40 and then 20, which gives 0.6. The end `to` itself is not counted.
double GridLine::Coverage(int from, int to) const {
    // An empty stretch counts as not covered, which also avoids dividing by zero.
    if (to <= from) return 0;
    std::vector<std::pair<int, int>> spans;
    for (const Segment& s : pieces) {
        const int a = std::max(s.from, from), b = std::min(s.to + 1, to);
        if (b > a) spans.emplace_back(a, b);
    }
    std::sort(spans.begin(), spans.end());
    // `reach` is the furthest end counted so far; sorted spans add only what lies beyond it.
    int covered = 0, reach = from;
    for (const auto& [a, b] : spans) {
        const int start = std::max(a, reach);
        if (b > start) covered += b - start;
        reach = std::max(reach, b);
    }
    return double(covered) / double(to - from);
}

LineOptions RegionLineOptions(Box region) {
    LineOptions options;
    // A region of 600 by 300 gives 15 pixels; below 220 on the smaller side the floor of 10
    // applies.
    options.minLength = std::max(10, std::min(region.Width(), region.Height()) / 20);
    return options;
}

// Works in four steps: lines, elementary cells, joined cells, then boxes. The grid is reset first
// and its cells are stored last, so after a false return `cells` is empty, though lines, rows and
// columns may be filled.
bool DetectTableGrid(const BitPage& page, Box region, const LineOptions& options, TableGrid& grid) {
    grid = TableGrid{};
    // Holds drawn lines only, since open edges are added later and to the rows and columns alone.
    grid.lines = TableLines(FindSegments(page, region, options), region, options);
    if (grid.lines.empty()) return false;
    std::vector<Segment> horizontal, vertical;
    for (const Segment& s : grid.lines) (s.horizontal ? horizontal : vertical).push_back(s);
    grid.rows = GroupLines(horizontal, options.touch);
    grid.columns = GroupLines(vertical, options.touch);
    // Has to come before the cells are counted, because each edge it adds brings another column or
    // row of them.
    CloseOpenEdges(grid, std::max(12, options.minLength));
    const int columns = static_cast<int>(grid.columns.size()) - 1;
    const int rows = static_cast<int>(grid.rows.size()) - 1;
    // Also catches the -1 of a direction without lines, before the product is used as a size.
    if (columns < 1 || rows < 1) return false;

    Joiner joiner(columns * rows);
    // Row by row: with 4 columns, column 2 of row 1 is number 6.
    auto id = [&](int c, int r) { return r * columns + c; };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int x0 = grid.columns[c].position, x1 = grid.columns[c + 1].position;
            const int y0 = grid.rows[r].position, y1 = grid.rows[r + 1].position;
            // Each cell looks only to its right and below, so each inner line is tested once per
            // cell side. Outer lines are not tested: a gap in the frame joins nothing.
            if (c + 1 < columns && grid.columns[c + 1].Coverage(y0, y1) < kPresentLine)
                joiner.Join(id(c, r), id(c + 1, r));
            if (r + 1 < rows && grid.rows[r + 1].Coverage(x0, x1) < kPresentLine)
                joiner.Join(id(c, r), id(c, r + 1));
        }
    }
    // Each group of elementary cells becomes the rectangle around it; groups
    // whose rectangles overlap (a line missing in an odd place) become one.
    std::vector<TableCellBox> cells;
    // Index in `cells` for each group's representative, -1 until the group is first met.
    std::vector<int> cellOf(columns * rows, -1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int root = joiner.Find(id(c, r));
            if (cellOf[root] < 0) {
                cellOf[root] = static_cast<int>(cells.size());
                cells.push_back(TableCellBox{c, r, c + 1, r + 1, {}});
            }
            // Taken after the push_back above, which may move the vector's contents.
            TableCellBox& cell = cells[cellOf[root]];
            cell.column0 = std::min(cell.column0, c), cell.column1 = std::max(cell.column1, c + 1);
            cell.row0 = std::min(cell.row0, r), cell.row1 = std::max(cell.row1, r + 1);
        }
    }
    // Each merge starts the search again, because the grown rectangle may now overlap a cell
    // already passed. It ends because each merge removes one cell.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < cells.size() && !merged; ++i) {
            for (size_t j = i + 1; j < cells.size() && !merged; ++j) {
                TableCellBox& a = cells[i];
                const TableCellBox& b = cells[j];
                // Strict comparisons, so cells that merely share a grid line stay apart. An L of
                // three joined cells gets a rectangle of two by two, which overlaps the fourth
                // cell and takes it in.
                if (a.column0 < b.column1 && b.column0 < a.column1 && a.row0 < b.row1 && b.row0 < a.row1) {
                    a.column0 = std::min(a.column0, b.column0), a.column1 = std::max(a.column1, b.column1);
                    a.row0 = std::min(a.row0, b.row0), a.row1 = std::max(a.row1, b.row1);
                    // `b` refers into the vector, so its limits are copied into `a` before it is
                    // erased; `merged` then ends both loops.
                    cells.erase(cells.begin() + j);
                    merged = true;
                }
            }
        }
    }
    // Merging can widen a cell up or to the left, so the order in which groups were met need not
    // be the reading order.
    std::sort(cells.begin(), cells.end(), [](const TableCellBox& a, const TableCellBox& b) {
        return a.row0 != b.row0 ? a.row0 < b.row0 : a.column0 < b.column0;
    });
    // Boxes wait until here because merging changes only the line numbers.
    for (TableCellBox& cell : cells)
        cell.box = Box{grid.columns[cell.column0].position, grid.rows[cell.row0].position,
                       grid.columns[cell.column1].position, grid.rows[cell.row1].position};
    grid.cells = std::move(cells);
    return true;
}

Box GridFrame(const TableGrid& grid) {
    if (grid.rows.empty() || grid.columns.empty()) return Box{};
    // Uses the outer edges of the bands, not their centres, so the frame's own ink lies inside.
    return Box{grid.columns.front().lo, grid.rows.front().lo, grid.columns.back().hi + 1, grid.rows.back().hi + 1};
}

int InkOutsideGrid(const BitPage& page, Box region, const TableGrid& grid) {
    region = ClipToPage(region, page);
    if (region.Empty() || !page.rows) return 0;
    // The frame's ragged edges and what touches them belong to the frame.
    constexpr int kEdge = 2;
    Box frame = GridFrame(grid);
    // Widened on all four sides, so ink up to 2 pixels off the frame is not counted.
    frame = Box{frame.left - kEdge, frame.top - kEdge, frame.right + kEdge, frame.bottom + kEdge};
    int ink = 0;
    for (int y = region.top; y < region.bottom; ++y) {
        const bool besideFrame = y >= frame.top && y < frame.bottom;
        for (int x = region.left; x < region.right; ++x)
            if (!(besideFrame && x >= frame.left && x < frame.right) && page.Black(x, y)) ++ink;
    }
    return ink;
}

int InkAcrossLines(const BitPage& page, const TableGrid& grid) {
    if (!page.rows) return 0;
    // Ink right beside both edges of the line's band, and one pixel further
    // out, at a place where the line is drawn and no other line crosses it.
    constexpr int kCrossing = 3;
    // Close to a crossing, the other line's own ink lies on both sides and would look like a
    // stroke running through.
    auto nearLine = [](const std::vector<GridLine>& lines, int at) {
        for (const GridLine& l : lines)
            if (at >= l.lo - kCrossing && at <= l.hi + kCrossing) return true;
        return false;
    };
    // Places off the page count as white, so a line at the page's edge can be probed.
    auto black = [&](int x, int y) { return x >= 0 && y >= 0 && x < page.width && y < page.height && page.Black(x, y); };
    int places = 0;
    auto count = [&](const std::vector<GridLine>& lines, const std::vector<GridLine>& across, bool vertical) {
        // The first and last lines are left out, having cells on one side only. Writing i + 1 <
        // size also keeps the unsigned size from wrapping when there are no lines.
        for (size_t i = 1; i + 1 < lines.size(); ++i) {
            const GridLine& line = lines[i];
            for (const Segment& piece : line.pieces) {
                for (int at = piece.from; at <= piece.to; ++at) {
                    if (nearLine(across, at)) continue;
                    // For a vertical band of columns 100 to 102, the pixels at 98, 99, 103 and 104
                    // must all be black in the same row. Text that merely touches the rule from
                    // one side doesn't count.
                    const bool through = vertical ? black(line.lo - 1, at) && black(line.lo - 2, at) &&
                                                        black(line.hi + 1, at) && black(line.hi + 2, at)
                                                  : black(at, line.lo - 1) && black(at, line.lo - 2) &&
                                                        black(at, line.hi + 1) && black(at, line.hi + 2);
                    // Counts pixels along the line, not strokes: a stroke 4 pixels wide where it
                    // crosses gives 4.
                    places += through;
                }
            }
        }
    };
    count(grid.columns, grid.rows, true);
    count(grid.rows, grid.columns, false);
    return places;
}

bool SoundGrid(const BitPage& page, Box region, const TableGrid& grid) {
    const Box clipped = ClipToPage(region, page);
    const long long area = clipped.Empty() ? 0 : static_cast<long long>(clipped.Width()) * clipped.Height();
    // A thousandth of the region, but at least 40 pixels: 1200 by 800 allows 960, while 200 by 150
    // would allow only 30 and gets 40.
    const long long specks = std::max<long long>(40, area / 1000);
    constexpr int kStrokesAcross = 3;
    // Since places are counted in pixels, a single stroke 3 pixels wide across an inner line is
    // enough to refuse the grid.
    return !grid.cells.empty() && InkOutsideGrid(page, region, grid) <= specks &&
           InkAcrossLines(page, grid) < kStrokesAcross;
}

// The page is passed as const, but its rows lead to the caller's pixels, and those are cleared in
// place. Anything that still needs the rules, such as DetectTableGrid, has to run before this.
void WipeRulingLines(const BitPage& page, Box region) {
    region = ClipToPage(region, page);
    if (region.Empty() || !page.rows) return;
    const LineOptions options = RegionLineOptions(region);
    constexpr int kBeyond = 1;
    // The lines are all found before the first pixel is cleared, so wiping one can't hide another
    // that crosses it.
    for (const Segment& s : KeepFrameLines(FindSegments(page, region, options), options.touch)) {
        // Widened across the line only; its ends are not extended.
        Box band = s.horizontal ? Box{s.from, s.lo - kBeyond, s.to + 1, s.hi + 1 + kBeyond}
                                : Box{s.lo - kBeyond, s.from, s.hi + 1 + kBeyond, s.to + 1};
        band = ClipToPage(band, page);
        // A line's band may reach past the region; pixels outside it are left as they are.
        for (int y = std::max(band.top, region.top); y < std::min(band.bottom, region.bottom); ++y)
            for (int x = std::max(band.left, region.left); x < std::min(band.right, region.right); ++x)
                page.rows[y][x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }
}

// The cell must come from this grid, since its line numbers index the rows and columns. The
// picture is a copy, so wiping lines in it leaves the page alone.
CellImage CutCellImage(const BitPage& page, const TableGrid& grid, const TableCellBox& cell) {
    CellImage image;
    constexpr int kClear = 1;
    // A left line with band 10-12 makes the picture start at 14, leaving 13 out; a right line
    // starting at 50 makes 48 its last column.
    Box inside{grid.columns[cell.column0].hi + 1 + kClear, grid.rows[cell.row0].hi + 1 + kClear,
               grid.columns[cell.column1].lo - kClear, grid.rows[cell.row1].lo - kClear};
    // Lines too close together leave nothing between them, so the box between their centres is
    // used and the wiping below clears the rules in it.
    if (inside.Empty()) inside = cell.box;
    const Box box = ClipToPage(inside, page);
    // A cell wholly off the page gives a picture of size 0 without black pixels.
    if (box.Empty()) return image;
    image.left = box.left, image.top = box.top;
    image.width = box.Width(), image.height = box.Height();
    const size_t stride = (size_t(image.width) + 7) / 8;
    image.bits.assign(stride * image.height, 0);
    image.rows.resize(image.height);
    for (int y = 0; y < image.height; ++y) image.rows[y] = image.bits.data() + stride * y;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (page.Black(box.left + x, box.top + y)) image.rows[y][x >> 3] |= uint8_t(0x80 >> (x & 7));

    // Wipe the ruling lines, with a margin for their ragged edges.
    constexpr int kMargin = 2;
    // A joined cell may still hold pieces of a line that covered less than half of its side, so
    // all of the table's lines are tried, not just the cell's borders.
    for (const Segment& s : grid.lines) {
        Box band = s.horizontal ? Box{s.from - kMargin, s.lo - kMargin, s.to + 1 + kMargin, s.hi + 1 + kMargin}
                                : Box{s.lo - kMargin, s.from - kMargin, s.hi + 1 + kMargin, s.to + 1 + kMargin};
        // Clamped to the cell first, then moved into the picture's coordinates: with the cell at
        // 100, a band from 98 to 105 becomes 0 to 5. A band that misses the cell ends up with no
        // width or no height, and the loops skip it.
        band.left = std::max(band.left, box.left) - box.left;
        band.right = std::min(band.right, box.right) - box.left;
        band.top = std::max(band.top, box.top) - box.top;
        band.bottom = std::min(band.bottom, box.bottom) - box.top;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x) image.rows[y][x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }
    // Counted after the wiping, so rules don't make an empty cell look filled.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.blackPixels += (image.rows[y][x >> 3] >> (7 - (x & 7))) & 1;
    return image;
}

}  // namespace kova::tables
