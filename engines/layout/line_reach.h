// Lines of text the page analysis cut short: it leaves out now and then a
// character it takes for something else (a boxy 用 in a heading, the first
// characters of an indented paragraph), and a character outside every
// region is never read.
#pragma once

#include <vector>

#include "xy_cut.h"

namespace kova::layout {

// Widens each horizontal line region (`horizontal[i]`) to the ink beside it
// on the line's own rows: left and right, over gaps no wider than the line
// is high, within `area`, never onto another region nor across a rule that
// crosses the whole line. `frames` are the boxes of frames drawn around text
// (buttons, input fields): a line inside one stays inside it, clear of its
// outline; a line outside never reaches into one.
void ReachLineEnds(const BitPage& page, Block area, std::vector<Block>& regions, const std::vector<bool>& horizontal,
                   const std::vector<Block>& frames = {});

// The boxes of the frames drawn around text inside `area` (see ink_pieces.h).
std::vector<Block> FindFrames(const BitPage& page, Block area);

}  // namespace kova::layout
