// What the result files get of a recognition result.
#include <gtest/gtest.h>

#include <ostream>

#include "output_format.h"
#include "result_documents.h"
#include "result_text.h"

TEST(ResultDocument, CloudLinesKeepBoxesAndConfidencesAndJoinIntoParagraphs) {
    OcrResult r;
    // Locations are height, left, top, width.
    r.lines = {{L"第一段第一行文字，", {20, 10, 10, 400}, LineProbability{0.9, 0, 0}},
               {L"第二行。", {20, 10, 34, 80}, LineProbability{0.8, 0, 0}},
               {L"Next paragraph", {20, 10, 80, 300}}};
    const std::wstring composed = L"第一段第一行文字，\r\n第二行。\r\nNext paragraph\r\n";

    kova::output::PictureDocument doc = ResultDocument(r, GeneralText, composed, false, L"a.png");
    EXPECT_EQ(doc.name, L"a.png");
    EXPECT_EQ(doc.text, composed);
    ASSERT_EQ(doc.lines.size(), 3u);
    EXPECT_EQ(doc.lines[1].text, L"第二行。");
    EXPECT_EQ(doc.lines[1].box.left, 10);
    EXPECT_EQ(doc.lines[1].box.top, 34);
    EXPECT_EQ(doc.lines[1].box.width, 80);
    EXPECT_EQ(doc.lines[1].box.height, 20);
    EXPECT_DOUBLE_EQ(doc.lines[1].confidence, 0.8);
    EXPECT_LT(doc.lines[2].confidence, 0);  // no probability for it

    doc = ResultDocument(r, GeneralTextCloud, composed, true, L"a.png");
    EXPECT_EQ(doc.text, L"第一段第一行文字，第二行。\r\nNext paragraph\r\n");
    // Card fields are not paragraphs.
    EXPECT_EQ(ResultDocument(r, DrivingLicense, composed, true, L"a.png").text, composed);
}

TEST(ResultDocument, TextWithoutBoxesBecomesLinesWithoutBoxes) {
    OcrResult r;
    r.lines = LinesOfText(L"one\r\ntwo\r\n\r\nthree\r\n", {});
    kova::output::PictureDocument doc = ResultDocument(r, GeneralText, L"x", true, L"b.png");
    ASSERT_EQ(doc.lines.size(), 4u);
    EXPECT_EQ(doc.lines[0].text, L"one");
    EXPECT_EQ(doc.lines[2].text, L"");
    EXPECT_EQ(doc.lines[3].text, L"three");
    EXPECT_FALSE(doc.lines[0].box.Known());
    EXPECT_EQ(doc.text, L"one\r\ntwo\r\n\r\nthree\r\n");
}

TEST(ResultDocument, LocalTextTakesTheBoxesOfItsLines) {
    OcrResult r;
    r.lines = LinesOfText(L"本地识别的第一行，\r\n接着第二行。\r\n", {{20, 10, 10, 400}, {20, 10, 34, 90}});
    kova::output::PictureDocument doc = ResultDocument(r, GeneralText, L"composed", true, L"c.png");
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[1].box.top, 34);
    EXPECT_EQ(doc.lines[1].box.width, 90);
    EXPECT_EQ(doc.text, L"本地识别的第一行，接着第二行。\r\n");
}

// A line break inside a recognised line (a lone LF in the local text, or in
// a word the service gave) neither moves the next lines' boxes nor takes the
// line's own; the text shown and written stays the text as read.
TEST(ResultDocument, LineBreakInsideALineKeepsEveryLinesBox) {
    const LineLocation first{20, 10, 10, 400}, second{20, 10, 34, 90};
    OcrResult local;
    local.lines = LinesOfText(L"x\ny\r\nz\r\n", {first, second});
    OcrResult cloud;
    cloud.lines = {{L"x\ny", first}, {L"z", second}};
    for (const OcrResult* r : {&local, &cloud}) {
        const std::wstring composed = ComposeResultText(*r, GeneralText, nullptr);
        kova::output::PictureDocument doc = ResultDocument(*r, GeneralText, composed, false, L"d.png");
        ASSERT_EQ(doc.lines.size(), 2u);
        EXPECT_EQ(doc.lines[0].text, L"x\ny");
        EXPECT_EQ(doc.lines[0].box.width, 400);
        EXPECT_EQ(doc.lines[1].text, L"z");
        EXPECT_EQ(doc.lines[1].box.width, 90);
        EXPECT_EQ(doc.text, r == &local ? L"x\ny\r\nz\r\n\r\n" : L"x\ny\r\nz\r\n");
    }
}

#include "output_folder.h"

