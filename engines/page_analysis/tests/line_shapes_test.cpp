// The script look of a page from its lines' row profiles, before any model.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "page_analysis/line_shapes.h"

using namespace kova::page_analysis;

namespace {

// A 1-bit page to draw on, ink as set bits, first pixel in the high bit.
struct Page {
    int width, height, stride;
    std::vector<uint8_t> bits;
    std::vector<const uint8_t*> rows;
    Page(int w, int h) : width(w), height(h), stride((w + 7) / 8), bits(size_t(stride) * size_t(h)) {
        for (int y = 0; y < h; ++y) rows.push_back(bits.data() + size_t(y) * size_t(stride));
    }
    void Ink(int x, int y) { bits[size_t(y) * size_t(stride) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7)); }
    void Box(int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) Ink(x, y);
    }
    BitRows View() const { return BitRows{rows.data(), width, height}; }

    // Lowercase Latin with an ascender on every third letter and a descender
    // on every fifth, line box `em` high: x-height half of it.
    void LatinLine(int left, int top, int letters, int em = 24) {
        const int ascender = top, xTop = top + em / 4, base = top + em * 3 / 4, descender = top + em;
        for (int i = 0; i < letters; ++i) {
            int x = left + i * em / 2 + (i / 5) * em / 3;  // a word gap every five letters
            Box(x, xTop, x + 2, base), Box(x + em / 3 - 2, xTop, x + em / 3, base);  // stems
            Box(x, xTop, x + em / 3, xTop + 2), Box(x, base - 2, x + em / 3, base);  // bowl
            if (i % 3 == 0) Box(x, ascender, x + 2, xTop);
            if (i % 5 == 2) Box(x + em / 3 - 2, base, x + em / 3, descender);
        }
    }
    // Ideographs: a frame with strokes across the whole square.
    void CjkLine(int left, int top, int characters, int em = 24) {
        for (int i = 0; i < characters; ++i) {
            int x = left + i * (em + 2);
            Box(x, top, x + em, top + 2), Box(x, top + em - 2, x + em, top + em);
            Box(x, top, x + 2, top + em), Box(x + em - 2, top, x + em, top + em);
            Box(x, top + em / 2 - 1, x + em, top + em / 2 + 1), Box(x + em / 2 - 1, top, x + em / 2 + 1, top + em);
        }
    }
    // Capitals and figures: stems, bars and bowls the full height of the line,
    // one to three strokes across any column ("H", "E", "L", "0").
    void CapitalsLine(int left, int top, int letters, int em = 24) {
        for (int i = 0; i < letters; ++i) {
            const int x = left + i * (em * 2 / 3 + 3), w = em / 2, bottom = top + em;
            switch (i % 4) {
            case 0: Box(x, top, x + 3, bottom), Box(x + w - 3, top, x + w, bottom), Box(x, top + em / 2 - 1, x + w, top + em / 2 + 2); break;
            case 1: Box(x, top, x + 3, bottom), Box(x, top, x + w, top + 3), Box(x, top + em / 2 - 1, x + w, top + em / 2 + 2), Box(x, bottom - 3, x + w, bottom); break;
            case 2: Box(x, top, x + 3, bottom), Box(x, bottom - 3, x + w, bottom); break;
            default: Box(x, top, x + 3, bottom), Box(x + w - 3, top, x + w, bottom), Box(x, top, x + w, top + 3), Box(x, bottom - 3, x + w, bottom); break;
            }
        }
    }
    // Ideographs of many strokes: two stems and four bars across, the bars
    // at other heights in every character ("目", "言", "書").
    void DenseCjkLine(int left, int top, int characters, int em = 24) {
        for (int i = 0; i < characters; ++i) {
            const int x = left + i * (em + 2);
            Box(x + 2, top, x + 4, top + em), Box(x + em - 4, top, x + em - 2, top + em);
            for (int k = 0; k < 4; ++k) {
                const int y = top + (k * em / 4 + i * 3) % (em - 2);
                Box(x, y, x + em, y + 2);
            }
        }
    }
};

LineShapes ShapesOf(const Page& page, int left, int top, int right, int bottom) {
    LineShapes shapes;
    AddLineShapes(page.View(), left, top, right, bottom, shapes);
    return shapes;
}

}  // namespace

TEST(LineShapes, LatinAndIdeographLinesAreToldApart) {
    Page page(640, 400);
    for (int i = 0; i < 5; ++i) page.LatinLine(10, 10 + i * 36, 30);
    for (int i = 0; i < 4; ++i) page.CjkLine(10, 200 + i * 36, 20);
    LineShapes latin = ShapesOf(page, 0, 0, 639, 190);
    EXPECT_EQ(latin.latin, 5);
    EXPECT_EQ(latin.other, 0);
    LineShapes cjk = ShapesOf(page, 0, 195, 639, 399);
    EXPECT_EQ(cjk.latin, 0);
    EXPECT_EQ(cjk.other, 4);
    // Counts add up over the regions of a page.
    AddLineShapes(page.View(), 0, 0, 639, 190, cjk);
    EXPECT_EQ(cjk.latin, 5);
    EXPECT_EQ(cjk.other, 4);
}

