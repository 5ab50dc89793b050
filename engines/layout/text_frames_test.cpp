/*
 * Draws small grey pages in memory, runs EraseTextFrames on them in place and checks both the
 * count it returns and the pixels it leaves. Pages built by Dialog carry rows of equal characters,
 * which give the eraser a typical text height to judge the other pieces by. Where a frame should
 * go, its outline has a shade of its own, so counting that shade shows whether any of it survived.
 * Shapes overwrite what was drawn before them, so a button's ground comes before its outline and
 * label.
 */
#include "layout/text_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using kova::layout::EraseTextFrames;

namespace {

// An 8-bit grey page with drawn "characters", frames and rules.
struct GreyPage {
    int width, height;
    uint8_t ground;
    std::vector<uint8_t> pixels;
    GreyPage(int w, int h, uint8_t g) : width(w), height(h), ground(g), pixels(size_t(w) * h, g) {}
    // No bounds check: everything drawn or counted has to lie within the page.
    uint8_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    void Fill(int l, int t, int r, int b, uint8_t v) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) At(x, y) = v;
    }
    // The outline of [l, r) x [t, b), `thick` pixels, corners rounded with `radius`.
    void Frame(int l, int t, int r, int b, int thick, uint8_t v, int radius = 0) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                const int dx = std::min(x - l, r - 1 - x), dy = std::min(y - t, b - 1 - y);
                // In a corner square the outline is an arc, measured from pixel centres to the
                // arc's centre. With radius 4 and thickness 1, the corner pixel is about 4.95 away
                // and stays unpainted, while the pixel one step in on both axes is about 3.54 away
                // and is painted. Radius 0 never enters this branch and gives square corners.
                if (dx < radius && dy < radius) {
                    const double d = std::hypot(radius - dx - 0.5, radius - dy - 0.5);
                    if (d < radius && d >= radius - thick) At(x, y) = v;
                } else if (dx < thick || dy < thick) {
                    At(x, y) = v;
                }
            }
    }
    // A line of 14-pixel "characters" (two bars and a stem), 4 pixels apart.
    void Text(int l, int t, int chars, uint8_t v) {
        for (int i = 0; i < chars; ++i) {
            const int x = l + i * 18;
            Fill(x, t, x + 14, t + 2, v);
            Fill(x, t + 12, x + 14, t + 14, v);
            // The stem joins both bars, so each character is one connected piece, 14 pixels high.
            Fill(x + 6, t, x + 8, t + 14, v);
        }
    }
    int Count(int l, int t, int r, int b, uint8_t v) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) n += At(x, y) == v;
        return n;
    }
    int Erase() { return EraseTextFrames(pixels.data(), width, height, width); }
};

// A dialog: text lines on a grey ground, so the page has a typical text height.
GreyPage Dialog() {
    GreyPage page(520, 300, 240);
    // Six lines, at y = 20, 54, 88, 122, 156 and 190; they end at x = 200 and y = 204, so shapes
    // added beyond that touch no text.
    for (int y = 20; y < 200; y += 34) page.Text(24, y, 10, 40);
    return page;
}

}  // namespace

TEST(TextFrames, ButtonOutlinesGoAndTheirLabelsStay) {
    GreyPage page = Dialog();
    page.Fill(300, 240, 390, 272, 255);
    // On ground 240 ink must be darker than 192, so 160 counts as outline and the white button
    // face does not.
    page.Frame(300, 240, 390, 272, 1, 160, 4);
    page.Text(327, 249, 2, 30);
    page.Fill(404, 240, 494, 272, 255);
    page.Frame(404, 240, 494, 272, 2, 120, 16);  // a pill: radius half the height
    page.Text(431, 249, 2, 30);
    const int labelInk = page.Count(300, 240, 494, 272, 30);
    EXPECT_EQ(page.Erase(), 2);
    EXPECT_EQ(page.Count(300, 240, 494, 272, 160) + page.Count(300, 240, 494, 272, 120), 0);
    EXPECT_EQ(page.Count(300, 240, 494, 272, 30), labelInk);
    // A pixel of the left outline: it takes the commonest shade of the page, 240, not the 255 of
    // the button's own face.
    EXPECT_EQ(page.At(300, 256), 240);  // painted with the page's ground
    // 60 characters of 76 pixels: two bars of 14 by 2, plus the 10 stem rows between them, 2 wide.
    EXPECT_EQ(page.Count(24, 20, 210, 210, 40), 10 * 6 * (14 * 2 * 2 + 2 * 10));  // the lines untouched
}

