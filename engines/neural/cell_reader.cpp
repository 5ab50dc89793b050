#include "cell_reader.h"

#include <algorithm>

#include "cell_lines.h"

namespace kova::neural {
namespace {

// Fewer Latin letters than this in a cell are read here (a unit, a code, a
// short name); more go to the engines with Latin models.
constexpr int kLatinLetters = 20;

}  // namespace

bool ReadCell(NeuralReader& reader, const GreyImage& cell, std::vector<ReadLine>& lines, CellVerdict& verdict,
              std::string& reason) {
    lines.clear();
    verdict = CellVerdict::kRead;
    for (const LineBand& band : CellLineBands(cell)) {
        // The recognizer was trained on lines with a margin of ground around the ink.
        const int margin = std::max(2, (band.bottom - band.top) / 5);
        const int left = std::max(0, band.left - margin), right = std::min(cell.width, band.right + margin);
        const int top = std::max(0, band.top - margin), bottom = std::min(cell.height, band.bottom + margin);
        std::vector<PlacedCharacter> placed;
        if (!reader.ReadLineImage(Cut(cell, left, top, right, bottom), placed, reason)) return false;
        float sum = 0;
        for (const PlacedCharacter& c : placed) sum += c.confidence;
        if (placed.empty() || sum / float(placed.size()) < reader.settings.minLineConfidence) {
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
