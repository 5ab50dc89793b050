// Lays out one table region: its cells become a character grid framed with
// GB 2312 box-drawing characters, and its trace records follow the grid.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "trace_record.h"

namespace kova::table {

using trace_file::TraceRecord;

// Edges of cells closer than this many pixels are one grid line.
inline constexpr int kEdgeTolerance = 4;

struct CellLine {
    std::string_view text;                // without "\r\n"
    TraceRecord record;                   // its line record
    std::vector<TraceRecord> characters;  // its character records
};

struct TableCell {
    int left = 0, top = 0, right = 0, bottom = 0;  // from the cell record
    std::vector<CellLine> lines;
    int lineCount = 1;  // at least 1
    int textWidth = 2;  // longest line in bytes, even, at least 2
    int leftColumn = 0, rightColumn = 0, topRow = 0, bottomRow = 0;
};

// Cells from a table's buffered records; lineTexts[k] is the text of the
// k-th line record (missing texts count as empty lines). Records before
// the first cell record belong to no cell and are not taken.
std::vector<TableCell> CollectCells(const std::vector<TraceRecord>& records,
                                    const std::vector<std::string_view>& lineTexts);

// Gives every cell its grid rows and columns. Returns false when a cell is
// thinner than the edge tolerance, so that it has no inside in the grid.
bool PlaceCells(std::vector<TableCell>& cells, int& gridWidth, int& gridHeight);

// The grid rows (each gridWidth bytes, without "\r\n").
std::vector<std::string> DrawGrid(const std::vector<TableCell>& cells, int gridWidth, int gridHeight);

// The trace records of the laid-out table: per grid row with characters, one
// line record and the character records of that row, columns shifted into the
// grid and line numbers set to firstOutputLine + grid row.
std::vector<TraceRecord> GridTrace(const std::vector<TableCell>& cells, int gridHeight,
                                   int firstOutputLine);

// Most cell lines written to the trace for one grid row.
inline constexpr size_t kMaxLinesPerRow = 300;

}  // namespace kova::table
