// The built-in line-cutting engine: cuts a text region of the 1-bit page into
// lines (or, for vertical text, columns), cuts each line into character cells,
// lets the character library recognise it and hands the results in the
// ResultRing on to the recognizer's callbacks.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/engine_abi.h"

namespace kova::linecut {

// Entry points of the character library and of the form library's ruled-line
// part. The program binds them to QNCUTCHR.dll and Form.dll; tests bind fakes.
struct CutLibrary {
    LoadCutLibraryFn load = nullptr;
    FreeCutLibraryFn free = nullptr;
    RecogOneLineFn recogOneLine = nullptr;
    IsRecognizableFn isRecognizable = nullptr;
};
struct FormLibrary {
    DetectUnderLineFn detect = nullptr;
    EraseUnderLineFn erase = nullptr;
    ReleaseUnderLineFn release = nullptr;
};
void BindLibraries(const CutLibrary& cut, const FormLibrary& form);

// The engine's four operations (engine record 0 of the driver).
int KOVA_ENGINE_CALL RecogStart(RecognitionParams* params);
void KOVA_ENGINE_CALL RecogEnd();
int KOVA_ENGINE_CALL RecogOneRegion(RegionJob* job);
int KOVA_ENGINE_CALL RecogOneRegionEx(RegionJob* job, int a, int b);

// ---- The stages, open for tests ----

// A region seen along its lines: for horizontal text "across" runs down the
// rows and "along" runs left to right; for vertical text "across" runs over
// the columns from right to left and "along" down the rows.
struct RegionView {
    uint8_t** rows;
    int pageWidth, pageHeight;
    int left, top, right, bottom;
    bool vertical;

    int across() const { return vertical ? right - left : bottom - top; }
    int along() const { return vertical ? bottom - top : right - left; }
    bool Ink(int a, int c) const {
        int x = vertical ? right - 1 - c : left + a;
        int y = vertical ? top + a : top + c;
        return rows[y][x >> 3] & (0x80 >> (x & 7));
    }
    // Page box of along [a0, a1) x across [c0, c1).
    CharBox ToPage(int a0, int a1, int c0, int c1) const {
        if (vertical) return CharBox{right - c1, top + a0, right - c0, top + a1};
        return CharBox{left + a0, top + c0, left + a1, top + c1};
    }
};

struct RowInk {  // 12 bytes per row
    int32_t count;
    int32_t first;  // -1 when the row is empty
    int32_t last;
};
std::vector<RowInk> Project(const RegionView& view);

struct TextLineRecord {
    int32_t index;
    int32_t gapBefore;
    int32_t first, last;   // across positions, inclusive
    int32_t inkRows;
    int32_t inkLeft, inkRight;
    int32_t width;
    int32_t largestCount;
    int32_t kind;          // 0 text, 1 tall, 2 small (line statistics)
    int32_t group;
    int32_t reserved[2];
};
static_assert(sizeof(TextLineRecord) == 52, "13 values");

std::vector<TextLineRecord> FindLines(const std::vector<RowInk>& ink, int along);
// Merges two or more lines that together fit in a small square.
void MergeSmallBlock(std::vector<TextLineRecord>& lines);
// Groups the lines by height; returns the two size estimates and classes lines.
void LineStatistics(std::vector<TextLineRecord>& lines, int32_t& estimate0, int32_t& estimate1);
// A region that is no more than one and a half times as high as its only
// line is that line's box (the layout gives a box per text row): the line
// takes the region's whole height, so strokes the 1-bit page lost at the
// line's top or bottom are still read.
void FillLineRegion(std::vector<TextLineRecord>& lines, int across);
// Character cells of one line in page coordinates.
std::vector<CharBox> CutCells(const RegionView& view, const TextLineRecord& line);

// Hands the ring entries from the read index on to the callbacks; false when
// a callback asked to stop.
bool EmitRing(CutContext& context, const RegionJob& job);

}  // namespace kova::linecut