TEST(ResultDocument, ResultFilesTakeTheFormatsExtensionWithTheFreeNameRule) {
    auto exists = [](const std::wstring& p) { return p == L"D:\\out\\a.png.pdf" || p == L"D:\\out\\a.png1.pdf"; };
    EXPECT_EQ(FirstFreeResultFile(L"D:\\out", L"a.png", L".pdf", exists), L"D:\\out\\a.png2.pdf");
    EXPECT_EQ(FirstFreeResultFile(L"D:\\out", L"a.png", L".json", exists), L"D:\\out\\a.png.json");
    EXPECT_EQ(FirstFreeTextFile(L"D:\\out", L"a.png", exists), L"D:\\out\\a.png.txt");
}

namespace {

using kova::output::DocumentLine;

// A line as the test reads it: its text, the left edge of its box (0 for
// none) and its confidence.
struct Placed {
    std::wstring text;
    int left;
    double confidence;
    bool operator==(const Placed& o) const { return text == o.text && left == o.left && confidence == o.confidence; }
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
    return out << kova::output::ToUtf8(p.text) << "@" << p.left << "/" << p.confidence;
}

std::vector<Placed> PlacedLines(const kova::output::PictureDocument& doc) {
    std::vector<Placed> placed;
    for (const DocumentLine& l : doc.lines) placed.push_back({l.text, l.box.Known() ? l.box.left : 0, l.confidence});
    return placed;
}

kova::output::PictureDocument Recognised(const std::wstring& text, const std::vector<std::wstring>& lines) {
    kova::output::PictureDocument doc;
    doc.name = L"p.png";
    doc.text = text;
    const double confidences[] = {0.5, 0.75, -1};
    for (size_t i = 0; i < lines.size() && i < 3; ++i)
        doc.lines.push_back({lines[i], {int(i) + 1, int(i) * 30, 200, 20}, confidences[i]});
    return doc;
}

}  // namespace

// An edited text is written again with its lines where the picture shows
// them: a searchable PDF lays them over their boxes, JSON names the boxes.
TEST(EditedDocument, LinesKeepTheirPlacesWhereTheTextStillHasThem) {
    // One line per recognised line, boxes at left 1, 2, 3.
    const auto byLine = Recognised(L"第一行\r\nsecond line\r\nthird\r\n", {L"第一行", L"second line", L"third"});
    // Paragraphs joined from the lines "Joined across" and "two lines.".
    const auto joined = Recognised(L"Joined across two lines.\r\nNext\r\n", {L"Joined across", L"two lines.", L"Next"});
    // A word broken over two lines, joined without its hyphen.
    auto hyphen = Recognised(L"an exam-\r\nple here\r\n", {L"an exam-", L"ple here"});
    hyphen.text = L"an example here\r\n";
    struct Case {
        const char* what;
        const kova::output::PictureDocument& recognised;
        std::wstring edited;
        std::vector<Placed> lines;
    } cases[] = {
        {"unchanged", byLine, byLine.text, {{L"第一行", 1, 0.5}, {L"second line", 2, 0.75}, {L"third", 3, -1}}},
        // A corrected line keeps its place but no longer the recognizer's confidence.
        {"one line corrected", byLine, L"第一行\r\nsecond lime\r\nthird\r\n",
         {{L"第一行", 1, 0.5}, {L"second lime", 2, -1}, {L"third", 3, -1}}},
        {"line added", byLine, L"第一行\r\nsecond line\r\nadded\r\nthird\r\n",
         {{L"第一行", 1, 0.5}, {L"second line", 2, 0.75}, {L"added", 0, -1}, {L"third", 3, -1}}},
        {"line removed, another corrected", byLine, L"第-行\r\nthird",
         {{L"第-行", 0, -1}, {L"third", 3, -1}}},
        {"everything replaced", byLine, L"全新的文字\r\n", {{L"全新的文字", 0, -1}}},
        {"paragraph untouched, next corrected", joined, L"Joined across two lines.\r\nNexus\r\n",
         {{L"Joined across", 1, 0.5}, {L"two lines.", 2, 0.75}, {L"Nexus", 0, -1}}},
        // An edit taken back gives the lines as recognised, even where the
        // text no longer shows them as they were read.
        {"hyphenated word, unchanged", hyphen, L"an example here\r\n", {{L"an exam-", 1, 0.5}, {L"ple here", 2, 0.75}}},
        {"word in a paragraph corrected", joined, L"Joined across two limes.\r\nNext\r\n",
         {{L"Joined across", 1, 0.5}, {L"two limes.", 0, -1}, {L"Next", 3, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kova::output::PictureDocument doc = EditedDocument(c.recognised, c.edited);
        EXPECT_EQ(doc.text, c.edited);
        EXPECT_EQ(doc.name, L"p.png");
        EXPECT_EQ(PlacedLines(doc), c.lines);
    }
}
