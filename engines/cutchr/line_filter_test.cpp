// Which recognised lines reach the text.
#include <gtest/gtest.h>

#include <string>

#include "cutchr/line_filter.h"

using kova::engines::Glyph;
using kova::engines::IsSpeckleLine;

namespace {

// Gives one glyph per UTF-16 unit, filling only the first candidate; an empty string gives an
// empty line.
std::vector<Glyph> Line(const std::u16string& codes, uint8_t confidence) {
    std::vector<Glyph> glyphs(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        glyphs[i].codes[0] = codes[i];
        glyphs[i].confidence[0] = confidence;
    }
    return glyphs;
}

}  // namespace

// A single letter, digit or ideograph keeps a line however low its confidence here (5 for "2026");
// only lines of nothing but marks are judged by confidence, and an empty line is no speckle.
TEST(LineFilter, LowConfidenceTextComesOutSpeckleDoesNot) {
    struct Case { const char* name; std::u16string codes; uint8_t confidence; bool speckle; };
    const Case cases[] = {
        {"letters read poorly", u"Tota1 amount", 30, false},
        {"Chinese read poorly", u"发票号码", 12, false},
        {"digits read poorly", u"2026", 5, false},
        {"accented letters read poorly", u"été", 20, false},
        {"one letter among marks", u".,'a", 10, false},
        {"marks read well", u"---", 90, false},
        {"marks read poorly", u".,'|~", 20, true},
        {"nothing read", u"", 0, false},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ lets the loop go on after a failure, so the trace tells which case failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSpeckleLine(Line(c.codes, c.confidence)), c.speckle);
    }
}

TEST(LineFilter, MeanConfidenceDecidesForMarks) {
    std::vector<Glyph> line = Line(u"..", 49);
    EXPECT_TRUE(IsSpeckleLine(line));
    // The first mark stays at 49, which alone was speckle, so the line passes only by averaging:
    // (49 + 52) / 2.
    line[1].confidence[0] = 52;  // mean 50.5
    EXPECT_FALSE(IsSpeckleLine(line));
}
