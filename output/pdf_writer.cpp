/*
 * Builds a PDF in memory with one page for each document: its JPEG or fax picture, if it has a
 * usable one, under an invisible text layer that can be searched and copied. For each document the
 * text lines are chosen first, then the page size and scale are derived, then the lines are placed
 * in points and written as text operators. The pages share one font and one numbering of
 * characters, which grows as pages are written. The font's map back to Unicode therefore has to
 * come after the last page, and the cross-reference table after every object.
 */
#include "pdf_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace kova::output {
namespace {

// Through unsigned char, since a plain char may be signed and a byte such as 0xFF would then
// compare as -1.
unsigned Byte(const std::string& s, size_t i) { return static_cast<unsigned char>(s[i]); }

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// One entry for each character, surrogate pairs joined, so that the size of the result is the
// number of glyphs in the line. Line breaks are dropped and a tab counts as a blank.
std::vector<char32_t> CodePoints(const std::wstring& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
            static_cast<char32_t>(text[i + 1]) >= 0xDC00 && static_cast<char32_t>(text[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        if (c == L'\r' || c == L'\n') continue;
        out.push_back(c == L'\t' ? U' ' : c);
    }
    return out;
}

std::string Hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
    return text;
}

// The Unicode side of the font's map is UTF-16, so a character above 0xFFFF takes two units:
// U+1F600 gives "D83DDE00".
std::string Utf16Hex(char32_t c) {
    if (c < 0x10000) return Hex4(c);
    return Hex4(0xD800 + ((c - 0x10000) >> 10)) + Hex4(0xDC00 + ((c - 0x10000) & 0x3FF));
}

// The objects of the file, numbered from 1, and the cross-reference table.
class PdfFile {
public:
    // Hands out a number before the object exists, so that objects can refer to ones written
    // later. A reserved number must get its Object or Stream call before Finish, or its table
    // entry keeps the offset 0.
    int Reserve() {
        offsets_.push_back(0);
        return static_cast<int>(offsets_.size());
    }
    void Object(int number, const std::string& body) {
        // Taken before the append: the table needs the position of the object's first byte.
        // Objects may be written in any order.
        offsets_[number - 1] = out_.size();
        out_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    // The length counts the data alone, not the line break put before "endstream".
    void Stream(int number, const std::string& dictionary, const std::string& data) {
        Object(number, "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                           "\nendstream");
    }
    std::string Finish(int root) {
        size_t xref = out_.size();
        // Entry 0 is the head of the free list that the format requires, so the table has one
        // entry more than there are objects.
        out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t offset : offsets_) {
            char entry[24];
            // An entry must be exactly 20 bytes, because readers find entry n by multiplication;
            // the blank before the line break is part of that.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            out_ += entry;
        }
        out_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(root) +
                " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        // The buffer is moved out, so this is the last call on the object.
        return std::move(out_);
    }

private:
    // Offsets count from the start of this header. Its second line is a PDF comment with bytes
    // above 0x7F, the customary sign that the file holds binary data.
    std::string out_ = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets_;
};

// A line of a page's text layer and where it goes, in points from the page's
// top left corner.
struct PlacedLine {
    std::vector<char32_t> text;
    double left = 0, top = 0, width = 0, height = 0;
};

// For a fax picture too, the size in pixels is kept in jpeg, so the code that writes the image
// reads it from one place.
struct PageGeometry {
    double pageWidth = 0, pageHeight = 0, scale = 1;  // points per pixel
    bool picture = false;
    bool fax = false;  // the picture is the document's fax data
    JpegInfo jpeg;
};

constexpr double kBlockLineHeight = 12;  // points, for lines without a box
// In ems, for lines without a box: a reader takes a gap of a whole em for
// the space between columns, not words.
constexpr double kBlockGlyphWidth = 0.5;
constexpr double kMaxPageSide = 14400;   // viewers take pages up to 200 inches a side
// Keeps the font size above zero, as the stretch of a line is divided by it.
constexpr double kMinFontSize = 0.1;

std::vector<DocumentLine> SplitIntoLines(const std::wstring& text) {
    std::vector<DocumentLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        // Without a further line break find_first_of gives npos, which is cut to the end of the
        // text.
        size_t end = std::min(text.find_first_of(L"\r\n", start), text.size());
        lines.push_back({text.substr(start, end - start), {}, -1});
        // "\r\n" counts as one break, a lone '\r' or '\n' also as one. An empty line in the middle
        // is kept, but a break at the very end adds no line.
        start = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The lines that carry a page's text: the recognised lines when any of them
// has a box, else the composed text as the window shows it, line by line (a
// bank card's result, for one, has no lines at all).
std::vector<DocumentLine> TextLayerLines(const PictureDocument& doc) {
    const bool boxed =
        std::any_of(doc.lines.begin(), doc.lines.end(), [](const DocumentLine& l) { return l.box.Known(); });
    return boxed || doc.text.empty() ? doc.lines : SplitIntoLines(doc.text);
}

size_t CountWithoutBox(const std::vector<DocumentLine>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const DocumentLine& l) { return !l.box.Known(); });
}

PageGeometry GeometryOf(const PictureDocument& doc, const std::vector<DocumentLine>& lines) {
    PageGeometry g;
    const PagePicture& picture = doc.picture;
    // The fax data is used only when there is no JPEG, and its size must come from the picture's
    // own fields, since the data is not parsed here.
    if (picture.jpeg.empty() && !picture.fax.data.empty() && picture.width > 0 && picture.height > 0) {
        // A fax page keeps its document page's size; without one it is taken
        // as a 300-dpi scan.
        g.picture = g.fax = true;
        g.jpeg.width = picture.width, g.jpeg.height = picture.height;
        // The page's size in points applies only if it was measured for a picture of this pixel
        // width. Otherwise 2480 pixels, for example, become 2480 * 72 / 300 = 595.2 points.
        g.scale = doc.page.Known() && doc.page.pictureWidth == picture.width ? doc.page.width / picture.width
                                                                               : 72.0 / 300;
        g.pageWidth = picture.width * g.scale, g.pageHeight = picture.height * g.scale;
        return g;
    }
    if (ReadJpegInfo(doc.picture.jpeg, g.jpeg) && g.jpeg.components != 2) {
        g.picture = true;
        // With no known resolution a pixel counts as a point; at 150 dpi, 1240 pixels become 595.2
        // points.
        g.scale = g.jpeg.dpi > 0 ? 72.0 / g.jpeg.dpi : 1.0;
        // A scanned document's page keeps its own size.
        if (doc.page.Known() && doc.page.pictureWidth == g.jpeg.width) g.scale = doc.page.width / g.jpeg.width;
        g.pageWidth = g.jpeg.width * g.scale, g.pageHeight = g.jpeg.height * g.scale;
        return g;
    }
    // Letter at least, and tall enough for the lines without a box at text size.
    double right = 612, bottom = std::max(792.0, kBlockLineHeight * CountWithoutBox(lines));
    // The scale stays 1 without a picture, so box pixels are taken directly as points.
    for (const DocumentLine& line : lines)
        if (line.box.Known()) {
            right = std::max(right, double(line.box.left) + line.box.width);
            bottom = std::max(bottom, double(line.box.top) + line.box.height);
        }
    g.pageWidth = std::min(right, kMaxPageSide), g.pageHeight = std::min(bottom, kMaxPageSide);
    return g;
}

// A line's characters without line breaks or trailing blanks.
std::vector<char32_t> LineText(const std::wstring& text) {
    // Tabs have become blanks by now, so the loop below removes them from the end as well.
    std::vector<char32_t> out = CodePoints(text);
    while (!out.empty() && out.back() == U' ') out.pop_back();
    return out;
}

// Lines with a box go over it. The others form a block from the page's top
// left corner down, a line 12 points high (lower where that many would not
// fit the page) with glyphs half an em wide, squeezed further where it would
// run past the page's right edge: a reader drops text outside the page.
std::vector<PlacedLine> PlaceLines(const std::vector<DocumentLine>& lines, const PageGeometry& g) {
    const size_t withoutBox = CountWithoutBox(lines);
    // Tests for zero before dividing. On a page 600 points high, 100 lines without a box get 6
    // points each instead of 12.
    const double pitch = withoutBox ? std::min(kBlockLineHeight, g.pageHeight / withoutBox) : 0;
    std::vector<PlacedLine> placed;
    size_t stacked = 0;
    for (const DocumentLine& line : lines) {
        PlacedLine p{LineText(line.text)};
        const bool known = line.box.Known();
        if (!known) ++stacked;  // a blank line keeps its place in the block
        // Besides saving useless operators, this guarantees at least one character in a placed
        // line, which DocumentsAsPdf relies on when it divides by the number of characters.
        if (p.text.empty()) continue;
        if (known) {
            p.left = line.box.left * g.scale, p.top = line.box.top * g.scale;
            p.width = line.box.width * g.scale, p.height = line.box.height * g.scale;
        } else {
            // The line itself is already counted in stacked, so the first one lies at the top of
            // the page.
            p.top = pitch * (stacked - 1), p.height = pitch;
            // Ten characters at a pitch of 12 take 60 points.
            p.width = std::min(pitch * kBlockGlyphWidth * p.text.size(), g.pageWidth);
        }
        placed.push_back(std::move(p));
    }
    return placed;
}

}  // namespace

