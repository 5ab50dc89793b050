/*
 * Turns the buffered trace records of one table into rows of text and into trace records that
 * point at them. CollectCells groups lines and characters under their cells and measures them,
 * PlaceCells merges nearby cell edges into grid lines and spaces these to fit the text, and
 * DrawGrid and GridTrace then read the positions, so PlaceCells must have returned true. Both put
 * line n of a cell at row topRow + 1 + n, from column leftColumn + 2, which keeps records and
 * bytes matched. Cell texts are views, so their buffer must outlive the cells.
 */
#include "table_block.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kova::table {

using namespace kova::trace_file;

namespace {

// Distinct edge values in the order met: a value closer than the tolerance
// to one already taken counts as that one.
struct EdgeList {
    std::vector<int> taken;   // in the order collected
    std::vector<int> sorted;  // ascending

    void Add(int value) {
        // The first value met stands for its group, and distance is measured to it alone: after 0,
        // a 3 is absorbed, but a 6 becomes a new edge.
        if (Match(value) < 0) taken.push_back(value);
    }
    int Match(int value) const {
        // Subtracts in 64 bits because edges at opposite ends of the int range would overflow int.
        // A value near two taken edges goes to the one collected first.
        for (size_t i = 0; i < taken.size(); ++i)
            if (std::llabs(int64_t(value) - taken[i]) < kEdgeTolerance) return static_cast<int>(i);
        return -1;
    }
    void Sort() {
        sorted = taken;
        std::sort(sorted.begin(), sorted.end());
    }
    // Position of the value's grid line in ascending order.
    int IndexOf(int value) const {
        // Needs a value that went through Add, since Match would otherwise give -1 as the index;
        // PlaceCells adds all edges and sorts before it asks.
        int matched = taken[Match(value)];
        return static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), matched) - sorted.begin());
    }
};

// Grid positions of the sorted edges: each edge at least `step` after the one
// before, and far enough after the opposite edge of every cell ending on it.
template <typename Need>
std::vector<int> GridPositions(size_t count, const std::vector<TableCell>& cells,
                               const std::vector<std::pair<int, int>>& spans, int step, Need need) {
    // One ascending pass is enough: PlaceCells makes sure that a span's first index is below its
    // second, so the position a cell starts from is already final. With three edges, step 2 and
    // side-by-side cells needing 4 and 6, the positions are 0, 4 and 10.
    std::vector<int> position(count, 0);
    for (size_t k = 1; k < count; ++k) {
        int at = position[k - 1] + step;
        for (size_t c = 0; c < cells.size(); ++c)
            if (spans[c].second == static_cast<int>(k))
                at = std::max(at, position[spans[c].first] + need(cells[c]));
        position[k] = at;
    }
    return position;
}

// Box-drawing characters (GB 2312) by direction mask: 1 right, 2 up, 4 left, 8 down.
const char* BoxCharacter(int mask) {
    switch (mask) {
    case 3: return "\xA9\xB8";   // └
    case 5: return "\xA9\xA4";   // ─
    case 6: return "\xA9\xBC";   // ┘
    case 7: return "\xA9\xD8";   // ┴
    case 9: return "\xA9\xB0";   // ┌
    case 10: return "\xA9\xA6";  // │
    case 11: return "\xA9\xC0";  // ├
    case 12: return "\xA9\xB4";  // ┐
    case 13: return "\xA9\xD0";  // ┬
    case 14: return "\xA9\xC8";  // ┤
    case 15: return "\xA9\xE0";  // ┼
    default: return "  ";
    }
}

// These bits must agree with the case values of BoxCharacter. They combine where frames meet:
// right and down (9) with left and down (12) gives 13, the tee between two cells.
constexpr int kRight = 1, kUp = 2, kLeft = 4, kDown = 8;

}  // namespace

