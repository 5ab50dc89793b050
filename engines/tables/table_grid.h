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

// The box from the outer edge of the first grid lines to that of the last.
Box GridFrame(const TableGrid& grid);

// Black pixels of the region outside the grid's frame: text that no cell
// would hand on.
int InkOutsideGrid(const BitPage& page, Box region, const TableGrid& grid);

// Places where ink runs through a grid line from one cell into the next
// (rows for vertical lines, columns for horizontal ones): text written
// across a rule, which cells would cut in two.
int InkAcrossLines(const BitPage& page, const TableGrid& grid);

// Whether the region is a grid that can be read cell by cell: no more ink
// outside its frame than a few specks, and no text across its lines.
bool SoundGrid(const BitPage& page, Box region, const TableGrid& grid);

// Clears the ruling lines in the region of the page (a pixel beyond their
// edges), keeping everything else: a table that cannot be read cell by cell
// is read as lines without its rules cutting across them.
void WipeRulingLines(const BitPage& page, Box region);

// A cell's picture: the page pixels inside its ruling lines (a pixel clear
// of them, for their ragged edges), with any line inside it wiped. Engines
// that read the grey page there see no rule either.
struct CellImage {
    int left = 0, top = 0;  // page position of the picture's (0, 0)
    int width = 0, height = 0;
    int blackPixels = 0;
    std::vector<uint8_t> bits;
    std::vector<uint8_t*> rows;
};

// Cells with fewer black pixels than this count as empty.
inline constexpr int kContentPixels = 4;

CellImage CutCellImage(const BitPage& page, const TableGrid& grid, const TableCellBox& cell);

}  // namespace kova::tables
