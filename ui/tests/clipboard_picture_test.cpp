// Pasted pictures: packed DIBs from the clipboard checked and framed as BMP
// files, and the names and clean-up of the pasted pictures.
#include <gtest/gtest.h>

#include <cstring>

#include "clipboard_picture.h"

namespace {

// Builds the bytes of a packed DIB. The defaults describe a 2x2 picture at 24 bits with its pixels
// still missing. Nothing is checked here, which lets a test describe a broken header as easily as
// a good one.
struct Dib {
    uint32_t headerSize = 40;
    int32_t width = 2, height = 2;
    uint16_t planes = 1, bitCount = 24;
    uint32_t compression = 0, sizeImage = 0, colorsUsed = 0;
    uint32_t alphaMask = 0;  // version 5 headers only
    std::string extra;       // masks and colour table after the header
    std::string pixels;

    std::string Bytes() const {
        // Zero filling covers the header fields not written below. A size other than 12 must be at
        // least 36, because the colour count goes to bytes 32 to 35.
        std::string b(headerSize, '\0');
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
        };
        auto put16 = [&](size_t at, uint16_t v) {
            b[at] = char(v);
            b[at + 1] = char(v >> 8);
        };
        put32(0, headerSize);
        // The 12-byte core header stores width and height in 16 bits each, which moves planes and
        // bit count to offsets 8 and 10, and it has no compression, image size or colour count.
        if (headerSize == 12) {
            put16(4, uint16_t(width));
            put16(6, uint16_t(height));
            put16(8, planes);
            put16(10, bitCount);
        } else {
            put32(4, uint32_t(width));
            put32(8, uint32_t(height));
            put16(12, planes);
            put16(14, bitCount);
            put32(16, compression);
            put32(20, sizeImage);
            put32(32, colorsUsed);
            // From 56 bytes on, the header itself has room for the four masks; with a 40-byte
            // header they have to come through extra.
            if (headerSize >= 56) {
                put32(40, 0x00FF0000);
                put32(44, 0x0000FF00);
                put32(48, 0x000000FF);
                put32(52, alphaMask);
            }
        }
        return b + extra + pixels;
    }
};

uint32_t Read32(const std::string& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);  // the tests run on little-endian machines
    return v;
}

// Rows of 2 pixels at 24 bits: 6 bytes padded to 8.
const std::string kTwoRows24(16, '\x7F');

}  // namespace

// Each row is accepted, and the file must be the 14-byte file header followed by the DIB. The
// expected pixel offset is 14 plus the header plus whatever masks or colour table stand before the
// pixels.
TEST(PastedDib, FramesWellFormedPicturesWithThePixelOffset) {
    Dib rgb24;
    rgb24.pixels = kTwoRows24;

    Dib topDown = rgb24;
    topDown.height = -2;

    Dib fields16;  // 2x2 at 16 bits: rows of 4 bytes, masks after a 40-byte header
    fields16.bitCount = 16;
    fields16.compression = 3;
    // Three masks of 4 bytes. Their values are filler, since the row is about the 12 bytes they
    // add to the pixel offset.
    fields16.extra = std::string(12, '\x01');
    fields16.pixels = std::string(8, '\0');

    Dib palette8;  // two colours used of 256
    palette8.bitCount = 8;
    // Two entries of 4 bytes make a table of 8, so the pixels start at 14 + 40 + 8 = 62; the full
    // table of 256 would take 1024.
    palette8.colorsUsed = 2;
    palette8.extra = std::string(8, '\0');
    palette8.pixels = std::string(8, '\0');

    Dib fullPalette1;  // 1 bit, no count: both colours; rows padded to 4 bytes
    fullPalette1.bitCount = 1;
    fullPalette1.extra = std::string(8, '\0');
    fullPalette1.pixels = std::string(8, '\0');

    Dib core8;  // 12-byte header, three-byte colour entries
    core8.headerSize = 12;
    core8.bitCount = 8;
    // This header cannot state a colour count, so the table has its full 256 entries: 768 bytes.
    core8.extra = std::string(256 * 3, '\0');
    core8.pixels = std::string(8, '\0');

    Dib rle8;
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.colorsUsed = 1;
    rle8.sizeImage = 4;
    rle8.extra = std::string(4, '\0');
    // Run-length data has no fixed row size, so sizeImage gives its 4 bytes. The length is passed
    // here too, because a plain literal would end at the first zero byte.
    rle8.pixels = std::string("\x00\x01\x00\x01", 4);

    Dib v5;
    v5.headerSize = 124;
    v5.bitCount = 32;
    v5.compression = 3;
    // Four pixels of 4 bytes. The alpha mask stays 0, so the header is expected back unchanged.
    v5.pixels = std::string(16, '\x10');

    struct Row {
        const char* name;
        Dib dib;
        uint32_t pixelOffset;
    } rows[] = {
        {"24 bits bottom-up", rgb24, 14 + 40},
        {"24 bits top-down", topDown, 14 + 40},
        {"16 bits with masks after the header", fields16, 14 + 40 + 12},
        {"8 bits with a short colour table", palette8, 14 + 40 + 8},
        {"1 bit with the full colour table", fullPalette1, 14 + 40 + 8},
        {"core header", core8, 14 + 12 + 768},
        {"run-length 8 bits", rle8, 14 + 40 + 4},
        {"version 5 with masks inside", v5, 14 + 124},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string dib = r.dib.Bytes();
        std::string bmp;
        ASSERT_EQ(PackedDibToBmpFile(dib, bmp), DibProblem::None);
        ASSERT_EQ(bmp.size(), 14 + dib.size());
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(Read32(bmp, 2), bmp.size());
        EXPECT_EQ(Read32(bmp, 10), r.pixelOffset);
        EXPECT_EQ(bmp.substr(14), dib);
    }
}

