// The text, Markdown and JSON files as another program reads them back.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>

#include "document_writers.h"

using namespace kova::output;

namespace {

// A parse failure is recorded together with the parser's message and the whole text, but the test
// goes on with whatever value was filled in.
Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors << "\n" << text;
    return value;
}

PictureDocument Doc(const std::wstring& name, const std::wstring& text, std::vector<DocumentLine> lines = {}) {
    PictureDocument d;
    d.name = name, d.text = text, d.lines = std::move(lines);
    return d;
}

}  // namespace

// Each format must survive the way from name to enum to stored setting and back.
TEST(OutputFormats, NamesSettingsAndExtensions) {
    struct {
        const wchar_t* name;
        OutputFormat format;
        const wchar_t* extension;
    } const table[] = {{L"text", OutputFormat::Utf16Text, L".txt"},
                       {L"utf8", OutputFormat::Utf8Text, L".txt"},
                       {L"markdown", OutputFormat::Markdown, L".md"},
                       {L"json", OutputFormat::Json, L".json"},
                       {L"pdf", OutputFormat::Pdf, L".pdf"}};
    for (const auto& row : table) {
        OutputFormat f = OutputFormat::Pdf;
        ASSERT_TRUE(ParseOutputFormat(row.name, f)) << row.name;
        EXPECT_EQ(f, row.format);
        EXPECT_STREQ(FileExtension(f), row.extension);
        EXPECT_EQ(OutputFormatFromSetting(OutputFormatSetting(f)), f);
    }
    OutputFormat f = OutputFormat::Json;
    // Names match exactly, with no folding of case and no trimming. f starts as Json and must
    // still be Json afterwards: a refused name leaves the caller's value alone.
    for (const wchar_t* bad : {L"", L"TEXT", L"utf-8", L"md", L"pdf "}) EXPECT_FALSE(ParseOutputFormat(bad, f)) << bad;
    EXPECT_EQ(f, OutputFormat::Json);
    // A stored number that belongs to no format falls back to UTF-16 text instead of failing.
    for (int stored : {-1, 5, 99}) EXPECT_EQ(OutputFormatFromSetting(stored), OutputFormat::Utf16Text);
}

