#include "table_grid.h"

#include <algorithm>
#include <numeric>

namespace kova::tables {
namespace {

// Lines of one direction whose bands lie within `join` pixels of each other
// are one grid line.
std::vector<GridLine> GroupLines(std::vector<Segment> segments, int join) {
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
    std::vector<int> parent;
    explicit Joiner(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int Find(int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

constexpr double kPresentLine = 0.5;

}  // namespace

double GridLine::Coverage(int from, int to) const {
    if (to <= from) return 0;
    std::vector<std::pair<int, int>> spans;
    for (const Segment& s : pieces) {
        const int a = std::max(s.from, from), b = std::min(s.to + 1, to);
        if (b > a) spans.emplace_back(a, b);
    }
    std::sort(spans.begin(), spans.end());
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
    options.minLength = std::max(10, std::min(region.Width(), region.Height()) / 20);
    return options;
}

bool DetectTableGrid(const BitPage& page, Box region, const LineOptions& options, TableGrid& grid) {
    grid = TableGrid{};
    std::vector<Segment> frame = KeepFrameLines(FindSegments(page, region, options), options.touch);
    std::vector<std::vector<Segment>> groups = FrameGroups(frame, options.touch);
    if (groups.empty()) return false;
    grid.lines = groups.front();
    std::vector<Segment> horizontal, vertical;
    for (const Segment& s : grid.lines) (s.horizontal ? horizontal : vertical).push_back(s);
    grid.rows = GroupLines(horizontal, options.touch);
    grid.columns = GroupLines(vertical, options.touch);
    const int columns = static_cast<int>(grid.columns.size()) - 1;
    const int rows = static_cast<int>(grid.rows.size()) - 1;
    if (columns < 1 || rows < 1) return false;

    Joiner joiner(columns * rows);
    auto id = [&](int c, int r) { return r * columns + c; };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int x0 = grid.columns[c].position, x1 = grid.columns[c + 1].position;
            const int y0 = grid.rows[r].position, y1 = grid.rows[r + 1].position;
            if (c + 1 < columns && grid.columns[c + 1].Coverage(y0, y1) < kPresentLine)
                joiner.Join(id(c, r), id(c + 1, r));
            if (r + 1 < rows && grid.rows[r + 1].Coverage(x0, x1) < kPresentLine)
                joiner.Join(id(c, r), id(c, r + 1));
        }
    }
    // Each group of elementary cells becomes the rectangle around it; groups
    // whose rectangles overlap (a line missing in an odd place) become one.
    std::vector<TableCellBox> cells;
    std::vector<int> cellOf(columns * rows, -1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int root = joiner.Find(id(c, r));
            if (cellOf[root] < 0) {
                cellOf[root] = static_cast<int>(cells.size());
                cells.push_back(TableCellBox{c, r, c + 1, r + 1, {}});
            }
            TableCellBox& cell = cells[cellOf[root]];
            cell.column0 = std::min(cell.column0, c), cell.column1 = std::max(cell.column1, c + 1);
            cell.row0 = std::min(cell.row0, r), cell.row1 = std::max(cell.row1, r + 1);
        }
    }
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < cells.size() && !merged; ++i) {
            for (size_t j = i + 1; j < cells.size() && !merged; ++j) {
                TableCellBox& a = cells[i];
                const TableCellBox& b = cells[j];
                if (a.column0 < b.column1 && b.column0 < a.column1 && a.row0 < b.row1 && b.row0 < a.row1) {
                    a.column0 = std::min(a.column0, b.column0), a.column1 = std::max(a.column1, b.column1);
                    a.row0 = std::min(a.row0, b.row0), a.row1 = std::max(a.row1, b.row1);
                    cells.erase(cells.begin() + j);
                    merged = true;
                }
            }
        }
    }
    std::sort(cells.begin(), cells.end(), [](const TableCellBox& a, const TableCellBox& b) {
        return a.row0 != b.row0 ? a.row0 < b.row0 : a.column0 < b.column0;
    });
    for (TableCellBox& cell : cells)
        cell.box = Box{grid.columns[cell.column0].position, grid.rows[cell.row0].position,
                       grid.columns[cell.column1].position, grid.rows[cell.row1].position};
    grid.cells = std::move(cells);
    return true;
}

CellImage CutCellImage(const BitPage& page, const TableGrid& grid, const TableCellBox& cell) {
    CellImage image;
    const Box box = ClipToPage(cell.box, page);
    if (box.Empty()) return image;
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
    for (const Segment& s : grid.lines) {
        Box band = s.horizontal ? Box{s.from - kMargin, s.lo - kMargin, s.to + 1 + kMargin, s.hi + 1 + kMargin}
                                : Box{s.lo - kMargin, s.from - kMargin, s.hi + 1 + kMargin, s.to + 1 + kMargin};
        band.left = std::max(band.left, box.left) - box.left;
        band.right = std::min(band.right, box.right) - box.left;
        band.top = std::max(band.top, box.top) - box.top;
        band.bottom = std::min(band.bottom, box.bottom) - box.top;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x) image.rows[y][x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    }
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.blackPixels += (image.rows[y][x >> 3] >> (7 - (x & 7))) & 1;
    return image;
}

}  // namespace kova::tables
