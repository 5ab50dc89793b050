// A table cell read with the line recognizer alone: its lines found from the
// ink (cell_lines.h), each read whole.
#pragma once

#include <string>
#include <vector>

#include "neural_reader.h"

namespace kova::neural {

enum class CellVerdict {
    kRead,      // `lines` hold the cell's text (none for a blank cell)
    kDoubtful,  // a line of text read with little confidence, or ink read as nothing: better read by the
                // other engines (specks alone do not make a cell doubtful)
    kLatin,     // mostly Latin text, which the other engines read better
};

// Reads the cell image line by line; character boxes in cell pixels. False
// (with the reason) when the recognizer fails.
bool ReadCell(NeuralReader& reader, const GreyImage& cell, std::vector<ReadLine>& lines, CellVerdict& verdict,
              std::string& reason);

}  // namespace kova::neural