TEST(OutputFormats, TextFilesEncodeEveryCharacter) {
    // A supplementary-plane character as the platform's wide string holds it.
    std::wstring text = L"中a\r\n";
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its lower ten DE00.
    if (sizeof(wchar_t) == 2) text += L"\xD83D\xDE00";
    else text += wchar_t(0x1F600);
    const std::string utf8 = WriteDocuments({Doc(L"a.png", text)}, OutputFormat::Utf8Text);
    // The UTF-8 file starts without a byte order mark. The literal is split after AD because the
    // following letter a would otherwise be read as another hex digit.
    EXPECT_EQ(utf8, "\xE4\xB8\xAD" "a\r\n\xF0\x9F\x98\x80");
    const std::string utf16 = WriteDocuments({Doc(L"a.png", text)}, OutputFormat::Utf16Text);
    // The byte order mark FF FE is followed by six little-endian units, 2 + 6 * 2 = 14 bytes; the
    // length is given because of the zero bytes. A single document gets no extra line break,
    // unlike the merged ones below.
    EXPECT_EQ(utf16, std::string("\xFF\xFE\x2D\x4E\x61\x00\x0D\x00\x0A\x00\x3D\xD8\x00\xDE", 14));
    // Merged: every text followed by a line break, in order.
    EXPECT_EQ(WriteDocuments({Doc(L"a", L"one\r\n"), Doc(L"b", L"two\r\n")}, OutputFormat::Utf8Text),
              "one\r\n\r\ntwo\r\n\r\n");
    // An unpaired surrogate is replaced, never written as a broken sequence.
    if (sizeof(wchar_t) == 2) {
        // EF BF BD is U+FFFD, the replacement character.
        EXPECT_EQ(ToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    }
}

// A table row is whatever lies between two horizontal rules, not one line of text. The two lines
// holding 12|3 and 元 therefore become one row, their cell texts joined without a space, and the
// ASCII bar inside the cell is escaped so that it does not split it. The row spanning both columns
// is filled up with an empty cell to keep two columns. Output lines end in LF although the input
// uses CR LF.
TEST(OutputFormats, MarkdownTurnsBoxDrawnGridsIntoTables) {
    const std::wstring text =
        L"发票清单\r\n"
        L"┌────┬──────┐\r\n"
        L"│名称│金额    │\r\n"
        L"├────┼──────┤\r\n"
        L"│笔  │12|3    │\r\n"
        L"│    │元      │\r\n"
        L"├────┴──────┤\r\n"
        L"│合计 跨两列│\r\n"
        L"└───────────┘\r\n"
        L"# not a heading *bold*\r\n";
    const std::string md = TextAsMarkdown(text);
    EXPECT_EQ(md,
              "发票清单\n"
              "\n"
              "| 名称 | 金额 |\n"
              "| --- | --- |\n"
              "| 笔 | 12\\|3元 |\n"
              "| 合计 跨两列 |  |\n"
              "\n"
              "\\# not a heading \\*bold\\*\n");
    // Lines only: each a paragraph of its own, blank lines dropped.
    EXPECT_EQ(TextAsMarkdown(L"one\r\n\r\n two \r\nthree"), "one\n\ntwo\n\nthree\n");
    // A merged batch: a heading per picture.
    EXPECT_EQ(WriteDocuments({Doc(L"a.png", L"x\r\n"), Doc(L"b.png", L"y\r\n")}, OutputFormat::Markdown),
              "## a.png\n\nx\n\n## b.png\n\ny\n");
}

// Box-drawing characters alone do not make a table: a tree or a lone corner stays text, each line
// its own paragraph. In the third case the table ends at its bottom rule, so the tree directly
// below is not taken for more rows. A marker is escaped only where Markdown would act on it: "1.
// first" gets a backslash, "1.5 kg" does not.
TEST(OutputFormats, MarkdownKeepsEveryLineAsTheTextItIs) {
    struct {
        const char* what;
        std::wstring text;
        std::string markdown;
    } const cases[] = {
        {"a folder tree",
         L"project\r\n├── src\r\n│   ├── main.cpp\r\n│   └── util.cpp\r\n│\r\n└── README.md\r\n",
         "project\n\n├── src\n\n│   ├── main.cpp\n\n│   └── util.cpp\n\n│\n\n└── README.md\n"},
        {"box-drawn lines that frame no cell", L"└──\r\n│\r\n╚═╝\r\n", "└──\n\n│\n\n╚═╝\n"},
        {"a tree right below a table",
         L"┌──┬──┐\r\n│a │b │\r\n└──┴──┘\r\n├── src\r\n└── main.cpp\r\n",
         "| a | b |\n| --- | --- |\n\n├── src\n\n└── main.cpp\n"},
        {"block markers starting a line",
         L"- dash\r\n+ plus\r\n1. first\r\n12) twelfth\r\n1.5 kg\r\n# hash\r\n> quote\r\n---\r\n~~~\r\n|a|b|\r\n=\r\n",
         "\\- dash\n\n\\+ plus\n\n1\\. first\n\n12\\) twelfth\n\n1.5 kg\n\n\\# hash\n\n\\> quote\n\n\\---\n\n\\~~~\n\n"
         "\\|a\\|b\\|\n\n\\=\n"},
        {"block markers starting a table cell",
         L"┌───┬───┬────┐\r\n"
         L"│- a│+ b│1. c│\r\n"
         L"├───┼───┼────┤\r\n"
         L"│# d│> e│--- │\r\n"
         L"└───┴───┴────┘\r\n",
         "| \\- a | \\+ b | 1\\. c |\n| --- | --- | --- |\n| \\# d | \\> e | \\--- |\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextAsMarkdown(c.text), c.markdown) << c.what;
}

// A scanned document's pages: JSON gives each its number, the page's size
// and every boxed line's place on the page in points; a text file puts a
// form feed between the pages; pictures on their own keep their old shape.
TEST(OutputFormats, DocumentPagesCarryTheirNumbersAndPageCoordinates) {
    // An A4 page (595.2 x 842.4 pt) scanned at 300 dpi: 2480 x 3510 pixels.
    std::vector<PictureDocument> docs = {Doc(L"scan.pdf 1", L"one\r\n", {{L"one", {300, 600, 1200, 75}, 0.9}}),
                                         Doc(L"scan.pdf 2", L"two\r\n", {{L"two", {}, -1}}),
                                         Doc(L"photo.png", L"three\r\n", {{L"three", {1, 2, 3, 4}, -1}})};
    // The third document keeps page number 0 and so counts as a picture on its own.
    for (int i = 0; i < 2; ++i) docs[i].page = {i + 1, 595.2, 842.4, 2480, 3510};

    Json::Value root = ParseJson(WriteDocuments(docs, OutputFormat::Json));
    const Json::Value& first = root["pictures"][0];
    EXPECT_EQ(first["page"].asInt(), 1);
    EXPECT_DOUBLE_EQ(first["pageSize"]["width"].asDouble(), 595.2);
    EXPECT_DOUBLE_EQ(first["pageSize"]["height"].asDouble(), 842.4);
    const Json::Value& box = first["lines"][0]["pageBox"];
    // The scale is 595.2 / 2480 = 0.24 points per pixel, and 842.4 / 3510 gives the same. Left 300
    // becomes 72, top 600 becomes 144, width 1200 becomes 288 and height 75 becomes 18.
    EXPECT_DOUBLE_EQ(box["left"].asDouble(), 72);
    EXPECT_DOUBLE_EQ(box["top"].asDouble(), 144);
    EXPECT_DOUBLE_EQ(box["width"].asDouble(), 288);
    EXPECT_DOUBLE_EQ(box["height"].asDouble(), 18);
    // The box in pixels stays beside the one in points.
    EXPECT_EQ(first["lines"][0]["box"]["left"].asInt(), 300);
    EXPECT_EQ(root["pictures"][1]["page"].asInt(), 2);
    // A line without a box gets no page box even on a known page. isMember tells an absent key
    // from one holding null.
    EXPECT_FALSE(root["pictures"][1]["lines"][0].isMember("pageBox"));
    const Json::Value& picture = root["pictures"][2];
    EXPECT_FALSE(picture.isMember("page"));
    EXPECT_FALSE(picture.isMember("pageSize"));
    EXPECT_FALSE(picture["lines"][0].isMember("pageBox"));

    // The form feed stands before the second page only; the photo after it is no document's page,
    // so just the usual line break separates them.
    EXPECT_EQ(WriteDocuments(docs, OutputFormat::Utf8Text), "one\r\n\r\n\ftwo\r\n\r\nthree\r\n\r\n");
}

TEST(OutputFormats, JsonHasLinesWithBoxesAndConfidences) {
    // The quotes, the backslash and the tab need escaping in JSON, and reading them back unchanged
    // shows that the escapes are right.
    std::vector<DocumentLine> lines = {{L"第一行 \"quoted\"\\", {10, 20, 300, 24}, 0.97},
                                       {L"tab\there", {}, -1}};
    const std::string json =
        WriteDocuments({Doc(L"图片.png", L"第一行\r\n", lines), Doc(L"b.png", L"")}, OutputFormat::Json);
    Json::Value root = ParseJson(json);
    EXPECT_EQ(root["version"].asInt(), 1);
    ASSERT_EQ(root["pictures"].size(), 2u);
    const Json::Value& first = root["pictures"][0];
    EXPECT_EQ(first["name"].asString(), "图片.png");
    EXPECT_EQ(first["text"].asString(), "第一行\r\n");
    // This must be an ASSERT, since the checks below index both lines.
    ASSERT_EQ(first["lines"].size(), 2u);
    const Json::Value& line = first["lines"][0];
    EXPECT_EQ(line["text"].asString(), "第一行 \"quoted\"\\");
    EXPECT_EQ(line["box"]["left"].asInt(), 10);
    EXPECT_EQ(line["box"]["top"].asInt(), 20);
    EXPECT_EQ(line["box"]["width"].asInt(), 300);
    EXPECT_EQ(line["box"]["height"].asInt(), 24);
    EXPECT_DOUBLE_EQ(line["confidence"].asDouble(), 0.97);
    EXPECT_EQ(first["lines"][1]["text"].asString(), "tab\there");
    // An unknown box or confidence must not appear as zeros or -1, which a reader could take for
    // real values. isNull holds for a JSON null and for an absent key alike.
    EXPECT_TRUE(first["lines"][1]["box"].isNull());
    EXPECT_TRUE(first["lines"][1]["confidence"].isNull());
    EXPECT_EQ(root["pictures"][1]["lines"].size(), 0u);
}
