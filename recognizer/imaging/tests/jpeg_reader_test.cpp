/*
 * Checks the JPEG reader against libjpeg's own decoding, then how broken input surfaces, and
 * finally the open, mode and extension rules seen through the BMP reader. The JpegReader tests
 * share one list of captured messages, refilled by a hook while each test runs, so an error can be
 * checked both as errorText() and as what would have been shown. The ReaderCommon tests install no
 * hook and look at return values, error texts, format bits and exceptions.
 */
#include <gtest/gtest.h>

#include "reader_message.h"
#include "readers.h"
#include "test_pictures.h"

namespace kova::imaging::testing {
namespace {

struct Shown {
  std::string text, title;
  unsigned style;
};
// The hook is a lambda without captures, so it needs a place outside the fixture object to store
// messages; SetUp empties the list so that one test's messages cannot satisfy the next.
std::vector<Shown> gShown;

class JpegReader : public ::testing::Test {
 protected:
  void SetUp() override {
    gShown.clear();
    SetReaderMessageHook([](const std::string& text, const char* title, unsigned style) {
      // A null title is stored as an empty string, because building a std::string from a null
      // pointer is undefined.
      gShown.push_back({text, title ? title : "", style});
    });
  }
  // Removing the hook keeps later tests, which do not use this fixture, from adding to the list.
  void TearDown() override { SetReaderMessageHook(nullptr); }
};

TEST_F(JpegReader, DecodesLikeLibjpegWithGreyAsThreeEqualComponents) {
  for (int components : {3, 1}) {
    SCOPED_TRACE(components);
    Bytes file = MakeJpeg(77, 41, components);
    ASSERT_FALSE(file.empty());
    uint32_t w = 0, h = 0;
    int n = 0;
    Bytes reference;
    ASSERT_TRUE(LibJpegDecode(file, w, h, n, reference));
    JpegFileReader reader(file.data(), file.size());
    EXPECT_EQ(reader.GetSizeWord(), 0u);  // nothing is known before decoding
    ImageBlockHandle block = reader.ReadImage();
    ASSERT_TRUE(block) << reader.errorText();
    // Width sits in the low 16 bits and height in the high 16: 77 + 41 × 65536 = 2687053.
    EXPECT_EQ(reader.GetSizeWord(), 77u | 41u << 16);
    EXPECT_EQ(reader.bitsPerPixel(), 24u);
    EXPECT_EQ(reader.photometric(), kPhotometricRgb);
    // The compression code starts at bit 10 of the format word. The two lowest bits, checked next,
    // are open (bit 0) and extension matches (bit 1); both are set here although the reader was
    // given memory and no file name.
    EXPECT_EQ(block->header().formatWord >> 10, uint32_t(kCompressionJpeg));
    EXPECT_EQ(block->header().formatWord & 3, 3u);
    ASSERT_EQ(block->size(), kImageBlockHeaderSize + size_t(77) * 41 * 3);
    // Counting the differences gives one failure per picture instead of thousands. For grey, n is
    // 1 and the three output bytes are compared with the same reference byte.
    size_t wrong = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i)
      for (int c = 0; c < 3; ++c) wrong += block->pixels()[3 * i + size_t(c)] != reference[i * size_t(n) + (n == 1 ? 0 : size_t(c))];
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(block->header().resolutionUnit, 5);
    EXPECT_EQ(block->header().xResolutionNumerator, 300u);
    EXPECT_EQ(block->header().yResolutionNumerator, 300u);
    EXPECT_TRUE(gShown.empty());
  }
}

TEST_F(JpegReader, BrokenDataShowsTheLibraryMessageAndFails) {
  Bytes file = MakeJpeg(32, 32, 3);
  // Twenty bytes hold the start marker (2) and the JFIF segment (18), so no frame header or table
  // is left to decode from.
  file.resize(20);  // the header is cut
  JpegFileReader reader(file.data(), file.size());
  EXPECT_FALSE(reader.ReadImage());
  EXPECT_EQ(reader.errorText(), "Error read jpeg file.");
  // A warning about the cut data may come first; the fatal error ends it.
  ASSERT_FALSE(gShown.empty());
  EXPECT_EQ(gShown.back().title, "JPEG Fatal Error");
  EXPECT_EQ(gShown.back().style, kMessageIconError);
  EXPECT_FALSE(gShown.back().text.empty());
}

TEST_F(JpegReader, NotAJpegAtAllFails) {
  Bytes file = {'B', 'M', 0, 0, 0, 0};
  JpegFileReader reader(file.data(), file.size());
  EXPECT_FALSE(reader.ReadImage());
  EXPECT_EQ(reader.errorText(), "Error read jpeg file.");
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].title, "JPEG Fatal Error");
}

