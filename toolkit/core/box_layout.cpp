/*
 * Computes rectangles without touching a window: where a box's children go, and how a bordered
 * picture is cut for stretching. LayoutBox walks the items twice. The first pass totals the fixed
 * lengths and counts the items that share the rest; the second places each item from running
 * offsets, so both passes must count the same paddings and gaps. SliceNine is independent of it.
 */
#include "box_layout.h"
#include "dpi_scale.h"

#include <algorithm>
#include <cstdint>

namespace toolkit::core {
namespace {

int Clamp(int value, int minValue, int maxValue) {
    // The minimum is applied last and so wins over a smaller maximum: value 50 with minimum 80 and
    // maximum 60 becomes 60, then 80. A limit of 0 or less is ignored.
    if (maxValue > 0 && value > maxValue) value = maxValue;
    if (minValue > 0 && value < minValue) value = minValue;
    return std::max(value, 0);
}

}  // namespace

BoxResult LayoutBox(const Rect& area, const std::vector<BoxItem>& items, int childPadding,
                    bool vertical, int scrollOffset, int dpi) {
    BoxResult result;
    result.rects.resize(items.size());
    const int along = vertical ? area.height() : area.width();
    const int across = vertical ? area.width() : area.height();
    auto S = [dpi](int skinPixels) { return ScaleToDpi(skinPixels, dpi); };

    auto alongFixed = [&](const BoxItem& it) { return vertical ? it.fixedHeight : it.fixedWidth; };
    auto alongMin = [&](const BoxItem& it) { return vertical ? it.minHeight : it.minWidth; };
    auto alongMax = [&](const BoxItem& it) { return vertical ? it.maxHeight : it.maxWidth; };
    auto padBefore = [&](const BoxItem& it) { return vertical ? it.padding.top : it.padding.left; };
    auto padAfter = [&](const BoxItem& it) { return vertical ? it.padding.bottom : it.padding.right; };

    // Lengths along the axis are added up in skin pixels and each edge is
    // scaled from that sum, so that rounding does not pile up along a row.
    int fixedSkin = 0, autoCount = 0, visibleCount = 0;
    for (const auto& it : items) {
        if (!it.visible || it.floating) continue;
        ++visibleCount;
        fixedSkin += padBefore(it) + padAfter(it);
        if (alongFixed(it) > 0) fixedSkin += Clamp(alongFixed(it), alongMin(it), alongMax(it));
        else ++autoCount;
    }
    if (visibleCount > 1) fixedSkin += childPadding * (visibleCount - 1);
    // When the fixed lengths alone overfill the area, free is 0 rather than negative; sharing
    // items then shrink to their minimum, and the content runs past the area.
    const int free = std::max(along - S(fixedSkin), 0);

    const int start = (vertical ? area.top : area.left) - scrollOffset;
    int skinOffset = 0, shared = 0, autoSeen = 0, firstDone = 0;
    // skinOffset is still in skin pixels, while shared is already in window pixels and must not be
    // scaled again. At 144 DPI two fixed items of 5 get edges 0, 8 and 15, so they are 8 and 7
    // wide; scaling each alone would give 16 in total.
    auto edge = [&] { return start + S(skinOffset) + shared; };
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        if (!it.visible) continue;
        if (it.floating) {
            // Floating items take no part in the flow: they leave the offsets alone, and
            // scrollOffset does not move them. The fixed size stands in only when floatPos has no
            // extent in that direction.
            Rect r = it.floatPos;
            if (r.right <= r.left && it.fixedWidth > 0) r.right = r.left + it.fixedWidth;
            if (r.bottom <= r.top && it.fixedHeight > 0) r.bottom = r.top + it.fixedHeight;
            result.rects[i] = {area.left + S(r.left), area.top + S(r.top), area.left + S(r.right),
                               area.top + S(r.bottom)};
            continue;
        }
        // The gap goes before each flowing item except the first, which matches the visibleCount -
        // 1 gaps of the first pass.
        if (firstDone++) skinOffset += childPadding;
        skinOffset += padBefore(it);
        const int from = edge();
        if (alongFixed(it) > 0) {
            skinOffset += Clamp(alongFixed(it), alongMin(it), alongMax(it));
        } else {
            // The k-th of n shares ends at free * k / n: the odd pixels are
            // spread one each, so that shares stay in proportion at any scale.
            const int64_t before = int64_t(free) * autoSeen / autoCount;
            // With free = 10 and three sharing items the ends fall at 3, 6 and 10, giving 3, 3 and
            // 4. autoCount cannot be 0 here, because the first pass counted this very item.
            ++autoSeen;
            const int share = int(int64_t(free) * autoSeen / autoCount - before);
            // A limit of 0 scales to 0 and so still means no limit. A minimum can push shared
            // above free.
            shared += Clamp(share, S(alongMin(it)), S(alongMax(it)));
        }
        const int to = edge();
        skinOffset += padAfter(it);

        int crossBefore = S(vertical ? it.padding.left : it.padding.top);
        int crossAfter = S(vertical ? it.padding.right : it.padding.bottom);
        int crossFixed = S(vertical ? it.fixedWidth : it.fixedHeight);
        int crossSize = across - crossBefore - crossAfter;
        // Across the axis a fixed size is cut to the room between the paddings, and the minimum
        // and maximum are not consulted. Without a fixed size the item fills that room.
        if (crossFixed > 0) crossSize = std::min(crossFixed, std::max(crossSize, 0));
        crossSize = std::max(crossSize, 0);
        if (vertical) {
            result.rects[i] = {area.left + crossBefore, from, area.left + crossBefore + crossSize, to};
        } else {
            result.rects[i] = {from, area.top + crossBefore, to, area.top + crossBefore + crossSize};
        }
    }
    // Leaves out start, and with it scrollOffset, so the extent stays the same while scrolling.
    result.contentExtent = S(skinOffset) + shared;
    return result;
}

NinePatch SliceNine(const Rect& s, const Rect& d, const Rect& c) {
    NinePatch p;
    // Corners never exceed half of the destination.
    int cl = std::min(c.left, d.width() / 2), cr = std::min(c.right, d.width() - cl);
    // The second corner gets what the first one leaves, so the two cannot overlap. With corners of
    // 10 and a destination height of 15 they become 7 and 8, and the middle row vanishes.
    int ct = std::min(c.top, d.height() / 2), cb = std::min(c.bottom, d.height() - ct);
    // The source is cut at the full corner size even when the destination corner was reduced, so
    // the whole corner is drawn smaller rather than cropped.
    int sx[4] = {s.left, s.left + c.left, s.right - c.right, s.right};
    int sy[4] = {s.top, s.top + c.top, s.bottom - c.bottom, s.bottom};
    int dx[4] = {d.left, d.left + cl, d.right - cr, d.right};
    int dy[4] = {d.top, d.top + ct, d.bottom - cb, d.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect src{sx[col], sy[row], sx[col + 1], sy[row + 1]};
            Rect dst{dx[col], dy[row], dx[col + 1], dy[row + 1]};
            // Clearing both sides keeps the pair consistent: an empty source has no destination
            // left to fill, and the reverse.
            if (src.empty() || dst.empty()) src = dst = Rect{};
            p.src[row * 3 + col] = src;
            p.dst[row * 3 + col] = dst;
        }
    }
    return p;
}

}  // namespace toolkit::core
