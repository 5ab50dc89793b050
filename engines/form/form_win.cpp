// Form.dll: ruled lines under and through text, and the cells of tables.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../abi/engine_abi.h"
#include "form_session.h"

namespace {

std::vector<int32_t> g_lines;  // the last list handed out, 7 values per line

bool Black(uint8_t** rows, int x, int y) { return rows[y][x >> 3] & (0x80 >> (x & 7)); }

void Clear(uint8_t** rows, int x, int y) { rows[y][x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7))); }

// Longest run of ink in row y between left and right.
int LongestRun(uint8_t** rows, int y, int left, int right, int& runLeft) {
    int best = 0, run = 0;
    for (int x = left; x < right; ++x) {
        run = Black(rows, x, y) ? run + 1 : 0;
        if (run > best) best = run, runLeft = x - run + 1;
    }
    return best;
}

constexpr int kThickest = 8;

}  // namespace

// Finds thin horizontal lines at least halfHeight long (and at least a third
// of the span) and returns them as thickness, left, top, right, bottom, ink, 0.
KOVA_EXPORT int KOVA_ENGINE_CALL DetectUnderLine(uint8_t** rows, int width, int height, int left,
                                                 int top, int right, int bottom, int32_t** list,
                                                 int32_t* count, int, int halfHeight) {
    if (!rows || !list || !count) return -1;
    *list = nullptr;
    *count = 0;
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right + 1, width), bottom = std::min(bottom + 1, height);
    if (right <= left || bottom <= top) return -1;
    int needed = std::max(std::max(halfHeight, 1), (right - left) / 3);
    std::vector<int32_t> found;
    int start = -1, lineLeft = right, lineRight = left, ink = 0;
    for (int y = top; y <= bottom; ++y) {
        int runLeft = 0;
        int run = y < bottom ? LongestRun(rows, y, left, right, runLeft) : 0;
        if (run >= needed) {
            if (start < 0) start = y, lineLeft = right, lineRight = left, ink = 0;
            lineLeft = std::min(lineLeft, runLeft);
            lineRight = std::max(lineRight, runLeft + run);
            ink += run;
            continue;
        }
        if (start >= 0 && y - start <= kThickest)
            found.insert(found.end(), {y - start, lineLeft, start, lineRight, y, ink, 0});
        start = -1;
    }
    g_lines = found;
    *list = g_lines.data();
    *count = static_cast<int32_t>(g_lines.size() / kUnderLineValues);
    return 0;
}

// Erases one found line, keeping the strokes of characters that cross it.
KOVA_EXPORT int KOVA_ENGINE_CALL EraseUnderLine(uint8_t** rows, int width, int height, int index) {
    if (!rows || index < 0 || size_t(index + 1) * kUnderLineValues > g_lines.size()) return -1;
    const int32_t* line = &g_lines[size_t(index) * kUnderLineValues];
    int l = std::max(line[1], 0), t = std::max(line[2], 0);
    int r = std::min(line[3], width), b = std::min(line[4], height);
    for (int x = l; x < r; ++x) {
        bool above = t > 0 && Black(rows, x, t - 1);
        bool below = b < height && Black(rows, x, b);
        if (above && below) continue;
        for (int y = t; y < b; ++y) Clear(rows, x, y);
    }
    return 0;
}

KOVA_EXPORT void KOVA_ENGINE_CALL ReleaseUnderLine(int32_t* list) {
    if (list == g_lines.data()) g_lines.clear();
}

// Table analysis: ruling lines of a region, its cells and their images.
namespace {
kova::tables::FormSession g_tables;

// Where the cell images handed out lie on the page they were cut from.
struct PlacedCell {
    int index;
    uint8_t** cellRows;
    CellPlace place;
};
uint8_t** g_tablePage = nullptr;
std::vector<PlacedCell> g_placed;

void ForgetCell(int index) {
    g_placed.erase(std::remove_if(g_placed.begin(), g_placed.end(),
                                  [index](const PlacedCell& p) { return p.index == index; }),
                   g_placed.end());
}
}  // namespace

KOVA_EXPORT int frameline_detect(uint8_t** rows, int bytesPerRow, int width, int height,
                                 const int32_t* rectangle) {
    g_tablePage = rows;
    g_placed.clear();
    return g_tables.DetectFrameLines(rows, bytesPerRow, width, height, rectangle);
}
KOVA_EXPORT int vertex_cal_blocks(int cellCount) { return g_tables.CalculateBlocks(cellCount); }
KOVA_EXPORT int get_cell_image(int index, FormCell* cell) {
    int result = g_tables.CellImageOf(index, cell);
    int x = 0, y = 0;
    // A cell cut from a level copy has no place on the page's grey copy.
    if (result == 0 && !g_tables.Levelled() && g_tables.ImageOrigin(index, x, y)) {
        ForgetCell(index);
        g_placed.push_back(PlacedCell{index, cell->rows, CellPlace{g_tablePage, x, y}});
    }
    return result;
}
KOVA_EXPORT int free_block(int index) {
    ForgetCell(index);
    return g_tables.FreeBlock(index);
}

KOVA_EXPORT int KovaCellPlace(uint8_t* const* cellRows, CellPlace* place) {
    if (!cellRows || !place) return 0;
    for (const PlacedCell& p : g_placed)
        if (p.cellRows == cellRows && p.place.pageRows) {
            *place = p.place;
            return 1;
        }
    return 0;
}
