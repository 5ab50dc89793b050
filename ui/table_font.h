// Result texts with box-drawn tables, shown so that their grids line up.
#pragma once
#include <string>

#include "toolkit/toolkit.h"

// Sets the text of a text box. A text with a box-drawn table is shown in a
// monospaced Chinese font, where a box character and an ideograph are each
// as wide as two Latin letters, as the table layout counts them; any other
// text in the box's own font.
void ShowTextWithTables(toolkit::CPaintManagerUI& pm, toolkit::CControlUI* box, const std::wstring& text);
