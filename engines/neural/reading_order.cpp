/*
 * Orders text boxes by cutting the page along white bands, recursively. Order tries a cut between
 * columns first, then one between rows, and hands a set that neither cut divides to Rows, which
 * groups it into lines. Sets are indexes into one box list, and finished lines are appended as
 * they come, so the first half of a cut must be ordered before the second.
 */
#include "reading_order.h"

#include <algorithm>

namespace kova::neural {
namespace {

struct Orderer {
    const std::vector<Bounds>& boxes;
    float columnWidth;
    std::vector<std::vector<int>> lines;

    // The widest white band along x (vertical = true) or y that crosses every
    // box of `set`; its middle in `at`, its width returned (0: none).
    float WidestBand(const std::vector<int>& set, bool vertical, float& at) const {
        std::vector<std::pair<float, float>> spans;
        for (int i : set)
            spans.emplace_back(vertical ? boxes[i].left : boxes[i].top, vertical ? boxes[i].right : boxes[i].bottom);
        std::sort(spans.begin(), spans.end());
        // `reach` is the furthest end so far, not the previous one: after spans 0–50 and 10–20, a
        // span from 60 leaves a band of 10 with its middle at 55. `set` must not be empty.
        float best = 0, reach = spans.front().second;
        for (size_t k = 1; k < spans.size(); ++k) {
            if (spans[k].first - reach > best) {  // the first (top- or leftmost) of equal bands wins
                best = spans[k].first - reach;
                at = (spans[k].first + reach) / 2;
            }
            reach = std::max(reach, spans[k].second);
        }
        return best;
    }

    static float MedianHeight(const std::vector<Bounds>& boxes, const std::vector<int>& set) {
        std::vector<float> h;
        for (int i : set) h.push_back(boxes[i].Height());
        std::nth_element(h.begin(), h.begin() + h.size() / 2, h.end());
        // The upper middle for an even count: 10, 12, 14, 16 gives 14.
        return h[h.size() / 2];
    }

    void Split(const std::vector<int>& set, bool vertical, float at, std::vector<int>& first,
               std::vector<int>& second) const {
        for (int i : set) {
            // No box crosses the band, so its middle settles the side. Both sides get at least one
            // box, which makes the sets shrink and the recursion end.
            float middle = vertical ? (boxes[i].left + boxes[i].right) / 2 : (boxes[i].top + boxes[i].bottom) / 2;
            (middle < at ? first : second).push_back(i);
        }
    }

    bool IsTextColumn(const std::vector<int>& set, float lineHeight) const {
        float left = boxes[set[0]].left, right = boxes[set[0]].right;
        for (int i : set) left = std::min(left, boxes[i].left), right = std::max(right, boxes[i].right);
        return right - left >= columnWidth * lineHeight;
    }

    void Order(const std::vector<int>& set) {
        if (set.empty()) return;
        float lineHeight = MedianHeight(boxes, set);
        float at = 0;
        // A gap narrower than the median line height does not count as a column break.
        if (set.size() > 1 && WidestBand(set, true, at) >= lineHeight) {
            std::vector<int> left, right;
            Split(set, true, at, left, right);
            // When either side is too narrow for a text column, the cut between rows is tried
            // instead.
            if (IsTextColumn(left, lineHeight) && IsTextColumn(right, lineHeight)) {
                Order(left);
                Order(right);
                return;
            }
        }
        if (set.size() > 1 && WidestBand(set, false, at) > 0) {
            std::vector<int> upper, lower;
            Split(set, false, at, upper, lower);
            Order(upper);
            Order(lower);
            return;
        }
        Rows(set);
    }

    // No band crosses the set: its boxes by their middles top to bottom; a box
    // joins the line above when they overlap by half the lower height.
    void Rows(std::vector<int> set) {
        std::sort(set.begin(), set.end(), [&](int a, int b) {
            return boxes[a].top + boxes[a].bottom < boxes[b].top + boxes[b].bottom;
        });
        std::vector<std::vector<int>> rows;
        std::vector<Bounds> rowBounds;
        for (int i : set) {
            const Bounds& b = boxes[i];
            if (!rows.empty()) {
                Bounds& r = rowBounds.back();
                float overlap = std::min(r.bottom, b.bottom) - std::max(r.top, b.top);
                // Only the last row is compared. A row from 10 to 30 takes a box from 18 to 40
                // (overlap 12, needed 10) and grows to 10–40, but refuses one from 22 to 40
                // (overlap 8, needed 9).
                if (overlap >= 0.5f * std::min(r.Height(), b.Height())) {
                    rows.back().push_back(i);
                    r.top = std::min(r.top, b.top), r.bottom = std::max(r.bottom, b.bottom);
                    continue;
                }
            }
            rows.push_back({i});
            rowBounds.push_back(b);
        }
        for (auto& row : rows) {
            std::sort(row.begin(), row.end(), [&](int a, int b) { return boxes[a].left < boxes[b].left; });
            lines.push_back(row);
        }
    }
};

}  // namespace

std::vector<std::vector<int>> ReadingOrder(const std::vector<Bounds>& boxes, float columnWidthInLines) {
    Orderer orderer{boxes, columnWidthInLines, {}};
    std::vector<int> all;
    // Every index ends up in exactly one line; no boxes give no lines.
    for (size_t i = 0; i < boxes.size(); ++i) all.push_back(int(i));
    orderer.Order(all);
    return orderer.lines;
}

}  // namespace kova::neural
