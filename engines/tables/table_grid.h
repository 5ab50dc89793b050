// The grid of a framed table: its ruling lines, the cells they enclose
// (merged cells included) and the cell images handed to the engines.
#pragma once

#include <cstdint>
#include <vector>

#include "bit_page.h"
#include "ruling_lines.h"

namespace kova::tables {

// One grid line: the band of its pixels and where along it there is ink.
struct GridLine {
    int position = 0;  // centre of the band
    int lo = 0, hi = 0;
    std::vector<Segment> pieces;

    // Share of [from, to] that the line's pieces cover.
    double Coverage(int from, int to) const;
};

struct TableCellBox {
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0;  // grid lines around the cell
    Box box;  // from line centre to line centre
};

struct TableGrid {
    std::vector<GridLine> columns;  // vertical lines, left to right
    std::vector<GridLine> rows;     // horizontal lines, top to bottom
    std::vector<TableCellBox> cells;  // in reading order
    std::vector<Segment> lines;     // every ruling line of the table
};

// Line options for a table region of the given size.
LineOptions RegionLineOptions(Box region);

// Finds the framed table in the region: the largest group of frame lines,
// its grid lines and its cells. False when there is no grid of at least
// two lines each way.
bool DetectTableGrid(const BitPage& page, Box region, const LineOptions& options, TableGrid& grid);

// A cell's picture: the page pixels of its box with the ruling lines wiped.
struct CellImage {
    int width = 0, height = 0;
    int blackPixels = 0;
    std::vector<uint8_t> bits;
    std::vector<uint8_t*> rows;
};

// Cells with fewer black pixels than this count as empty.
inline constexpr int kContentPixels = 4;

CellImage CutCellImage(const BitPage& page, const TableGrid& grid, const TableCellBox& cell);

}  // namespace kova::tables
