// Text shapes the result page looks at.
#pragma once
#include <string_view>

// Whether the text holds a box-drawn table: a line with at least two
// characters of the box-drawing block (U+2500 to U+257F), as the table
// layout frames its grids.
bool HasBoxDrawnTable(std::wstring_view text);
