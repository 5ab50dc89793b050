#include "box_layout.h"

#include <algorithm>

namespace toolkit::core {
namespace {

int Clamp(int value, int minValue, int maxValue) {
    if (maxValue > 0 && value > maxValue) value = maxValue;
    if (minValue > 0 && value < minValue) value = minValue;
    return std::max(value, 0);
}

}  // namespace

BoxResult LayoutBox(const Rect& area, const std::vector<BoxItem>& items, int childPadding,
                    bool vertical, int scrollOffset) {
    BoxResult result;
    result.rects.resize(items.size());
    const int along = vertical ? area.height() : area.width();
    const int across = vertical ? area.width() : area.height();

    auto alongFixed = [&](const BoxItem& it) { return vertical ? it.fixedHeight : it.fixedWidth; };
    auto alongMin = [&](const BoxItem& it) { return vertical ? it.minHeight : it.minWidth; };
    auto alongMax = [&](const BoxItem& it) { return vertical ? it.maxHeight : it.maxWidth; };
    auto padBefore = [&](const BoxItem& it) { return vertical ? it.padding.top : it.padding.left; };
    auto padAfter = [&](const BoxItem& it) { return vertical ? it.padding.bottom : it.padding.right; };

    int used = 0, autoCount = 0, visibleCount = 0;
    for (const auto& it : items) {
        if (!it.visible || it.floating) continue;
        ++visibleCount;
        used += padBefore(it) + padAfter(it);
        if (alongFixed(it) > 0) used += Clamp(alongFixed(it), alongMin(it), alongMax(it));
        else ++autoCount;
    }
    if (visibleCount > 1) used += childPadding * (visibleCount - 1);
    int free = std::max(along - used, 0);

    int pos = (vertical ? area.top : area.left) - scrollOffset;
    int extent = 0, autoSeen = 0, firstDone = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        if (!it.visible) continue;
        if (it.floating) {
            Rect r = it.floatPos;
            if (r.right <= r.left && it.fixedWidth > 0) r.right = r.left + it.fixedWidth;
            if (r.bottom <= r.top && it.fixedHeight > 0) r.bottom = r.top + it.fixedHeight;
            result.rects[i] = {area.left + r.left, area.top + r.top, area.left + r.right, area.top + r.bottom};
            continue;
        }
        if (firstDone++) { pos += childPadding; extent += childPadding; }
        int size;
        if (alongFixed(it) > 0) {
            size = Clamp(alongFixed(it), alongMin(it), alongMax(it));
        } else {
            ++autoSeen;
            int share = autoCount ? free / autoCount : 0;
            if (autoSeen == autoCount) share = free - share * (autoCount - 1);
            size = Clamp(share, alongMin(it), alongMax(it));
        }
        pos += padBefore(it);
        int crossBefore = vertical ? it.padding.left : it.padding.top;
        int crossAfter = vertical ? it.padding.right : it.padding.bottom;
        int crossFixed = vertical ? it.fixedWidth : it.fixedHeight;
        int crossSize = across - crossBefore - crossAfter;
        if (crossFixed > 0) crossSize = std::min(crossFixed, std::max(crossSize, 0));
        crossSize = std::max(crossSize, 0);
        Rect r;
        if (vertical) {
            r = {area.left + crossBefore, pos, area.left + crossBefore + crossSize, pos + size};
        } else {
            r = {pos, area.top + crossBefore, pos + size, area.top + crossBefore + crossSize};
        }
        result.rects[i] = r;
        pos += size + padAfter(it);
        extent += padBefore(it) + size + padAfter(it);
    }
    result.contentExtent = extent;
    return result;
}

NinePatch SliceNine(const Rect& s, const Rect& d, const Rect& c) {
    NinePatch p;
    // Corners never exceed half of the destination.
    int cl = std::min(c.left, d.width() / 2), cr = std::min(c.right, d.width() - cl);
    int ct = std::min(c.top, d.height() / 2), cb = std::min(c.bottom, d.height() - ct);
    int sx[4] = {s.left, s.left + c.left, s.right - c.right, s.right};
    int sy[4] = {s.top, s.top + c.top, s.bottom - c.bottom, s.bottom};
    int dx[4] = {d.left, d.left + cl, d.right - cr, d.right};
    int dy[4] = {d.top, d.top + ct, d.bottom - cb, d.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect src{sx[col], sy[row], sx[col + 1], sy[row + 1]};
            Rect dst{dx[col], dy[row], dx[col + 1], dy[row + 1]};
            if (src.empty() || dst.empty()) src = dst = Rect{};
            p.src[row * 3 + col] = src;
            p.dst[row * 3 + col] = dst;
        }
    }
    return p;
}

}  // namespace toolkit::core