TEST_F(JpegReader, CutScanDataIsAWarningAndThePictureStillArrives) {
  Bytes file = MakeJpeg(64, 64, 3);
  // Two thirds of the file are kept, so decoding starts and then runs out of data. The title "JPEG
  // Error" marks the message as a warning, where a fatal one says "JPEG Fatal Error".
  file.resize(file.size() * 2 / 3);
  JpegFileReader reader(file.data(), file.size());
  EXPECT_TRUE(reader.ReadImage());
  ASSERT_FALSE(gShown.empty());
  EXPECT_EQ(gShown[0].title, "JPEG Error");
}

TEST_F(JpegReader, EmptyFileCannotBeOpened) {
  TempDir dir;
  std::string path = dir.Write("empty.jpg", {});
  JpegFileReader reader(path, kOpenShareDenyWrite);
  EXPECT_FALSE(reader.ReadImage());
  EXPECT_EQ(reader.errorText(), "Error read jpeg file.");
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].text, "JPEG :\nCan't open " + path + "\n");
}

TEST(ReaderCommon, ModeAndOpenStateAreCheckedBeforeReading) {
  TempDir dir;
  Bytes bmp = MakeBmp({});
  std::string path = dir.Write("a.bmp", bmp);
  // The mode is tested first: this reader has a file open, yet reading is refused because it was
  // opened for writing.
  BmpFileReader writer(path, kOpenWrite | kOpenCreate);
  EXPECT_FALSE(writer.ReadImage());
  EXPECT_EQ(writer.errorText(), "file reading not allowed .");

  BmpFileReader closed(path, kOpenShareDenyWrite);
  closed.CloseImageFile();
  EXPECT_EQ(closed.GetFormatWord() & 1, 0u);
  EXPECT_FALSE(closed.ReadImage());
  EXPECT_EQ(closed.errorText(), "no file opened .");

  // A failed open throws from the constructor, whereas the refusals above come back from ReadImage
  // as an empty result with errorText().
  EXPECT_THROW(BmpFileReader(dir.path().string() + "/missing.bmp", kOpenShareDenyWrite), FileOpenError);
  EXPECT_THROW(BmpFileReader(std::string(200, 'a') + ".bmp", kOpenShareDenyWrite), FileOpenError);
}

TEST(ReaderCommon, ExtensionMatchIgnoresCase) {
  TempDir dir;
  Bytes bmp = MakeBmp({.pixelData = Bytes(24, 0)});
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {{"a.bmp", true}, {"B.BMP", true}, {"c.Bmp", true}, {"d.bmpx", false}, {"e.dib", false}};
  for (const Case& c : cases) {
    BmpFileReader reader(dir.Write(c.name, bmp), kOpenShareDenyWrite);
    EXPECT_EQ(reader.extensionMatches(), c.matches) << c.name;
    EXPECT_EQ((reader.GetFormatWord() >> 1) & 1, c.matches ? 1u : 0u) << c.name;
    EXPECT_TRUE(reader.ReadImage()) << c.name;  // the content decides, not the name
  }
}

}  // namespace
}  // namespace kova::imaging::testing
