// Lines of text the page analysis leaves out altogether: a short label that
// stands apart from the rest of the page, such as a dialog's buttons ("確定",
// "取消"), is taken for noise, and text outside every region is never read.
#pragma once

#include <cstddef>
#include <vector>

#include "xy_cut.h"

namespace kova::layout {

// A line to add as a horizontal region, in reading order before
// regions[before] (regions.size(): after the last).
struct LeftOverLine {
    Block box;
    std::size_t before;
};

// The rows of character-sized ink inside `area` that no region nor picture
// covers (frames and rules are no text), in the order they are to be read:
// lines stacked in one column as a block, placed before the first region
// below it in its column, else after the regions above it (a side bar before
// the lines beside it). The page's lines (`horizontal[i]`) give the size of
// its characters; a page without any gets nothing.
std::vector<LeftOverLine> FindLeftOverLines(const BitPage& page, Block area, const std::vector<Block>& regions,
                                            const std::vector<bool>& horizontal, const std::vector<Block>& pictures);

}  // namespace kova::layout