// Walks the marker segments up to the first frame header, which holds the size and the number of
// components. When it returns false, info may be partly filled, for instance with a resolution, so
// the result has to be checked first.
bool ReadJpegInfo(const std::string& jpeg, JpegInfo& info) {
    info = JpegInfo{};
    if (jpeg.size() < 4 || Byte(jpeg, 0) != 0xFF || Byte(jpeg, 1) != 0xD8) return false;
    size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (Byte(jpeg, i) != 0xFF) return false;
        unsigned marker = Byte(jpeg, i + 1);
        // Any number of 0xFF bytes may stand before a marker, so only one byte is skipped and the
        // next is tested again.
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone without a length field; reading one would take the following
        // bytes for a length.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the scan
        // The length includes its own two bytes but not the marker, so a segment ends at i + 2 +
        // length and less than 2 is invalid.
        size_t length = (Byte(jpeg, i + 2) << 8) | Byte(jpeg, i + 3);
        if (length < 2 || i + 2 + length > jpeg.size()) return false;
        const size_t body = i + 4;
        // The minimum length keeps the density fields read below inside the segment. The explicit
        // 5 keeps the closing zero byte in the comparison.
        if (marker == 0xE0 && length >= 16 && jpeg.compare(body, 5, std::string("JFIF\0", 5)) == 0) {
            unsigned units = Byte(jpeg, body + 7);
            unsigned x = (Byte(jpeg, body + 8) << 8) | Byte(jpeg, body + 9);
            if (x > 0 && units == 1) info.dpi = x;
            // Unit 2 is dots per centimetre: 118 becomes 299.72 dpi. With any other unit the
            // numbers are only an aspect ratio and no resolution is set.
            if (x > 0 && units == 2) info.dpi = x * 2.54;
        }
        // C4, C8 and CC lie in the range of frame markers but are not frames: Huffman tables, a
        // reserved marker and arithmetic coding conditions.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Two length bytes and the six bytes up to the component count.
            if (length < 8) return false;
            info.height = (Byte(jpeg, body + 1) << 8) | Byte(jpeg, body + 2);
            info.width = (Byte(jpeg, body + 3) << 8) | Byte(jpeg, body + 4);
            info.components = Byte(jpeg, body + 5);
            return info.width > 0 && info.height > 0 &&
                   (info.components == 1 || info.components == 3 || info.components == 4);
        }
        i += 2 + length;
    }
    return false;
}

