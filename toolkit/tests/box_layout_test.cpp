#include "toolkit/core/box_layout.h"

#include <gtest/gtest.h>

using namespace toolkit::core;

namespace {
BoxItem Fixed(int along, bool vertical = true) {
    BoxItem b;
    (vertical ? b.fixedHeight : b.fixedWidth) = along;
    return b;
}
}  // namespace

TEST(BoxLayout, FixedItemsKeepTheirSizeAndAutoItemsShareTheRest) {
    auto r = LayoutBox({0, 0, 200, 100}, {Fixed(30), BoxItem{}, Fixed(40)}, 5, true);
    EXPECT_EQ(r.rects[0], (Rect{0, 0, 200, 30}));
    EXPECT_EQ(r.rects[1], (Rect{0, 35, 200, 55}));
    EXPECT_EQ(r.rects[2], (Rect{0, 60, 200, 100}));

    // Two shares of 101: the last one takes the odd pixel.
    auto split = LayoutBox({0, 0, 10, 101}, {BoxItem{}, BoxItem{}}, 0, true);
    EXPECT_EQ(split.rects[0].height(), 50);
    EXPECT_EQ(split.rects[1].height(), 51);

    // Four shares of 603 and, at twice the scale, of 1206: the odd pixels are
    // spread, so that each share stays within a pixel of twice its size.
    std::vector<BoxItem> four(4);
    auto at1 = LayoutBox({0, 0, 603, 10}, four, 0, false);
    auto at2 = LayoutBox({0, 0, 1206, 20}, four, 0, false);
    const int widths1[] = {150, 151, 151, 151}, widths2[] = {301, 302, 301, 302};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at1.rects[i].width(), widths1[i]) << i;
        EXPECT_EQ(at2.rects[i].width(), widths2[i]) << i;
    }
    EXPECT_EQ(at1.rects[3].right, 603);
}

TEST(BoxLayout, HiddenItemsTakeNoSpaceNorPadding) {
    BoxItem hidden = Fixed(30);
    hidden.visible = false;
    auto r = LayoutBox({0, 0, 100, 100}, {Fixed(20), hidden, BoxItem{}}, 10, true);
    EXPECT_TRUE(r.rects[1].empty());
    EXPECT_EQ(r.rects[2], (Rect{0, 30, 100, 100}));
}

TEST(BoxLayout, MarginsCrossSizeAndLimits) {
    BoxItem item = Fixed(20);
    item.padding = {4, 6, 8, 2};
    item.fixedWidth = 50;
    BoxItem limited;
    limited.maxHeight = 30;
    auto r = LayoutBox({10, 10, 210, 210}, {item, limited}, 0, true);
    EXPECT_EQ(r.rects[0], (Rect{14, 16, 64, 36}));
    EXPECT_EQ(r.rects[1], (Rect{10, 38, 210, 68}));

    // A fixed cross size never exceeds the room.
    BoxItem wide = Fixed(10);
    wide.fixedWidth = 500;
    EXPECT_EQ(LayoutBox({0, 0, 100, 100}, {wide}, 0, true).rects[0].width(), 100);
}

TEST(BoxLayout, OverflowScrollingAndFloating) {
    auto r = LayoutBox({0, 0, 100, 50}, {Fixed(40), Fixed(40), BoxItem{}}, 0, true, 15);
    EXPECT_EQ(r.contentExtent, 80);   // more than the 50 shown: the owner shows a scroll bar
    EXPECT_EQ(r.rects[0].top, -15);
    EXPECT_EQ(r.rects[1].top, 25);
    EXPECT_EQ(r.rects[2].height(), 0);

    BoxItem floating;
    floating.floating = true;
    floating.floatPos = {5, 6, 25, 36};
    auto f = LayoutBox({100, 100, 300, 300}, {floating, BoxItem{}}, 0, true);
    EXPECT_EQ(f.rects[0], (Rect{105, 106, 125, 136}));
    EXPECT_EQ(f.rects[1], (Rect{100, 100, 300, 300}));
}

TEST(BoxLayout, HorizontalLayoutsUseWidths) {
    auto r = LayoutBox({0, 0, 300, 40}, {Fixed(100, false), BoxItem{}, Fixed(60, false)}, 10, false);
    EXPECT_EQ(r.rects[0], (Rect{0, 0, 100, 40}));
    EXPECT_EQ(r.rects[1], (Rect{110, 0, 230, 40}));
    EXPECT_EQ(r.rects[2], (Rect{240, 0, 300, 40}));
}

TEST(NinePatch, CornersStayAndTheMiddleStretches) {
    auto p = SliceNine({0, 0, 60, 36}, {100, 10, 300, 54}, {8, 8, 8, 8});
    EXPECT_EQ(p.src[0], (Rect{0, 0, 8, 8}));
    EXPECT_EQ(p.dst[0], (Rect{100, 10, 108, 18}));
    EXPECT_EQ(p.src[4], (Rect{8, 8, 52, 28}));
    EXPECT_EQ(p.dst[4], (Rect{108, 18, 292, 46}));
    EXPECT_EQ(p.dst[8], (Rect{292, 46, 300, 54}));

    // Narrower than both corners: each corner gets half.
    auto narrow = SliceNine({0, 0, 60, 36}, {0, 0, 10, 36}, {8, 8, 8, 8});
    EXPECT_EQ(narrow.dst[0].width(), 5);
    EXPECT_EQ(narrow.dst[2].width(), 5);
    EXPECT_TRUE(narrow.dst[1].empty());
}

// A caption bar's row (logo, title, free space, four buttons with margins)
// laid out at 96 DPI and at 125, 150 and 200 %: every edge is the 96-DPI
// edge times the scale, within a pixel, however many lengths round up.
TEST(BoxLayout, EdgesAtAnyDpiFollowTheSkinEdgesScaled) {
    auto item = [](int width, int padLeft, int padRight) {
        BoxItem b;
        b.fixedWidth = width;
        b.padding = {padLeft, 0, padRight, 0};
        return b;
    };
    const std::vector<BoxItem> row = {item(30, 0, 0), item(220, 12, 0), BoxItem{},     item(52, 0, 8),
                                      item(30, 0, 2), item(30, 0, 2),   item(30, 0, 0)};
    const int width96 = 685;
    const BoxResult at96 = LayoutBox({0, 0, width96, 74}, row, 0, false);
    ASSERT_EQ(at96.rects[2].width(), 269);
    for (int dpi : {120, 144, 192}) {
        const int width = (width96 * dpi + 48) / 96;
        const BoxResult scaled = LayoutBox({0, 0, width, (74 * dpi + 48) / 96}, row, 0, false, 0, dpi);
        for (size_t i = 0; i < row.size(); ++i) {
            EXPECT_NEAR(scaled.rects[i].left, at96.rects[i].left * dpi / 96.0, 1.0) << i << " at " << dpi;
            EXPECT_NEAR(scaled.rects[i].right, at96.rects[i].right * dpi / 96.0, 1.0) << i << " at " << dpi;
        }
        EXPECT_EQ(scaled.rects.back().right, width) << dpi;
    }
}
