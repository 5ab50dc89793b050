// The searchable PDF: structure, the picture, and the text a PDF reader
// extracts, at the boxes the lines came from.
#include <gtest/gtest.h>

#include "pdf_writer.h"

using namespace kova::output;

// The byte strings are built with explicit lengths because they contain zero bytes, at which a
// plain literal would end.
TEST(PdfJpegInfo, ReadsFrameHeaderAndRefusesOtherBytes) {
    // SOI, JFIF APP0 at 300 dpi, SOF0 of 640 x 480, 3 components, SOS.
    std::string jpeg = std::string("\xFF\xD8", 2) + std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x01\x2C\x01\x2C\x00\x00", 18) +
                       std::string("\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19) +
                       std::string("\xFF\xDA\x00\x02", 4);
    JpegInfo info;
    ASSERT_TRUE(ReadJpegInfo(jpeg, info));
    // A frame header stores the height before the width, both big-endian: 01 E0 is 480 and 02 80
    // is 640. Swapped fields would fail here because the two differ.
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.components, 3);
    // The density 01 2C is 300, and the unit byte 01 before it means dots per inch.
    EXPECT_DOUBLE_EQ(info.dpi, 300);
    // The cut at 2 + 18 + 10 keeps the frame header up to its component count, so the size could
    // be read, but the segment declares 0x11 = 17 bytes and only 8 follow the marker. Such a
    // header has to be refused, not half used.
    const std::string bad[] = {
        "",
        "\x89PNG\r\n",
        jpeg.substr(0, 2 + 18 + 10),              // cut inside the frame header
        jpeg.substr(0, 2 + 18) + "\xFF\xDA\x00\x02",  // scan before any frame
        std::string("\xFF\xD8\xFF\xC0\x00\x01", 6),   // length below its own size
        std::string("\xFF\xD8\xFF\xC0\x00\x08\x08\x00\x00\x02\x80\x03", 12),  // zero height
    };
    for (const std::string& b : bad) EXPECT_FALSE(ReadJpegInfo(b, info)) << b.size();
}

#ifdef KOVA_PDF_TOOLS
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <sstream>

#include <unistd.h>

namespace {

// A grey JPEG of the given size at 72 dpi, white with a dark band.
std::string MakeJpeg(int width, int height) {
    // The error manager has to be attached before jpeg_create_compress, which may already report
    // through it. The header written here names no density unit, so the PDF writer falls back to
    // 72 dpi and a pixel becomes a point.
    jpeg_compress_struct c;
    jpeg_error_mgr error;
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the memory itself and stores the final
    // pointer and length when compression finishes.
    jpeg_mem_dest(&c, &buffer, &size);
    // The colour space must be set before jpeg_set_defaults, which derives its settings from it.
    c.image_width = width, c.image_height = height, c.input_components = 1, c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(width);
    while (c.next_scanline < c.image_height) {
        // Rows 0 to 24 of each 50 are white and rows 25 to 49 dark; jpeg_write_scanlines advances
        // next_scanline, which ends the loop.
        std::fill(row.begin(), row.end(), c.next_scanline % 50 < 25 ? 255 : 40);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The bytes are copied before the buffer, which belongs to the caller by now, is freed.
    std::string jpeg(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return jpeg;
}

// status receives what pclose returns, a wait status and not a plain exit code, so callers compare
// it with 0 only; it is -1 when the pipe could not be opened. Standard error is not captured
// unless the command redirects it.
std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    status = pclose(pipe);
    return out;
}

// Each test gets its own fixture object and so its own temporary file, which the command line
// tools open by path.
class PdfFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkstemp overwrites the X characters in place, so this must be a writable array. It also
        // creates the file, and the descriptor is closed because Write opens the path again.
        char name[] = "/tmp/kova-pdf-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    void Write(const std::string& bytes) {
        // The temporary stream is destroyed at the end of the statement, so the bytes are flushed
        // and the file closed before a tool reads it. Opening truncates, so a test can write
        // several files in turn.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    std::string path_;
};

struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The words pdftotext finds on each page, with their boxes in points.
std::vector<std::vector<Word>> WordsOf(const std::string& path) {
    // The output is read line by line: a page tag opens a new list, and a word is added to the
    // latest one. A word must have its opening and closing tags on one line, and its text is kept
    // as escaped in the HTML.
    int status = 0;
    std::string html = RunCommand("pdftotext -bbox '" + path + "' - 2>&1", status);
    EXPECT_EQ(status, 0) << html;
    std::vector<std::vector<Word>> pages;
    std::istringstream lines(html);
    std::string line;
    auto attribute = [](const std::string& l, const char* name) {
        size_t at = l.find(std::string(name) + "=\"");
        // The offset skips the name, the equals sign and the quote; stod then stops at the closing
        // quote. A missing attribute gives -1.
        return at == std::string::npos ? -1.0 : std::stod(l.substr(at + std::strlen(name) + 2));
    };
    while (std::getline(lines, line)) {
        if (line.find("<page ") != std::string::npos) pages.emplace_back();
        size_t open = line.find("<word "), close = line.find("</word>");
        if (open == std::string::npos || close == std::string::npos || pages.empty()) continue;
        size_t text = line.find('>', open) + 1;
        pages.back().push_back({attribute(line, "xMin"), attribute(line, "yMin"), attribute(line, "xMax"),
                                attribute(line, "yMax"), line.substr(text, close - text)});
    }
    return pages;
}

}  // namespace

