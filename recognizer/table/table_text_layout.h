// The table text layout of the recognizer: after recognition, the text that
// the engines produced cell by cell becomes one framed character grid per
// table region, and the trace file ("TRC") is rewritten to follow the new text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kova::table {

enum TableLayoutResult : int {
    kTableLayoutDone = 0,
    kTableLayoutNoMemory = 4,  // a buffer failed, or the text has too many lines
};

inline constexpr size_t kMaxTextLines = 10000;
inline constexpr size_t kMaxTableRecords = 29999;
// Grids that would take the new text past this size are not drawn: that
// table's lines are kept as plain lines instead.
inline constexpr size_t kOutputTextLimit = 1048576;

// The layout on memory: `trace` is the whole trace file (header included).
// On kTableLayoutDone, newText and newTrace hold the results.
int LayOutTables(std::string_view text, std::string_view trace, std::string& newText,
                 std::string& newTrace);

// The layout on the picture's trace file. Returns 0 or 4. On 0 the text holds
// the new text and the trace file has been replaced through the "TTR" file;
// on 4, and when the trace file cannot be read or the new one written, text
// and trace file stay as they were.
int TableTextLayout(const std::string& picturePath, std::string& text);

// The same in the form the recognition driver calls: the new text, or the
// old one when nothing was laid out.
std::string TableTextLayoutText(const std::string& picturePath, const std::string& text);

}  // namespace kova::table