TEST(LineShapes, WhatCannotBeJudgedIsLeftOut) {
    Page page(300, 300);
    page.LatinLine(5, 5, 10, 6);      // lines under 8 pixels: too small
    page.Box(5, 30, 6, 60);           // a thin rule: too little ink per row
    page.Box(100, 200, 200, 290);     // a block far taller than the lines above it
    page.LatinLine(5, 80, 8), page.LatinLine(5, 120, 8), page.LatinLine(5, 160, 6);
    LineShapes shapes = ShapesOf(page, 0, 0, 299, 299);
    EXPECT_EQ(shapes.latin, 3);
    EXPECT_EQ(shapes.other, 0);
}

TEST(LineShapes, RectanglesOutsideThePageAndEmptyPagesAreSafe) {
    Page page(64, 40);
    page.CjkLine(2, 5, 2);
    struct Case {
        int left, top, right, bottom, lines;
    } cases[] = {
        {-50, -50, 500, 500, 1},  // clamped to the page
        {70, 0, 90, 39, 0},       // right of the page
        {10, 30, 5, 20, 0},       // inverted
        {0, 39, 63, 39, 0},       // one row
        {0, 0, 0, 0, 0},          // one pixel
    };
    for (const Case& c : cases) {
        LineShapes shapes = ShapesOf(page, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(shapes.latin + shapes.other, c.lines) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    }
    LineShapes none;
    AddLineShapes(BitRows{}, 0, 0, 10, 10, none);
    EXPECT_EQ(none.latin + none.other, 0);
    Page blank(32, 32);
    AddLineShapes(blank.View(), 0, 0, 31, 31, none);
    EXPECT_EQ(none.latin + none.other, 0);
}

TEST(LineShapes, APageIsLatinWhenEnoughOfItsLinesAre) {
    struct Case {
        int latin, other;
        bool expected;
    } cases[] = {
        {0, 0, false}, {2, 0, false},  // too few lines to tell
        {3, 0, true},  {7, 3, true},   {113, 25, true},
        {6, 4, false}, {3, 7, false},  // a Chinese page with English lines
    };
    for (const Case& c : cases)
        EXPECT_EQ(MostlyLatinLines(LineShapes{c.latin, c.other}), c.expected) << c.latin << "/" << c.other;
}

// One line at a time, as the line reader asks: Latin-shaped lines and lines
// of capitals or figures are Latin text; ideographs, and what cannot be
// judged, are not.
TEST(LineShapes, EachLineIsJudgedLatinOrNot) {
    Page page(700, 260);
    page.LatinLine(10, 10, 30);
    page.CapitalsLine(10, 50, 20);
    page.CjkLine(10, 90, 20);
    page.DenseCjkLine(10, 130, 20);
    page.LatinLine(10, 180, 4, 6);  // too small to judge
    struct Case {
        const char* name;
        int top, bottom;
        bool latin;
    } cases[] = {
        {"lowercase Latin", 10, 34, true},  {"capitals", 50, 74, true},
        {"ideographs", 90, 114, false},     {"ideographs of many strokes", 130, 154, false},
        {"too small to judge", 180, 186, false}, {"nothing", 200, 259, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeLine(page.View(), 0, c.top, 699, c.bottom) == LineScript::kLatin, c.latin) << c.name;
    // Capitals fill their height as ideographs do: their strokes tell them apart.
    EXPECT_EQ(ShapesOf(page, 0, 50, 699, 74).other, 1);
    EXPECT_EQ(ShapesOf(page, 0, 130, 699, 154).other, 1);
    EXPECT_LT(StrokesPerColumn(page.View(), 0, 50, 699, 74), 1.9);
    EXPECT_GE(StrokesPerColumn(page.View(), 0, 130, 699, 154), 1.9);
    EXPECT_GE(StrokesPerColumn(page.View(), 0, 90, 699, 114), 1.9);
    EXPECT_EQ(StrokesPerColumn(page.View(), 0, 200, 699, 259), 0);
    EXPECT_EQ(StrokesPerColumn(BitRows{}, 0, 0, 10, 10), 0);
    EXPECT_EQ(StrokesPerColumn(page.View(), -40, -40, 2000, 2000), StrokesPerColumn(page.View(), 0, 0, 699, 259));
}

// An English line with a Chinese name in it ("Zhang Wei 张伟") is Latin in
// shape but holds ideographs: it is read with the models of both scripts,
// its ideographs kept.
TEST(LineShapes, LatinLineWithIdeographsInItIsNotLatinText) {
    Page page(900, 200);
    page.LatinLine(10, 10, 30);
    page.CjkLine(520, 10, 2);       // two ideographs after the words
    page.LatinLine(10, 60, 30);
    page.LatinLine(10, 140, 30);
    page.CapitalsLine(520, 140, 4); // an acronym: capitals, not ideographs
    struct Case {
        const char* name;
        int top, bottom;
        LineScript script;
    } cases[] = {
        {"English with a Chinese name", 10, 34, LineScript::kLatinWithIdeographs},
        {"English alone", 60, 84, LineScript::kLatin},
        {"English with an acronym", 140, 164, LineScript::kLatin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HoldsIdeographs(page.View(), 0, c.top, 899, c.bottom),
                  c.script == LineScript::kLatinWithIdeographs) << c.name;
        EXPECT_EQ(JudgeLine(page.View(), 0, c.top, 899, c.bottom), c.script) << c.name;
    }
    EXPECT_FALSE(HoldsIdeographs(BitRows{}, 0, 0, 10, 10));
    EXPECT_FALSE(HoldsIdeographs(page.View(), 0, 180, 899, 199));  // nothing there
}
