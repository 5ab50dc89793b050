// Shrunk upload copies with GDI+ under Wine.
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "image_shrink.h"
#include "md5.h"
#include "text_encoding.h"
#include "test_support.h"

namespace {

// GDI+ is started once for the suite because the bitmaps in these tests need it running. The
// compress folder is removed after each test, so no test finds the copies of an earlier one.
class ImageShrinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(token); }
    void TearDown() override { RemoveCompressFolder(); }

    // A picture of one colour, so that the copy shows whether it was drawn.
    static std::unique_ptr<Gdiplus::Bitmap> Picture(int w, int h, Gdiplus::PixelFormat format = PixelFormat24bppRGB) {
        auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, format);
        // GDI+ cannot draw on an indexed bitmap through Graphics, so such pictures stay as they
        // were created, without the colour.
        if (!Gdiplus::IsIndexedPixelFormat(format)) {
            Gdiplus::Graphics g(bitmap.get());
            g.Clear(Gdiplus::Color(255, 200, 30, 40));
        }
        return bitmap;
    }

    static inline ULONG_PTR token = 0;
};

struct Loaded {
    UINT width = 0, height = 0;
    Gdiplus::Color center;
    std::string head;  // first bytes of the file
};

Loaded Load(const std::wstring& path) {
    Loaded l;
    const std::wstring& wide = path;
    l.head = testing_support::ReadFileBytes(wide).substr(0, 8);
    // GDI+ keeps the file open while the bitmap lives. The bitmap is local, so the file is
    // released on return and the next copy can replace it.
    Gdiplus::Bitmap bitmap(wide.c_str());
    l.width = bitmap.GetWidth();
    l.height = bitmap.GetHeight();
    // A file that cannot be opened gives size 0 and has no centre to read; the size checks of the
    // caller then fail.
    if (l.width && l.height) bitmap.GetPixel(l.width / 2, l.height / 2, &l.center);
    return l;
}

// Eight bytes, the same number that Load keeps in head.
const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);

}  // namespace

// Checks the digest function alone, against well-known values; the next test checks how the digest
// is used in the path.
TEST_F(ImageShrinkTest, Md5OfTheSourcePathNamesTheFolder) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
}

TEST_F(ImageShrinkTest, CopiesHaveTheScaledSizeAndArePng) {
    // At limit 4096 the longer side becomes 4000, and 4000 / 5000 * 3000 = 2400. The 1500 x 1100
    // case and its turned twin cover both branches of the calculation. 10000 x 1 would end with a
    // height of 0, and 2048 does not exceed its own limit, so neither gets a copy.
    struct Case {
        int w, h, limit;
        UINT expectedW, expectedH;  // 0: no copy
    } cases[] = {
        {5000, 3000, 4096, 4000, 2400},
        {1500, 1100, 1024, 928, 680},
        {1100, 1500, 1024, 680, 928},
        {10000, 1, 4096, 0, 0},
        {2048, 2048, 2048, 0, 0},
    };
    // A name outside code page 936 keeps its name in the compress folder.
    const std::wstring source = L"C:\\pictures\\scan café 1.jpg";
    // The digest is taken over the UTF-8 form of the path, which keeps it independent of the
    // system's code page.
    const std::string digest = Md5Hex(WideToUTF8(source));
    ASSERT_EQ(digest.size(), 32u);
    // Widening byte by byte is enough for the digest, as it holds hex digits only. The file name,
    // extension included, is that of the source.
    const std::wstring expectedPath = CompressFolder() + std::wstring(digest.begin(), digest.end()) + L"\\scan café 1.jpg";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.limit));
        auto picture = Picture(c.w, c.h);
        std::wstring copy = ShrinkImageForUpload(*picture, source, c.limit);
        if (c.expectedW == 0) {
            EXPECT_EQ(copy, L"");
            continue;
        }
        // Stops the test here, as the checks below would otherwise load the wrong file.
        ASSERT_EQ(copy, expectedPath);
        Loaded l = Load(copy);
        EXPECT_EQ(l.head, kPngSignature);  // PNG behind the .jpg name
        EXPECT_EQ(l.width, c.expectedW);
        EXPECT_EQ(l.height, c.expectedH);
        // The colour that Picture fills in; a copy of the right size that was never drawn would
        // fail here.
        EXPECT_EQ(l.center.GetR(), 200);
        EXPECT_EQ(l.center.GetG(), 30);
        EXPECT_EQ(l.center.GetB(), 40);
    }
    // The same source again replaced the earlier copy: the last one above was 680 x 928.
    EXPECT_EQ(Load(expectedPath).width, 680u);
}

TEST_F(ImageShrinkTest, IndexedPicturesAreDrawnIntoARgbCopy) {
    // Palettes of 256, 2 and 16 colours. Only the size is checked, since Picture leaves indexed
    // bitmaps unfilled.
    for (Gdiplus::PixelFormat format : {PixelFormat8bppIndexed, PixelFormat1bppIndexed, PixelFormat4bppIndexed}) {
        auto picture = Picture(3000, 20, format);
        std::wstring copy = ShrinkImageForUpload(*picture, L"D:\\indexed.gif", 1024);
        ASSERT_FALSE(copy.empty()) << format;
        Loaded l = Load(copy);
        EXPECT_EQ(l.width, 928u);
        EXPECT_EQ(l.height, 6u);  // 928 / 3000 * 20 = 6.19
    }
}

