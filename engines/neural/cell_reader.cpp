#include "cell_reader.h"

#include <algorithm>

#include "cell_lines.h"

namespace kova::neural {
namespace {

// Fewer Latin letters than this in a cell are read here (a unit, a code, a
// short name); more go to the engines with Latin models.
constexpr int kLatinLetters = 20;

// The usual thickness of the cell's lines of ink: the median of their shorter sides.
float UsualThickness(const std::vector<LineBand>& bands) {
    std::vector<int> sides;
    for (const LineBand& b : bands) sides.push_back(std::min(b.right - b.left, b.bottom - b.top));
    if (sides.empty()) return 0;
    std::nth_element(sides.begin(), sides.begin() + std::ptrdiff_t(sides.size() / 2), sides.end());
    return float(sides[sides.size() / 2]);
}

bool ReadAsNothing(const std::vector<PlacedCharacter>& placed) {
    return std::all_of(placed.begin(), placed.end(), [](const PlacedCharacter& c) { return c.code == U' '; });
}

}  // namespace

bool ReadCell(NeuralReader& reader, const GreyImage& cell, std::vector<ReadLine>& lines, CellVerdict& verdict,
              std::string& reason) {
    lines.clear();
    verdict = CellVerdict::kRead;
    const std::vector<LineBand> bands = CellLineBands(cell);
    const float usualThickness = UsualThickness(bands);
    for (const LineBand& band : bands) {
        // The recognizer was trained on lines with a margin of ground around the ink.
        const int margin = std::max(2, (band.bottom - band.top) / 5);
        const int left = std::max(0, band.left - margin), right = std::min(cell.width, band.right + margin);
        const int top = std::max(0, band.top - margin), bottom = std::min(cell.height, band.bottom + margin);
        std::vector<PlacedCharacter> placed;
        if (!reader.ReadLineImage(Cut(cell, left, top, right, bottom), placed, reason)) return false;
        const float minConfidence = reader.settings.minLineConfidence;
        const bool nothing = ReadAsNothing(placed);
        const float width = float(band.right - band.left), height = float(band.bottom - band.top);
        if (!nothing && !KeepReadLine(placed, width, height, usualThickness, minConfidence)) continue;  // a speck
        // Ink read as nothing, or text read with doubt: the other engines read the whole cell.
        if (nothing || MeanConfidence(placed) < minConfidence) {
            verdict = CellVerdict::kDoubtful;
            lines.clear();
            return true;
        }
        ReadLine line{Bounds{float(left), float(band.top), float(right), float(band.bottom)}, {}};
        for (const PlacedCharacter& c : placed) {
            Bounds box = line.box;
            box.left = std::min(float(left) + c.left, line.box.right);
            box.right = std::min(float(left) + c.right, line.box.right);
            line.characters.push_back(ReadCharacter{c.code, box, c.confidence});
        }
        // The spacing convention of the page reader: no spaces inside Chinese text.
        lines.push_back(JoinRow({line}));
    }
    if (MostlyLatin(lines, kLatinLetters)) {
        verdict = CellVerdict::kLatin;
        lines.clear();
    }
    return true;
}

}  // namespace kova::neural