std::vector<TableCell> CollectCells(const std::vector<TraceRecord>& records,
                                    const std::vector<std::string_view>& lineTexts) {
    std::vector<TableCell> cells;
    // Counts all line records, also those before the first cell, so that later lines keep their
    // own texts.
    size_t lineIndex = 0;
    for (const TraceRecord& record : records) {
        switch (record.Type()) {
        case kCellRecord: {
            TableCell cell;
            cell.left = std::min(record.Value(kBoxLeft), record.Value(kBoxRight));
            cell.right = std::max(record.Value(kBoxLeft), record.Value(kBoxRight));
            cell.top = std::min(record.Value(kBoxTop), record.Value(kBoxBottom));
            cell.bottom = std::max(record.Value(kBoxTop), record.Value(kBoxBottom));
            cells.push_back(std::move(cell));
            break;
        }
        case kLineRecord: {
            std::string_view text = lineIndex < lineTexts.size() ? lineTexts[lineIndex] : std::string_view();
            ++lineIndex;
            if (!cells.empty()) cells.back().lines.push_back(CellLine{text, record, {}});
            break;
        }
        // Characters go to the line last added to the current cell, so the order of records
        // matters; those that come before the cell's first line are dropped.
        case kCharacterRecord:
            if (!cells.empty() && !cells.back().lines.empty())
                cells.back().lines.back().characters.push_back(record);
            break;
        default:
            break;
        }
    }
    for (TableCell& cell : cells) {
        cell.lineCount = std::max<int>(1, static_cast<int>(cell.lines.size()));
        size_t longest = 0;
        for (const CellLine& line : cell.lines) longest = std::max(longest, line.text.size());
        // Rounds up to an even size, 3 to 4 while 4 stays 4, so that frame columns fall on even
        // bytes, where the two-byte box characters go.
        cell.textWidth = std::max(2, static_cast<int>((longest + 1) & ~size_t(1)));
    }
    return cells;
}

bool PlaceCells(std::vector<TableCell>& cells, int& gridWidth, int& gridHeight) {
    gridWidth = gridHeight = 0;
    if (cells.empty()) return true;
    EdgeList xs, ys;
    for (const TableCell& cell : cells) {
        xs.Add(cell.left), xs.Add(cell.right);
        ys.Add(cell.top), ys.Add(cell.bottom);
    }
    xs.Sort(), ys.Sort();
    std::vector<std::pair<int, int>> columnSpans, rowSpans;
    for (const TableCell& cell : cells) {
        columnSpans.emplace_back(xs.IndexOf(cell.left), xs.IndexOf(cell.right));
        rowSpans.emplace_back(ys.IndexOf(cell.top), ys.IndexOf(cell.bottom));
        // Both edges fell on one grid line, as top 0 and bottom 2 do. Positions are written to the
        // cells only after this loop, so a failure leaves them as they were.
        if (columnSpans.back().second <= columnSpans.back().first ||
            rowSpans.back().second <= rowSpans.back().first)
            return false;
    }
    std::vector<int> columns = GridPositions(xs.sorted.size(), cells, columnSpans, 2,
                                             [](const TableCell& c) { return c.textWidth + 2; });
    std::vector<int> rows = GridPositions(ys.sorted.size(), cells, rowSpans, 1,
                                          [](const TableCell& c) { return c.lineCount + 1; });
    for (size_t c = 0; c < cells.size(); ++c) {
        cells[c].leftColumn = columns[columnSpans[c].first];
        cells[c].rightColumn = columns[columnSpans[c].second];
        cells[c].topRow = rows[rowSpans[c].first];
        cells[c].bottomRow = rows[rowSpans[c].second];
    }
    // A position is where a frame character starts, so the last one's own size is added: a last
    // column of 10 gives width 12.
    gridWidth = columns.back() + 2;
    gridHeight = rows.back() + 1;
    return true;
}