// Box-shaped pieces that are no frames around text keep every pixel.
TEST(TextFrames, WhatIsNoFrameStays) {
    struct Case {
        const char* what;
        void (*draw)(GreyPage&);
    } cases[] = {
        {"a box-shaped character (口) among the text",
         [](GreyPage& p) { p.Frame(230, 20, 244, 34, 2, 40); }},
        {"a large boxed character (回) in a heading, strokes thick for its size",
         [](GreyPage& p) { p.Frame(300, 20, 348, 68, 4, 40), p.Frame(316, 36, 332, 52, 4, 40); }},
        {"a bracket open on one side",
         [](GreyPage& p) {
             p.Fill(300, 240, 390, 241, 40), p.Fill(300, 271, 390, 272, 40), p.Fill(300, 240, 301, 272, 40);
         }},
        {"a grid of cells (lines inside the outline)",
         [](GreyPage& p) {
             p.Frame(280, 220, 500, 290, 1, 40);
             // Both lines run into the outline, so the grid is one connected piece.
             p.Fill(390, 220, 391, 290, 40), p.Fill(280, 255, 500, 256, 40);
         }},
        {"a label touching its frame",
         [](GreyPage& p) { p.Frame(300, 240, 390, 272, 1, 40), p.Fill(301, 250, 340, 252, 40); }},
        {"a frame too small to hold text", [](GreyPage& p) { p.Frame(300, 240, 318, 248, 1, 40); }},
        {"a filled bar", [](GreyPage& p) { p.Fill(300, 240, 390, 272, 40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh page for each case, so no shape is judged together with an earlier one.
        GreyPage page = Dialog();
        c.draw(page);
        const std::vector<uint8_t> before = page.pixels;
        EXPECT_EQ(page.Erase(), 0);
        EXPECT_TRUE(page.pixels == before);
    }
}

TEST(TextFrames, LargeSquareFrameAroundAParagraphGoes) {
    GreyPage page(400, 400, 255);
    page.Frame(40, 40, 300, 290, 1, 60);
    for (int y = 60; y < 260; y += 24) page.Text(60, y, 12, 0);
    EXPECT_EQ(page.Erase(), 1);
    EXPECT_EQ(page.Count(0, 0, 400, 400, 60), 0);
}

TEST(TextFrames, LightFramesOnADarkPageGo) {
    // A ground below 128 turns the test round: ink is now what is lighter than 32 + 48 = 80, which
    // takes in both the outline and the text.
    GreyPage page(520, 300, 32);
    for (int y = 20; y < 200; y += 34) page.Text(24, y, 10, 230);
    page.Frame(300, 240, 390, 272, 1, 200, 4);
    page.Text(327, 249, 2, 230);
    EXPECT_EQ(page.Erase(), 1);
    EXPECT_EQ(page.Count(300, 240, 390, 272, 200), 0);
    EXPECT_EQ(page.At(300, 256), 32);
}

TEST(TextFrames, EmptyAndDegeneratePicturesAreLeftAlone) {
    GreyPage blank(50, 40, 255);
    EXPECT_EQ(blank.Erase(), 0);
    // The page is a single row, with a stroke as its only ink.
    GreyPage line(300, 1, 255);
    line.Fill(10, 0, 290, 1, 0);
    EXPECT_EQ(line.Erase(), 0);
    EXPECT_EQ(EraseTextFrames(nullptr, 10, 10, 10), 0);
    EXPECT_EQ(EraseTextFrames(blank.pixels.data(), 0, 40, 50), 0);
    EXPECT_EQ(EraseTextFrames(blank.pixels.data(), 50, 40, 20), 0);  // stride shorter than a row
}