// Each row spoils the good picture and names the problem expected. Several rows fill extra with
// the masks or table their header calls for, so that missing data is not the reason for the
// refusal. The row with missing masks would need 40 + 12 + 16 = 68 bytes and has 56.
TEST(PastedDib, RefusesHeadersAndSizesThatDoNotHold) {
    Dib good;
    good.pixels = kTwoRows24;

    struct Row {
        const char* name;
        std::string bytes;
        DibProblem problem;
    } rows[] = {
        {"empty", "", DibProblem::TooShort},
        {"three bytes", "\x28\x00\x00", DibProblem::TooShort},
        {"unknown header size", [&] { Dib d = good; d.headerSize = 41; return d.Bytes(); }(), DibProblem::BadHeader},
        {"header cut short", good.Bytes().substr(0, 30), DibProblem::TooShort},
        {"last pixel byte missing", good.Bytes().substr(0, 40 + 15), DibProblem::TooShort},
        {"two planes", [&] { Dib d = good; d.planes = 2; return d.Bytes(); }(), DibProblem::BadHeader},
        {"zero width", [&] { Dib d = good; d.width = 0; return d.Bytes(); }(), DibProblem::BadSize},
        {"negative width", [&] { Dib d = good; d.width = -2; return d.Bytes(); }(), DibProblem::BadSize},
        {"zero height", [&] { Dib d = good; d.height = 0; return d.Bytes(); }(), DibProblem::BadSize},
        {"side above the limit", [&] { Dib d = good; d.width = kMaxPastedSide + 1; d.height = 1; return d.Bytes(); }(),
         DibProblem::BadSize},
        // Each side within the limit, the product not; the pixel count would
        // also overflow 32 bits.
        {"too many pixels", [&] { Dib d = good; d.width = d.height = kMaxPastedSide; return d.Bytes(); }(),
         DibProblem::BadSize},
        {"most negative height", [&] { Dib d = good; d.height = INT32_MIN; return d.Bytes(); }(), DibProblem::BadSize},
        {"bit count 2", [&] { Dib d = good; d.bitCount = 2; return d.Bytes(); }(), DibProblem::Unsupported},
        {"JPEG inside", [&] { Dib d = good; d.compression = 4; return d.Bytes(); }(), DibProblem::Unsupported},
        {"bit fields at 24 bits", [&] { Dib d = good; d.compression = 3; d.extra.assign(12, '\0'); return d.Bytes(); }(),
         DibProblem::Unsupported},
        {"masks missing", [&] { Dib d = good; d.bitCount = 32; d.compression = 3; d.pixels.assign(16, '\0'); return d.Bytes(); }(),
         DibProblem::TooShort},
        {"more colours than the bit count allows",
         [&] { Dib d = good; d.bitCount = 1; d.colorsUsed = 3; d.extra.assign(12, '\0'); return d.Bytes(); }(),
         DibProblem::BadHeader},
        {"colour table cut short", [&] { Dib d = good; d.bitCount = 8; d.pixels.assign(8, '\0'); return d.Bytes(); }(),
         DibProblem::TooShort},
        {"run-length without its size", [&] { Dib d = good; d.bitCount = 8; d.compression = 1; d.extra.assign(1024, '\0'); return d.Bytes(); }(),
         DibProblem::BadHeader},
        {"run-length top-down", [&] { Dib d = good; d.bitCount = 8; d.compression = 1; d.sizeImage = 2; d.height = -2; d.extra.assign(1024, '\0'); return d.Bytes(); }(),
         DibProblem::Unsupported},
        {"run-length longer than the data",
         [&] { Dib d = good; d.bitCount = 8; d.compression = 1; d.sizeImage = 100; d.extra.assign(1024, '\0'); d.pixels = std::string("\0\1", 2); return d.Bytes(); }(),
         DibProblem::TooShort},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Old contents in the output show that a refusal clears it.
        std::string bmp = "left over";
        EXPECT_EQ(PackedDibToBmpFile(r.bytes, bmp), r.problem);
        EXPECT_TRUE(bmp.empty());
    }
}