TEST_F(PdfFileTest, TextIsExtractableAtItsBoxesOverThePicture) {
    PictureDocument first;
    first.name = L"page1.jpg";
    first.picture.jpeg = MakeJpeg(600, 400);
    first.lines = {{L"你好世界", {40, 30, 200, 40}, 0.9},
                   {L"Hello searchable", {40, 200, 360, 30}, 0.8},
                   {L"𠀀字", {300, 300, 100, 40}, -1}};
    // With 16-bit wide characters U+20000 is the surrogate pair D840 DC00; the writer has to treat
    // the two units as one character.
    if (sizeof(wchar_t) == 2) first.lines[2].text = L"\xD840\xDC00字";
    PictureDocument second;  // no picture, one line without a box
    second.name = L"page2.png";
    second.lines = {{L"第二页", {}, -1}};
    Write(DocumentsAsPdf({first, second}));

    int status = 0;
    std::string check = RunCommand("qpdf --check '" + path_ + "' 2>&1", status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    std::string images = RunCommand("pdfimages -list '" + path_ + "' 2>&1", status);
    // The listed size and encoding show that the picture is stored as a JPEG with its pixel size
    // unchanged.
    EXPECT_NE(images.find("600   400  gray"), std::string::npos) << images;
    EXPECT_NE(images.find("jpeg"), std::string::npos) << images;

    std::string text = RunCommand("pdftotext -enc UTF-8 '" + path_ + "' - 2>/dev/null", status);
    EXPECT_NE(text.find("你好世界"), std::string::npos) << text;
    EXPECT_NE(text.find("Hello searchable"), std::string::npos) << text;
    // F0 A0 80 80 is U+20000 in UTF-8.
    EXPECT_NE(text.find("\xF0\xA0\x80\x80字"), std::string::npos) << text;
    EXPECT_NE(text.find("第二页"), std::string::npos) << text;

    std::vector<std::vector<Word>> pages = WordsOf(path_);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_GE(pages[0].size(), 3u);
    // 72 dpi: a pixel is a point. Each word lies within a few points of its
    // line's box.
    auto near = [](double a, double b) { return std::abs(a - b) <= 6; };
    const Word& chinese = pages[0][0];
    EXPECT_EQ(chinese.text, "你好世界");
    // The box runs from 40 to 40 + 200 = 240, so the text must be stretched to the box's width,
    // not just start at its left edge.
    EXPECT_TRUE(near(chinese.xMin, 40) && near(chinese.xMax, 240)) << chinese.xMin << " " << chinese.xMax;
    // The box spans 30 to 70 from the page's top; 6 points of tolerance give 24 and 76.
    EXPECT_TRUE(chinese.yMin >= 24 && chinese.yMax <= 76) << chinese.yMin << " " << chinese.yMax;
    const Word& hello = pages[0][1];
    EXPECT_EQ(hello.text, "Hello");
    EXPECT_TRUE(near(hello.xMin, 40) && hello.yMin >= 194 && hello.yMax <= 236) << hello.xMin << " " << hello.yMin;
    EXPECT_EQ(pages[0][2].text, "searchable");
    // The line's last word must end at the box's right edge, 40 + 360 = 400.
    EXPECT_TRUE(near(pages[0][2].xMax, 400)) << pages[0][2].xMax;
    ASSERT_EQ(pages[1].size(), 1u);
    EXPECT_EQ(pages[1][0].text, "第二页");
}
// A scanned document's page keeps the size it had in its document, whatever
// resolution its picture names, and the text stays on its boxes.
TEST_F(PdfFileTest, DocumentPageKeepsItsOwnSize) {
    PictureDocument doc;
    doc.picture.jpeg = MakeJpeg(600, 400);
    doc.lines = {{L"你好世界", {40, 30, 200, 40}, 0.9}};
    // 600 x 400 pixels on a page of 300 x 200 points make half a point per pixel. Without this
    // page entry the file would be 600 x 400 points.
    doc.page = {1, 300, 200, 600, 400};
    Write(DocumentsAsPdf({doc}));
    int status = 0;
    std::string info = RunCommand("pdfinfo '" + path_ + "' 2>&1", status);
    EXPECT_NE(info.find("300 x 200 pts"), std::string::npos) << info;
    std::vector<std::vector<Word>> pages = WordsOf(path_);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 1u);
    // At half a point per pixel the box's edges at 40 and 240 land at 20 and 120.
    EXPECT_NEAR(pages[0][0].xMin, 20, 3);
    EXPECT_NEAR(pages[0][0].xMax, 120, 3);
}
#endif