std::vector<std::string> DrawGrid(const std::vector<TableCell>& cells, int gridWidth, int gridHeight) {
    const size_t width = static_cast<size_t>(gridWidth);
    std::vector<std::string> rows(static_cast<size_t>(gridHeight), std::string(width, ' '));
    // Frame masks by two-byte position (bit 0x10 = marked), and the bytes
    // that hold text: text placed over a frame wins over the frame.
    std::vector<uint8_t> masks(width * rows.size(), 0);
    std::vector<uint8_t> isText(width * rows.size(), 0);
    auto mark = [&](int row, int column, int mask) { masks[row * width + column] |= 0x10 | mask; };

    for (const TableCell& cell : cells) {
        mark(cell.topRow, cell.leftColumn, kRight | kDown);
        mark(cell.topRow, cell.rightColumn, kLeft | kDown);
        mark(cell.bottomRow, cell.leftColumn, kRight | kUp);
        mark(cell.bottomRow, cell.rightColumn, kLeft | kUp);
        for (int column = cell.leftColumn + 2; column < cell.rightColumn; column += 2) {
            mark(cell.topRow, column, kLeft | kRight);
            mark(cell.bottomRow, column, kLeft | kRight);
        }
        for (int row = cell.topRow + 1; row < cell.bottomRow; ++row) {
            mark(row, cell.leftColumn, kUp | kDown);
            mark(row, cell.rightColumn, kUp | kDown);
        }
    }
    for (const TableCell& cell : cells) {
        for (size_t n = 0; n < cell.lines.size(); ++n) {
            const size_t row = static_cast<size_t>(cell.topRow) + 1 + n;
            const size_t column = static_cast<size_t>(cell.leftColumn) + 2;
            const std::string_view text = cell.lines[n].text;
            // PlaceCells left room for the longest line and for all lines of the cell, so the text
            // ends before the right frame and the row keeps its length.
            rows[row].replace(column, text.size(), text.data(), text.size());
            std::fill_n(isText.begin() + row * width + column, text.size(), 1);
        }
    }
    for (size_t row = 0; row < rows.size(); ++row) {
        for (size_t column = 0; column + 1 < width; column += 2) {
            const uint8_t mask = masks[row * width + column];
            if (!(mask & 0x10)) continue;
            // Text can cover a frame where cells overlap. If it covers one half of a box
            // character, the other half becomes a space instead of a stray byte: three bytes of
            // text from column 2 over a frame at column 4 leave a space at column 5.
            const bool first = isText[row * width + column], second = isText[row * width + column + 1];
            if (first && second) continue;
            const char* box = first || second ? "  " : BoxCharacter(mask & 0x0F);
            if (!first) rows[row][column] = box[0];
            if (!second) rows[row][column + 1] = box[1];
        }
    }
    return rows;
}

std::vector<TraceRecord> GridTrace(const std::vector<TableCell>& cells, int gridHeight,
                                   int firstOutputLine) {
    struct Placed {
        const CellLine* line;
        int column;  // grid column of the line's first byte
    };
    std::vector<std::vector<Placed>> byRow(static_cast<size_t>(gridHeight));
    for (const TableCell& cell : cells)
        for (size_t n = 0; n < cell.lines.size(); ++n)
            byRow[cell.topRow + 1 + n].push_back(Placed{&cell.lines[n], cell.leftColumn + 2});

    std::vector<TraceRecord> out;
    for (size_t row = 0; row < byRow.size(); ++row) {
        std::vector<Placed>& placed = byRow[row];
        // Lines at the same column stay in cell order. The cut below drops the rightmost lines.
        std::stable_sort(placed.begin(), placed.end(),
                         [](const Placed& a, const Placed& b) { return a.column < b.column; });
        if (placed.size() > kMaxLinesPerRow) placed.resize(kMaxLinesPerRow);
        bool anyCharacter = false;
        int32_t top = 0;  // the highest of the row's lines
        for (size_t i = 0; i < placed.size(); ++i) {
            anyCharacter |= !placed[i].line->characters.empty();
            int32_t lineTop = placed[i].line->record.Value(kLineTop);
            top = i == 0 ? lineTop : std::min(top, lineTop);
        }
        // Rows without characters add nothing to the trace but still count in the line numbers,
        // which come from the row index.
        if (!anyCharacter) continue;
        const int32_t outputLine = firstOutputLine + static_cast<int32_t>(row);
        TraceRecord lineRecord = placed.front().line->record;
        lineRecord.SetValue(kLineTop, top);
        out.push_back(lineRecord);
        for (const Placed& p : placed) {
            for (TraceRecord character : p.line->characters) {
                // Columns are shifted by where the cell's text starts: column 1 in a text starting
                // at grid column 6 becomes 7. The loop variable is a copy, so the cells stay
                // unchanged.
                character.SetValue(kCharacterColumn,
                                   static_cast<int32_t>(int64_t(character.Value(kCharacterColumn)) + p.column));
                character.SetValue(kCharacterLine, outputLine);
                out.push_back(character);
            }
        }
    }
    return out;
}

}  // namespace kova::table