std::string DocumentsAsPdf(const std::vector<PictureDocument>& documents) {
    // Every character of every page gets one CID (0 stays .notdef).
    std::map<char32_t, unsigned> cids;
    std::vector<char32_t> characters;
    // Numbers are given in order of first use, so characters[i] always has CID i + 1. The Unicode
    // map at the end depends on this.
    auto cidOf = [&](char32_t c) {
        auto [it, added] = cids.emplace(c, static_cast<unsigned>(characters.size() + 1));
        if (added) characters.push_back(c);
        return it->second;
    };

    PdfFile file;
    // Reserved before any page, because the pages name their parent and font long before those
    // objects are written.
    const int catalog = file.Reserve(), pages = file.Reserve(), font = file.Reserve(), cidFont = file.Reserve(),
              descriptor = file.Reserve(), toUnicode = file.Reserve();
    std::vector<int> pageObjects;
    for (const PictureDocument& doc : documents) {
        const std::vector<DocumentLine> lines = TextLayerLines(doc);
        const PageGeometry g = GeometryOf(doc, lines);
        const int page = file.Reserve(), contents = file.Reserve();
        // Reserved only when an image will be written, so that no number is left without an
        // object.
        const int image = g.picture ? file.Reserve() : 0;
        pageObjects.push_back(page);

        std::string content;
        // An image fills a unit square; the matrix stretches it over the page. The q and Q pair
        // undoes this, so the text after it is placed in points.
        if (g.picture)
            content += "q " + Number(g.pageWidth) + " 0 0 " + Number(g.pageHeight) + " 0 0 cm /Im1 Do Q\n";
        // Rendering mode 3 neither fills nor strokes the glyphs, yet readers still select and
        // search them.
        content += "BT\n3 Tr\n";
        for (const PlacedLine& line : PlaceLines(lines, g)) {
            // Codes are two bytes wide. The test assumes that all characters of the line are new,
            // so the numbering cannot overflow halfway through a line; a line that might not fit
            // is left out.
            if (cids.size() + line.text.size() > 0xFFFE) continue;
            // Glyphs are 1 em wide; the horizontal scale stretches the line
            // over its box.
            double size = std::max(line.height, kMinFontSize);
            // Ten characters at size 12 are 120 points wide by nature; for a box 60 points wide
            // the scale is 50 percent.
            double stretch = 100.0 * line.width / (size * line.text.size());
            double baseline = g.pageHeight - line.top - line.height * 0.8;
            // Tm sets an absolute position, so a line does not depend on the one before it.
            content += "/F1 " + Number(size) + " Tf " + Number(std::clamp(stretch, 1.0, 10000.0)) + " Tz 1 0 0 1 " +
                       Number(line.left) + " " + Number(baseline) + " Tm <";
            // Identity-H reads each two-byte code directly as a CID, hence four hex digits for
            // each character.
            for (char32_t c : line.text) content += Hex4(cidOf(c));
            content += "> Tj\n";
        }
        content += "ET\n";

        std::string resources = "/Font << /F1 " + std::to_string(font) + " 0 R >>";
        if (g.picture) resources += " /XObject << /Im1 " + std::to_string(image) + " 0 R >>";
        file.Object(page, "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 " +
                              Number(g.pageWidth) + " " + Number(g.pageHeight) + "] /Resources << " + resources +
                              " >> /Contents " + std::to_string(contents) + " 0 R >>");
        file.Stream(contents, "", content);
        if (g.fax) {
            const FaxPicture& fax = doc.picture.fax;
            // The fax data goes in as it is; these parameters tell the reader how to decode it.
            // The Decode array swaps black and white for an inverted picture.
            file.Stream(image,
                        "/Type /XObject /Subtype /Image /Width " + std::to_string(g.jpeg.width) + " /Height " +
                            std::to_string(g.jpeg.height) +
                            " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K " +
                            std::to_string(fax.k) + " /Columns " + std::to_string(g.jpeg.width) + " /Rows " +
                            std::to_string(g.jpeg.height) + (fax.blackIs1 ? " /BlackIs1 true" : "") +
                            (fax.byteAligned ? " /EncodedByteAlign true" : "") + " >>" +
                            (fax.inverted ? " /Decode [1 0]" : ""),
                        fax.data);
        } else if (g.picture) {
            // ReadJpegInfo accepts only 1, 3 or 4 components, so the last case means four.
            const char* space = g.jpeg.components == 1 ? "/DeviceGray" : g.jpeg.components == 3 ? "/DeviceRGB"
                                                                                                 : "/DeviceCMYK";
            std::string dictionary = "/Type /XObject /Subtype /Image /Width " + std::to_string(g.jpeg.width) +
                                     " /Height " + std::to_string(g.jpeg.height) + " /ColorSpace " + space +
                                     " /BitsPerComponent 8 /Filter /DCTDecode";
            // The JPEG bytes are embedded unchanged, as DCTDecode takes a whole JPEG stream, so
            // the picture loses no quality.
            file.Stream(image, dictionary, doc.picture.jpeg);
        }
    }

    // The pages appear in the order of the documents.
    std::string kids;
    for (int p : pageObjects) kids += std::to_string(p) + " 0 R ";
    file.Object(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    file.Object(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageObjects.size()) + " >>");
    // No font file is embedded, since the glyphs are never drawn. What a reader searches and
    // copies comes from the ToUnicode map.
    file.Object(font, "<< /Type /Font /Subtype /Type0 /BaseFont /KovaInvisibleText /Encoding /Identity-H "
                      "/DescendantFonts [" + std::to_string(cidFont) + " 0 R] /ToUnicode " +
                          std::to_string(toUnicode) + " 0 R >>");
    // The default width of 1000 makes every glyph one em wide, which the stretch computed for each
    // line takes for granted.
    file.Object(cidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /KovaInvisibleText "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                         "/FontDescriptor " + std::to_string(descriptor) + " 0 R /DW 1000 /CIDToGIDMap /Identity >>");
    file.Object(descriptor, "<< /Type /FontDescriptor /FontName /KovaInvisibleText /Flags 4 "
                            "/FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 "
                            "/CapHeight 700 /StemV 80 >>");

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar section may hold at most 100 entries, so 250 characters are written as 100, 100 and
    // 50.
    for (size_t start = 0; start < characters.size(); start += 100) {
        size_t end = std::min(characters.size(), start + 100);
        cmap += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i)
            cmap += "<" + Hex4(static_cast<unsigned>(i + 1)) + "> <" + Utf16Hex(characters[i]) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    file.Stream(toUnicode, "", cmap);
    return file.Finish(catalog);
}

}  // namespace kova::output