#ifdef KOVA_PDF_TOOLS
namespace {

PictureDocument Composed(const std::wstring& text, std::vector<DocumentLine> lines, std::string jpeg) {
    PictureDocument doc;
    doc.text = text, doc.lines = std::move(lines), doc.picture.jpeg = std::move(jpeg);
    return doc;
}

// The text's lines as lines without a box, as a card's fields come.
std::vector<DocumentLine> LinesWithoutBoxes(const std::wstring& text) {
    std::vector<DocumentLine> lines;
    for (size_t start = 0; start < text.size();) {
        // Without a further line break find gives npos, which min cuts to the text's end; start
        // then passes the size and the loop stops. A trailing break adds no empty line.
        size_t end = std::min(text.find(L"\r\n", start), text.size());
        lines.push_back({text.substr(start, end - start), {}, -1});
        start = end + 2;
    }
    return lines;
}

// Matches do not overlap. The part must not be empty, since the search advances by its length.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace

// Counting exactly one occurrence catches both text that is lost and text written twice, once from
// the lines and once from the composed text.
TEST_F(PdfFileTest, EveryResultCarriesItsTextOnce) {
    const std::string picture = MakeJpeg(600, 200);
    std::wstring manyLines, longLine;
    std::vector<std::string> manyExpected, longExpected;
    // Three fixed digits keep a token from being part of another in its own list, which the count
    // relies on. Sixty rows on a page 200 points high leave about 3.3 points each, so they have to
    // be squeezed.
    for (int i = 1; i <= 60; ++i) {
        char row[16];
        std::snprintf(row, sizeof row, "row%03d", i);
        manyLines += std::wstring(row, row + std::strlen(row)) + L"\r\n";
        manyExpected.push_back(row);
        std::snprintf(row, sizeof row, "w%03d", i);
        longLine += (i > 1 ? L" " : L"") + std::wstring(row, row + std::strlen(row));
        longExpected.push_back(row);
    }
    struct {
        const char* what;
        PictureDocument doc;
        std::vector<std::string> expected;
    } const cases[] = {
        {"a bank card: composed text, no lines",
         Composed(L"中国工商银行\r\n6222020200112233445", {}, picture), {"中国工商银行", "6222020200112233445"}},
        {"composed text without a picture", Composed(L"Account 12345\r\n", {}, ""), {"Account 12345"}},
        {"more lines without boxes than fit down the page at text size",
         Composed(manyLines, LinesWithoutBoxes(manyLines), picture), manyExpected},
        {"a line without a box wider than the page", Composed(longLine, LinesWithoutBoxes(longLine), picture),
         longExpected},
        {"lines with boxes, composed from them",
         Composed(L"Boxed words\r\n", {{L"Boxed words", {40, 30, 300, 30}, 0.9}}, picture), {"Boxed", "words"}},
    };
    for (const auto& c : cases) {
        Write(DocumentsAsPdf({c.doc}));
        int status = 0;
        std::string check = RunCommand("qpdf --check '" + path_ + "' 2>&1", status);
        EXPECT_EQ(status, 0) << c.what << "\n" << check;
        std::string text = RunCommand("pdftotext -enc UTF-8 '" + path_ + "' - 2>/dev/null", status);
        EXPECT_EQ(status, 0) << c.what;
        for (const std::string& part : c.expected)
            EXPECT_EQ(Occurrences(text, part), 1u) << c.what << ": " << part << "\n" << text;
    }
}
#endif

#ifdef KOVA_PDF_TOOLS
// Left plus width of the first box exceeds the int range. The picture begins like a JPEG but has
// no frame header, so the page size has to come from these boxes.
TEST_F(PdfFileTest, ExtremeBoxesStillMakeAValidFile) {
    PictureDocument doc;
    doc.lines = {{L"huge", {2147483000, 2147483000, 2147483647, 2147483647}, -1},
                 {L"negative", {-2147483647, -2147483647, 5, 5}, -1},
                 {L"\t\r\n", {1, 1, 1, 1}, -1}};
    doc.picture.jpeg = "\xFF\xD8 not really a JPEG";
    Write(DocumentsAsPdf({doc}));
    int status = 0;
    std::string check = RunCommand("qpdf --check '" + path_ + "' 2>&1", status);
    EXPECT_EQ(status, 0) << check;
    std::string text = RunCommand("pdftotext -enc UTF-8 '" + path_ + "' - 2>/dev/null", status);
    // Only the tool's success is checked; no word is expected at such positions.
    EXPECT_EQ(status, 0);
}
#endif
