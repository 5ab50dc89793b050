// Result files on disk: output folders that runs never share.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "gdiplus_support.h"
#include "output_format.h"
#include "result_files_win.h"
#include "test_support.h"

TEST(OutputFolders, RunsStartedTogetherEachGetAFolderOfTheirOwn) {
    testing_support::TestProfile profile(L"own-folders");
    const std::wstring parent = profile.path(L"out\\results");  // made on first use
    constexpr int kRuns = 8, kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::wstring> folders(kRuns);
        std::vector<bool> made(kRuns);
        std::atomic<int> ready{0};
        std::vector<std::thread> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.emplace_back([&, i] {
                ++ready;
                while (ready < kRuns) std::this_thread::yield();
                std::wstring folder;
                made[i] = CreateOwnOutputFolder(parent, L"kovaOCR", folder);
                folders[i] = folder;
            });
        for (std::thread& t : runs) t.join();
        std::set<std::wstring> distinct(folders.begin(), folders.end());
        EXPECT_EQ(distinct.size(), size_t(kRuns)) << "two runs were given the same folder in round " << round;
        for (int i = 0; i < kRuns; ++i) EXPECT_TRUE(made[i]) << folders[i];
    }
    std::wstring first;
    ASSERT_TRUE(CreateOwnOutputFolder(parent, L"new", first));
    EXPECT_EQ(first, parent + L"\\new");

    // A name taken by a file is skipped; a parent that cannot be made fails.
    ASSERT_TRUE(testing_support::WriteFileBytes(parent + L"\\taken", "x"));
    std::wstring folder;
    ASSERT_TRUE(CreateOwnOutputFolder(parent, L"taken", folder));
    EXPECT_EQ(folder, parent + L"\\taken1");
    EXPECT_FALSE(CreateOwnOutputFolder(parent + L"\\taken\\below", L"kovaOCR", folder));
}

namespace {

// The picture a page's JPEG shows, decoded by GDI+.
std::unique_ptr<Gdiplus::Bitmap> Decoded(const std::string& jpeg) {
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(jpeg.data()), UINT(jpeg.size()));
    if (!stream) return nullptr;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(stream);
    stream->Release();
    return bitmap->GetLastStatus() == Gdiplus::Ok ? std::move(bitmap) : nullptr;
}

int Grey(Gdiplus::Bitmap& picture, int x, int y) {
    Gdiplus::Color c;
    picture.GetPixel(x, y, &c);
    return (c.GetR() * 299 + c.GetG() * 587 + c.GetB() * 114) / 1000;
}

std::wstring Fixture(const wchar_t* name) { return testing_support::ProgramFolder() + L"\\picture-fixtures\\" + name; }

}  // namespace

// The searchable PDF's page shows the picture as the recognizer read it,
// so that the text layer's boxes (in those pixels) lie on their lines: a
// picture stored turned with an orientation tag is upright, one with
// transparency is on the background its ink stands out from.
// A picture seen as stored goes on the page as a JPEG of itself: a PNG
// encoded, a JPEG copied.
TEST(PagePicture, PictureSeenAsStoredIsEncodedOnceOrCopied) {
    GdiplusSession gdiplus;
    testing_support::TestProfile profile(L"page_picture");
    const std::wstring png = profile.path(L"plain.png");
    {
        Gdiplus::Bitmap plain(60, 30, PixelFormat24bppRGB);
        CLSID encoder;
        ASSERT_TRUE(FindPictureEncoder(L"image/png", encoder));
        ASSERT_EQ(plain.Save(png.c_str(), &encoder, nullptr), Gdiplus::Ok);
    }
    kova::output::PagePicture page;
    ASSERT_TRUE(LoadPagePicture(png, page));
    EXPECT_EQ(page.width, 60);
    EXPECT_EQ(page.height, 30);
    ASSERT_TRUE(Decoded(page.jpeg));
    const std::wstring jpeg = profile.path(L"plain.jpg");
    ASSERT_TRUE(testing_support::WriteFileBytes(jpeg, page.jpeg));
    kova::output::PagePicture copied;
    ASSERT_TRUE(LoadPagePicture(jpeg, copied));
    EXPECT_EQ(copied.jpeg, page.jpeg);
}

TEST(PagePicture, IsUprightAndOnTheBackgroundItsInkStandsOutFrom) {
    GdiplusSession gdiplus;
    const std::wstring screenshotPath = testing_support::BinFolder() + L"\\..\\..\\..\\samples\\screenshot.png";
    Gdiplus::Bitmap screenshot(screenshotPath.c_str());
    ASSERT_EQ(screenshot.GetLastStatus(), Gdiplus::Ok);
    for (const wchar_t* turned : {L"turned_5.tif", L"turned_6.tif"}) {
        SCOPED_TRACE(kova::output::ToUtf8(turned));
        kova::output::PagePicture page;
        ASSERT_TRUE(LoadPagePicture(Fixture(turned), page));
        EXPECT_EQ(page.width, 640);
        EXPECT_EQ(page.height, 300);
        std::unique_ptr<Gdiplus::Bitmap> shown = Decoded(page.jpeg);
        ASSERT_TRUE(shown);
        // The screenshot's pixels, but for what the JPEG blurs.
        long difference = 0, samples = 0;
        for (int y = 2; y < 300; y += 7)
            for (int x = 2; x < 640; x += 7, ++samples)
                difference += std::abs(Grey(*shown, x, y) - Grey(screenshot, x, y));
        EXPECT_LT(difference / samples, 8);
    }
    const struct {
        const wchar_t* picture;
        int background;
    } transparent[] = {{L"black_text.png", 255}, {L"white_text.png", 0}, {L"black_text.gif", 255}};
    for (const auto& c : transparent) {
        SCOPED_TRACE(kova::output::ToUtf8(c.picture));
        kova::output::PagePicture page;
        ASSERT_TRUE(LoadPagePicture(Fixture(c.picture), page));
        std::unique_ptr<Gdiplus::Bitmap> shown = Decoded(page.jpeg);
        ASSERT_TRUE(shown);
        // The margin is background, the title's ink (row 100 of the page) is not.
        EXPECT_NEAR(Grey(*shown, 5, 5), c.background, 8);
        int inked = 0;
        for (int x = 0; x < int(shown->GetWidth()); ++x) inked += std::abs(Grey(*shown, x, 100) - c.background) > 128;
        EXPECT_GT(inked, 10);
    }
}