TEST_F(ImageShrinkTest, LimitComesFromTheSettingAndTheFolderIsRemovedAtExit) {
    // The call below passes no limit, so this setting decides: 2048 - 96 = 1952. The value stays
    // in the shared settings after the test.
    Settings().maxImageSize = 2048;
    auto picture = Picture(3000, 100);
    std::wstring copy = ShrinkImageForUpload(*picture, L"E:\\wide.png");
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(Load(copy).width, 1952u);

    RemoveCompressFolder();
    EXPECT_FALSE(testing_support::FileExists(CompressFolder()));
    // The path without its last nine characters must still exist, so the removal may not reach
    // further up than the compress folder.
    EXPECT_TRUE(testing_support::FileExists(CompressFolder().substr(0, CompressFolder().size() - 9)));
}

namespace {

std::wstring Fixture(const wchar_t* name) { return testing_support::ProgramFolder() + L"\\picture-fixtures\\" + name; }

int GreyAt(Gdiplus::Bitmap& picture, int x, int y) {
    Gdiplus::Color c;
    picture.GetPixel(x, y, &c);
    // The weights add up to 1000, so pure white gives exactly 255 and pure black 0.
    return (c.GetR() * 299 + c.GetG() * 587 + c.GetB() * 114) / 1000;
}

}  // namespace

// The service reads a picture as a person sees it: one stored turned with
// an orientation tag goes upright, one with transparency on the background
// its ink stands out from; an upright opaque one goes as it is, byte for byte.
TEST_F(ImageShrinkTest, UploadIsUprightAndOpaque) {
    const std::wstring screenshot = testing_support::BinFolder() + L"\\..\\..\\..\\samples\\screenshot.png";
    const struct {
        std::wstring file;
        bool replaced;
        UINT width, height;
        // Dark ink is expected on white, 255, and light ink on black, 0. The turned files are
        // compared with the screenshot itself instead.
        int cornerGrey;  // -1: not looked at
    } cases[] = {
        {screenshot, false, 640, 300, -1},
        {Fixture(L"turned_6.tif"), true, 640, 300, -1},
        {Fixture(L"turned_5.tif"), true, 640, 300, -1},
        {Fixture(L"black_text.png"), true, 1240, 900, 255},
        {Fixture(L"white_text.png"), true, 1240, 900, 0},
        {Fixture(L"black_text.gif"), true, 1240, 900, 255},
    };
    // The reference for the turned files, which must show the same 640 x 300 pixels once upright.
    Gdiplus::Bitmap upright(screenshot.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUTF8(c.file));
        const std::string original = testing_support::ReadFileBytes(c.file);
        // A working copy, because UprightForUpload replaces the bytes in place and its result
        // tells whether it did.
        std::string bytes = original;
        ASSERT_EQ(UprightForUpload(bytes), c.replaced);
        if (!c.replaced) {
            // Compared as a plain condition, so that a failure does not print the whole binary
            // content.
            EXPECT_TRUE(bytes == original);
            continue;
        }
        EXPECT_EQ(bytes.substr(0, 8), kPngSignature);
        const std::wstring sent = CompressFolder() + L"sent.png";
        // The folder may not exist yet, as TearDown removes it. The result is ignored because
        // later rounds find it already there. The path is passed without its trailing backslash.
        CreateDirectoryW(CompressFolder().substr(0, CompressFolder().size() - 1).c_str(), nullptr);
        ASSERT_TRUE(testing_support::WriteFileBytes(sent, bytes));
        // Ends with each round, which frees sent.png for the next one to overwrite.
        Gdiplus::Bitmap picture(sent.c_str());
        EXPECT_EQ(picture.GetWidth(), c.width);
        EXPECT_EQ(picture.GetHeight(), c.height);
        if (c.cornerGrey >= 0) {
            EXPECT_EQ(GreyAt(picture, 3, 3), c.cornerGrey);
        } else {
            // Lossless: the screenshot's own pixels.
            int differing = 0;
            // Every fifth pixel in both directions, 60 rows of 128, is enough to reveal a wrong
            // turn or mirroring without reading the whole picture.
            for (int y = 0; y < 300; y += 5)
                for (int x = 0; x < 640; x += 5) differing += GreyAt(picture, x, y) != GreyAt(upright, x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST_F(ImageShrinkTest, ShrunkCopyOfATurnedPictureIsUpright) {
    Gdiplus::Bitmap turned(Fixture(L"turned_6.tif").c_str());
    // Loading does not apply the orientation tag, so the width is still the stored one.
    ASSERT_EQ(turned.GetWidth(), 300u);  // as stored
    // The stored height of 640 is the longer side and becomes 320 - 96 = 224; the width follows as
    // 224 / 640 * 300 = 105. Turning then swaps the two.
    std::wstring copy = ShrinkImageForUpload(turned, L"F:\\photo.tif", 320);
    ASSERT_FALSE(copy.empty());
    Loaded l = Load(copy);
    // The stored 300 x 640 shrinks to 105 x 224 and is turned.
    EXPECT_EQ(l.width, 224u);
    EXPECT_EQ(l.height, 105u);
}
