// Page pictures of PDFs made by other tools (tests/make_pdf_fixtures.sh):
// each page must give the picture the tool put in, read back by our own
// picture readers, and every broken or unreadable file a reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "local/jpeg_orientation.h"
#include "pdf_writer.h"
#include "page_picture_files.h"
#include "pdf_pages.h"
#include "readers.h"

namespace kova::pdf {
namespace {

// Opened in binary mode so that no line-end translation changes the bytes the tests compare. A
// missing fixture is a non-fatal failure: the test goes on with an empty string, and the message
// names the file.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(KOVA_PDF_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Its checks are non-fatal, so ReadPage(0) runs even after a failed open. The caller then gets a
// page whose problem is Damaged, and its own checks fail as well.
PagePictureFile OnlyPage(const std::string& pdfName) {
    const std::string bytes = Fixture(pdfName);
    ScannedPdf pdf;
    EXPECT_TRUE(pdf.OpenBytes(bytes, pdfName)) << pdfName;
    EXPECT_EQ(pdf.pageCount(), 1) << pdfName;
    return pdf.ReadPage(0);
}

struct Pixels {
    uint32_t width = 0, height = 0, photometric = 0;
    std::string rows;
};

// Reader can be any class built from a pointer and a size that offers ReadImage, errorText and the
// picture's measures, which lets the TIFF and BMP tests share this.
template <class Reader>
Pixels Decoded(const std::string& file) {
    Reader reader(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    imaging::ImageBlockHandle block = reader.ReadImage();
    EXPECT_TRUE(block) << reader.errorText();
    Pixels p;
    // Width, height and rows stay zero or empty when reading fails, so a later comparison with a
    // real picture fails too.
    if (!block) return p;
    p.width = reader.width();
    p.height = reader.height();
    p.photometric = reader.photometric();
    // Bits are rounded up to whole bytes: 1240 pixels at 1 bit take 155 bytes, 1241 take 156. The
    // copy below counts on the block's rows following each other with no further padding.
    const size_t rowBytes = (static_cast<size_t>(p.width) * reader.bitsPerPixel() + 7) / 8;
    p.rows.assign(reinterpret_cast<const char*>(block->pixels()), rowBytes * p.height);
    return p;
}

TEST(ScannedPdf, JpegPagesAreTheToolsJpegByteForByte) {
    const struct {
        const char* pdf;
        const char* jpeg;
    } cases[] = {
        {"jpeg_page.pdf", "page.jpg"},
        {"owner_only.pdf", "page.jpg"},      // encrypted, opens without a password
        {"two_pictures.pdf", "page.jpg"},    // a smaller picture laid over it
    };
    for (const auto& c : cases) {
        const PagePictureFile page = OnlyPage(c.pdf);
        EXPECT_EQ(page.problem, PageProblem::None) << c.pdf;
        EXPECT_EQ(page.extension, ".jpg") << c.pdf;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole JPEG files; the
        // PDF's name is enough to find the case.
        EXPECT_TRUE(page.bytes == Fixture(c.jpeg)) << c.pdf;
    }
}

TEST(ScannedPdf, EveryPageInOrder) {
    const std::string bytes = Fixture("three_pages.pdf");
    ScannedPdf pdf;
    ASSERT_TRUE(pdf.OpenBytes(bytes, "three_pages.pdf"));
    ASSERT_EQ(pdf.pageCount(), 3);
    const char* jpegs[] = {"page.jpg", "screenshot.jpg", "table.jpg"};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(pdf.ReadPage(i).bytes == Fixture(jpegs[i])) << "page " << i + 1;
    // Pages count from 0, so 3 is one past the end. An index out of range on either side must come
    // back as a problem value.
    EXPECT_EQ(pdf.ReadPage(3).problem, PageProblem::Damaged);
    EXPECT_EQ(pdf.ReadPage(-1).problem, PageProblem::Damaged);
}

TEST(ScannedPdf, TurnedPageCarriesTheOrientationTagOfItsTurn) {
    const PagePictureFile page = OnlyPage("turned_page.pdf");
    ASSERT_EQ(page.extension, ".jpg");
    const auto* data = reinterpret_cast<const uint8_t*>(page.bytes.data());
    // Tag 6 stands for one quarter turn clockwise, the same pairing that OrientationTagOfTurns(1)
    // is held to below. The pixels stay as they were coded and only the tag tells of the turn.
    EXPECT_EQ(local::JpegOrientation(data, page.bytes.size()), 6u);
    // img2pdf's page is the 1240 x 900 picture at 96 dpi: 930 x 675 points, shown turned.
    EXPECT_EQ(page.shownWidth, 900);
    EXPECT_EQ(page.shownHeight, 1240);
    EXPECT_DOUBLE_EQ(page.pageWidth, 675);
    EXPECT_DOUBLE_EQ(page.pageHeight, 930);
    const std::string jpeg = Fixture("page.jpg");
    // This has to stop the test, because the next check subtracts the sizes: with a shorter page
    // the unsigned result would wrap and compare would throw.
    ASSERT_GT(page.bytes.size(), jpeg.size());
    // The first two bytes, the JPEG start marker, stay in front of the added block and are left
    // out on both sides. For a 1000-byte original, the last 998 bytes of the page must equal the
    // original from offset 2.
    EXPECT_TRUE(page.bytes.compare(page.bytes.size() - (jpeg.size() - 2), std::string::npos, jpeg, 2) == 0)
        << "the picture data after the added EXIF block is the tool's";
}

TEST(ScannedPdf, FaxPageReadsAsTheTiffItCameFrom) {
    const PagePictureFile page = OnlyPage("g4_page.pdf");
    ASSERT_EQ(page.problem, PageProblem::None);
    ASSERT_EQ(page.extension, ".tif");
    const Pixels ours = Decoded<imaging::TiffFileReader>(page.bytes);
    const Pixels theirs = Decoded<imaging::TiffFileReader>(Fixture("page_g4.tif"));
    EXPECT_EQ(ours.width, theirs.width);
    EXPECT_EQ(ours.height, theirs.height);
    // Equal rows alone would not show a swap of black and white: the photometric value says which
    // bit value is black, so both must agree.
    EXPECT_EQ(ours.photometric, theirs.photometric);
    EXPECT_TRUE(ours.rows == theirs.rows);
}

// Rendered the same, pixel for pixel, by poppler at one resolution.
bool RenderedAlike(const std::string& a, const std::string& b, const std::string& work) {
    // Only page 1 is rendered, at 50 dpi. The paths are put in single quotes for the shell, so
    // spaces are fine but a quote inside a path is not.
    const std::string render = "pdftoppm -gray -r 50 -f 1 -l 1 ";
    if (std::system((render + "'" + a + "' '" + work + "/a'").c_str()) != 0) return false;
    if (std::system((render + "'" + b + "' '" + work + "/b'").c_str()) != 0) return false;
    // pdftoppm adds the page number to the name it is given, padded to the digits of the page
    // count. The plain "-1" therefore fits documents of fewer than ten pages.
    return std::system(("cmp -s '" + work + "/a-1.pgm' '" + work + "/b-1.pgm'").c_str()) == 0;
}

TEST(ScannedPdf, FaxPageGoesIntoTheSearchablePdfAsItWasCoded) {
    const PagePictureFile page = OnlyPage("g4_page.pdf");
    ASSERT_FALSE(page.faxData.empty());
    output::PictureDocument doc;
    // The coded bytes mean nothing without the settings they were coded with, so these travel from
    // the page into the document together with the data.
    doc.picture.fax = {page.faxData, page.fax.k, page.fax.byteAligned, page.fax.blackIs1, page.fax.inverted};
    doc.picture.width = page.width;
    doc.picture.height = page.height;
    doc.page = {1, page.pageWidth, page.pageHeight, page.shownWidth, page.shownHeight};
    doc.lines = {{L"scanned", {100, 100, 400, 60}, 0.9}};
    const std::string work = std::string(KOVA_PDF_FIXTURES) + "/../pdf-fax-out";
    // Files left by an earlier run are removed first, so that a tool which writes nothing cannot
    // pass on old output.
    ASSERT_EQ(std::system(("rm -rf '" + work + "' && mkdir -p '" + work + "'").c_str()), 0);
    const std::string written = work + "/searchable.pdf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before pdfimages opens it.
    std::ofstream(written, std::ios::binary) << output::DocumentsAsPdf({doc});
    // The same coded bytes, shown the same way.
    ASSERT_EQ(std::system(("pdfimages -ccitt '" + written + "' '" + work + "/ours'").c_str()), 0);
    ASSERT_EQ(std::system(("pdfimages -ccitt '" + std::string(KOVA_PDF_FIXTURES) + "/g4_page.pdf' '" + work +
                           "/theirs'").c_str()), 0);
    EXPECT_EQ(std::system(("cmp -s '" + work + "/ours-000.ccitt' '" + work + "/theirs-000.ccitt'").c_str()), 0);
    // Equal coded bytes could still be placed, scaled or inverted differently. The rendering
    // covers that, and also that the added text line leaves no visible mark.
    EXPECT_TRUE(RenderedAlike(std::string(KOVA_PDF_FIXTURES) + "/g4_page.pdf", written, work));
}

TEST(ScannedPdf, DecodedPagesGiveThePixelsOfTheirPng) {
    const struct {
        const char* pdf;
        const char* raw;
    } cases[] = {
        {"flate_gray.pdf", "gray.raw"},
        {"flate_indexed.pdf", "indexed.raw"},
        {"flate_colour.pdf", "colour.raw"},
    };
    for (const auto& c : cases) {
        const PagePictureFile page = OnlyPage(c.pdf);
        ASSERT_EQ(page.extension, ".bmp") << c.pdf;
        const Pixels ours = Decoded<imaging::BmpFileReader>(page.bytes);
        const std::string expected = Fixture(c.raw);
        // The raw file has no header to give a width, so the reader's width is held against the
        // page's own; the row comparison then covers the total size.
        EXPECT_EQ(ours.width, static_cast<uint32_t>(page.width)) << c.pdf;
        EXPECT_TRUE(ours.rows == expected) << c.pdf;
    }
}

// The pixels of a binary PPM (P6, 8 bits), rows top first.
Pixels PpmPixels(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    Pixels p;
    in >> magic >> p.width >> p.height >> maxValue;
    // Exactly one whitespace byte ends the header. Skipping more would eat pixels, since sample
    // values such as 10 or 32 look like whitespace.
    in.get();
    EXPECT_EQ(magic, "P6");
    // After a failed header read tellg gives -1, which becomes a huge offset, and substr throws
    // instead of returning wrong pixels.
    p.rows = ppm.substr(static_cast<size_t>(in.tellg()));
    return p;
}

TEST(ScannedPdf, PageInStripsIsPutTogetherWhereThePagePlacesThem) {
    const PagePictureFile page = OnlyPage("strips.pdf");
    ASSERT_EQ(page.problem, PageProblem::None);
    ASSERT_EQ(page.extension, ".bmp");
    const Pixels ours = Decoded<imaging::BmpFileReader>(page.bytes);
    const Pixels expected = PpmPixels(Fixture("strips_expected.ppm"));
    ASSERT_EQ(ours.width, 1240u);
    ASSERT_EQ(ours.height, 900u);
    ASSERT_EQ(ours.width, expected.width);
    // The loop below indexes both strings with one counter, so unequal sizes must end the test
    // here.
    ASSERT_EQ(ours.rows.size(), expected.rows.size());
    // The same JPEG library decodes the strips on both sides.
    size_t differing = 0;
    // Going through uint8_t matters where char is signed: samples 127 and 130 differ by 3, but as
    // signed chars by 253.
    for (size_t i = 0; i < ours.rows.size(); ++i)
        if (std::abs(int(uint8_t(ours.rows[i])) - int(uint8_t(expected.rows[i]))) > 2) ++differing;
    // 1240 x 900 pixels of three bytes are 3,348,000 samples, so fewer than 3348 may be off by
    // more than 2.
    EXPECT_LT(differing, ours.rows.size() / 1000) << differing;
}

TEST(ScannedPdf, PutTogetherAt600DpiAtMost) {
    // Strips of 1240 pixels drawn 48 points wide would make a page of 1860 dpi.
    const PagePictureFile page = OnlyPage("fine_strips.pdf");
    ASSERT_EQ(page.problem, PageProblem::None);
    // 48 points are two thirds of an inch, which at 600 dpi gives 400 pixels.
    EXPECT_EQ(page.shownWidth, 400);
    EXPECT_EQ(page.shownHeight, 200);
}

TEST(ScannedPdf, FilesThatCannotBeReadSayWhy) {
    const struct {
        const char* name;
        std::string bytes;
        DocumentProblem problem;
    } cases[] = {
        {"password.pdf", Fixture("password.pdf"), DocumentProblem::NeedsPassword},
        {"empty", "", DocumentProblem::Damaged},
        {"text", "this is not a PDF\n", DocumentProblem::Damaged},
        {"header only", "%PDF-1.4\n%%EOF\n", DocumentProblem::Damaged},
    };
    for (const auto& c : cases) {
        ScannedPdf pdf;
        EXPECT_FALSE(pdf.OpenBytes(c.bytes, c.name)) << c.name;
        EXPECT_EQ(pdf.problem(), c.problem) << c.name;
        EXPECT_EQ(pdf.pageCount(), 0) << c.name;
        // A document that failed to open must still answer ReadPage, with a problem instead of a
        // crash.
        EXPECT_EQ(pdf.ReadPage(0).problem, PageProblem::Damaged) << c.name;
    }
    ScannedPdf missing;
    // A null first argument must give CannotOpen, kept apart from Damaged, which is for bytes that
    // were there but made no sense.
    EXPECT_FALSE(missing.OpenFile(nullptr, "missing.pdf"));
    EXPECT_EQ(missing.problem(), DocumentProblem::CannotOpen);
}

TEST(ScannedPdf, PagesThatCannotBeReadSayWhy) {
    const PagePictureFile jbig2 = OnlyPage("jbig2_page.pdf");
    EXPECT_EQ(jbig2.problem, PageProblem::UnreadableCoding);
    EXPECT_EQ(jbig2.codingName, "JBIG2");
    EXPECT_TRUE(jbig2.bytes.empty());

    // 64 MB of samples for an 8 x 8 picture are refused, not unpacked.
    const PagePictureFile bomb = OnlyPage("flate_bomb.pdf");
    EXPECT_EQ(bomb.problem, PageProblem::Damaged);

    const std::string text = Fixture("born_digital.pdf");
    ScannedPdf pdf;
    ASSERT_TRUE(pdf.OpenBytes(text, "born_digital.pdf"));
    ASSERT_GT(pdf.pageCount(), 0);
    // The file opens and has pages, so a page without a picture gets its own answer and is not
    // mistaken for a damaged one.
    EXPECT_EQ(pdf.ReadPage(0).problem, PageProblem::NoPicture);
}

TEST(ScannedPdf, FileCutShortIsDamagedNotWithoutPictures) {
    // The page tree at the file's end is lost; the first page is found by
    // its object, but its picture was cut.
    const std::string linearized = Fixture("truncated_linearized.pdf");
    ScannedPdf pdf;
    ASSERT_TRUE(pdf.OpenBytes(linearized, "truncated_linearized.pdf"));
    EXPECT_TRUE(pdf.repaired());
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.ReadPage(0).problem, PageProblem::Damaged);

    const std::string plain = Fixture("truncated_plain.pdf");
    ScannedPdf withoutTrailer;
    EXPECT_FALSE(withoutTrailer.OpenBytes(plain, "truncated_plain.pdf"));
    EXPECT_EQ(withoutTrailer.problem(), DocumentProblem::Damaged);

    ScannedPdf whole;
    ASSERT_TRUE(whole.OpenBytes(Fixture("three_pages.pdf"), "three_pages.pdf"));
    // The counter-check: an intact file must not be reported as repaired, or the flag would say
    // nothing about the cut one.
    EXPECT_FALSE(whole.repaired());
}

TEST(PagePictureFiles, TurnsMovePixelsClockwise) {
    // 3 x 2:  a b c
    //         d e f
    SamplePicture picture{3, 2, 1, 300, {'a', 'b', 'c', 'd', 'e', 'f'}};
    const struct {
        int turns;
        int width;
        std::string samples;
    } cases[] = {{0, 3, "abcdef"}, {1, 2, "daebfc"}, {2, 3, "fedcba"}, {3, 2, "cfbead"}, {-1, 2, "cfbead"}};
    // One turn makes the left column, read upwards, the new first row: d a, then e b, then f c,
    // hence "daebfc" at width 2. Turns count modulo 4, so -1 gives the same as 3.
    for (const auto& c : cases) {
        const SamplePicture turned = Turned(picture, c.turns);
        EXPECT_EQ(turned.width, c.width) << c.turns;
        EXPECT_EQ(std::string(turned.samples.begin(), turned.samples.end()), c.samples) << c.turns;
    }
    EXPECT_EQ(OrientationTagOfTurns(1), 6u);
    EXPECT_EQ(OrientationTagOfTurns(3), 8u);
    // Bytes that are not a JPEG have no place for the tag, and the answer is an empty string.
    EXPECT_TRUE(JpegWithOrientation("GIF89a", 6).empty());
}

}  // namespace
}  // namespace kova::pdf