TEST(PastedDib, FullyTransparentScreenshotsAreReadAsOpaque) {
    Dib clear;
    clear.headerSize = 124;
    clear.bitCount = 32;
    clear.compression = 3;
    clear.alphaMask = 0xFF000000;
    // Each fourth byte is the alpha, here 0 in all four pixels; the length is given because of
    // these zero bytes.
    clear.pixels = std::string("\x10\x20\x30\x00\x11\x21\x31\x00\x12\x22\x32\x00\x13\x23\x33\x00", 16);
    std::string bmp;
    ASSERT_EQ(PackedDibToBmpFile(clear.Bytes(), bmp), DibProblem::None);
    // The alpha mask lies at offset 52 of the DIB header, behind the 14 bytes of the file header.
    // Set to 0, it takes the alpha out of the format.
    EXPECT_EQ(Read32(bmp, 14 + 52), 0u);
    EXPECT_EQ(bmp.substr(14 + 124), clear.pixels);  // the colours stay

    // One pixel with alpha: the picture has real transparency and keeps it.
    Dib some = clear;
    some.pixels[15] = '\x80';
    ASSERT_EQ(PackedDibToBmpFile(some.Bytes(), bmp), DibProblem::None);
    EXPECT_EQ(Read32(bmp, 14 + 52), 0xFF000000u);
}

TEST(PastedPictures, NamesAndCleanUpKeepTheNewest) {
    EXPECT_EQ(PastedPictureName(2026, 12, 6, 9, 5, 7, 0), L"paste-20261206-090507.png");
    EXPECT_EQ(PastedPictureName(2026, 12, 6, 9, 5, 7, 2), L"paste-20261206-090507-2.png");

    // The first five follow the pattern, one of them in capitals. The other four must be left
    // alone: a name of another kind, a date of seven digits, a suffix that is no number, another
    // extension.
    std::vector<std::wstring> names = {
        L"paste-20261206-090507-10.png", L"paste-20261206-090507-2.png", L"paste-20261206-090507.png",
        L"PASTE-20251231-235959.PNG",    L"paste-20261207-000000.png",   L"notes.png",
        L"paste-2026120-000000.png",     L"paste-20261206-090507-x.png", L"paste-20261206-090507.jpg",
    };
    // Five pasted pictures; keeping three removes the two oldest, by time,
    // then by number (2 before 10).
    EXPECT_EQ(PastedPicturesToRemove(names, 3, {}),
              (std::vector<std::wstring>{L"PASTE-20251231-235959.PNG", L"paste-20261206-090507.png"}));
    // Keeping one leaves just the newest. Number 2 goes before 10 because the suffixes are
    // compared as numbers; as text, 10 would come first.
    EXPECT_EQ(PastedPicturesToRemove(names, 1, {}),
              (std::vector<std::wstring>{L"PASTE-20251231-235959.PNG", L"paste-20261206-090507.png",
                                         L"paste-20261206-090507-2.png", L"paste-20261206-090507-10.png"}));
    // A picture still listed for a run stays, whatever its age.
    EXPECT_EQ(PastedPicturesToRemove(names, 3, {L"paste-20251231-235959.png"}),
              (std::vector<std::wstring>{L"paste-20261206-090507.png"}));
    // With five to keep, nothing is left to remove. In the check above, the listed name protects
    // its picture although the case differs, and no newer one goes in its place.
    EXPECT_TRUE(PastedPicturesToRemove(names, 5, {}).empty());
}
