// What the result files get of a recognition result.
#include <gtest/gtest.h>

#include "result_documents.h"

TEST(ResultDocument, CloudLinesKeepBoxesAndConfidencesAndJoinIntoParagraphs) {
    OcrResult r;
    r.lines = {L"第一段第一行文字，", L"第二行。", L"Next paragraph"};
    r.locations = {{20, 10, 10, 400}, {20, 10, 34, 80}, {20, 10, 80, 300}};  // height, left, top, width
    r.probabilities = {{0.9, 0, 0}, {0.8, 0, 0}};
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
    r.lines = {L"one\r\ntwo\r\n\r\nthree\r\n"};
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
    r.lines = {L"本地识别的第一行，\r\n接着第二行。\r\n"};
    r.locations = {{20, 10, 10, 400}, {20, 10, 34, 90}};
    kova::output::PictureDocument doc = ResultDocument(r, GeneralText, L"composed", true, L"c.png");
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[1].box.top, 34);
    EXPECT_EQ(doc.lines[1].box.width, 90);
    EXPECT_EQ(doc.text, L"本地识别的第一行，接着第二行。\r\n");
}

#include "output_folder.h"

TEST(ResultDocument, ResultFilesTakeTheFormatsExtensionWithTheFreeNameRule) {
    auto exists = [](const std::wstring& p) { return p == L"D:\\out\\a.png.pdf" || p == L"D:\\out\\a.png1.pdf"; };
    EXPECT_EQ(FirstFreeResultFile(L"D:\\out", L"a.png", L".pdf", exists), L"D:\\out\\a.png2.pdf");
    EXPECT_EQ(FirstFreeResultFile(L"D:\\out", L"a.png", L".json", exists), L"D:\\out\\a.png.json");
    EXPECT_EQ(FirstFreeTextFile(L"D:\\out", L"a.png", exists), L"D:\\out\\a.png.txt");
}
