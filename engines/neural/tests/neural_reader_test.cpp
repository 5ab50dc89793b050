// The neural reader with the real runtime and models on rendered everyday
// pictures (bench/recognition/make_corpus.py): what it reads, where, and how
// it fails when the runtime or a model is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "neural_reader.h"
#include "page_turn.h"

using namespace kova::neural;

namespace {

GreyImage ReadPgm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P5" || width <= 0 || height <= 0 || maxValue != 255) return GreyImage();
    GreyImage image(width, height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), std::streamsize(image.pixels.size()));
    return in ? image : GreyImage();
}

std::u32string Decode(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t code = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + size_t(k) < utf8.size(); ++k) code = (code << 6) | (utf8[i + size_t(k)] & 0x3F);
        out += code;
        i += size_t(n);
    }
    return out;
}

std::u32string WithoutSpaces(std::u32string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char32_t c) { return c == U' ' || c == U'\n' || c == U'\r'; }),
            s.end());
    return s;
}

size_t EditDistance(const std::u32string& a, const std::u32string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
}

std::string Truth(const std::string& name) {
    std::ifstream in(std::string(KOVA_NEURAL_CORPUS) + name + ".txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::u32string LineText(const ReadLine& line) {
    std::u32string s;
    for (const ReadCharacter& c : line.characters) s += c.code;
    return s;
}

class NeuralReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        reader_ = new NeuralReader;
        std::string reason;
        opened_ = reader_->Open(KOVA_NEURAL_RUNTIME, KOVA_NEURAL_MODELS, reason);
        reason_ = reason;
    }
    static void TearDownTestSuite() { delete reader_; }
    void SetUp() override { ASSERT_TRUE(opened_) << reason_; }

    std::vector<ReadLine> Read(const GreyImage& picture) {
        std::vector<ReadLine> lines;
        std::string reason;
        EXPECT_TRUE(reader_->Read(picture, 0, 0, picture.width, picture.height, lines, reason)) << reason;
        return lines;
    }

    static NeuralReader* reader_;
    static bool opened_;
    static std::string reason_;
};
NeuralReader* NeuralReaderTest::reader_ = nullptr;
bool NeuralReaderTest::opened_ = false;
std::string NeuralReaderTest::reason_;

}  // namespace

// The errors allowed on each picture are the ones today's build makes: one
// more fails. Raising a bound is an edit of this table with its reason.
TEST_F(NeuralReaderTest, EverydayPicturesAreReadWithoutNewErrors) {
    const struct {
        const char* picture;
        size_t errors;
    } budgets[] = {{"ui_light", 0}, {"ui_dark", 0}, {"chat", 0}, {"article", 1}, {"receipt", 0}, {"photo_page", 0},
                   {"vertical_poem", 1}};
    for (const auto& b : budgets) {
        GreyImage picture = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + b.picture + ".pgm");
        ASSERT_FALSE(picture.Empty()) << b.picture;
        std::u32string read;
        for (const ReadLine& line : Read(picture)) read += LineText(line) + U"\n";
        std::u32string truth = WithoutSpaces(Decode(Truth(b.picture)));
        ASSERT_FALSE(truth.empty());
        EXPECT_LE(EditDistance(WithoutSpaces(read), truth), b.errors) << b.picture;
    }
}

TEST_F(NeuralReaderTest, LinesInReadingOrderWithoutSpacesInsideChinese) {
    GreyImage picture = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + "article.pgm");
    std::vector<ReadLine> lines = Read(picture);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(LineText(lines[0]), U"公交线路调整通知");
    EXPECT_EQ(LineText(lines[2]), U"为方便市民夜间出行，自12月1日起新增夜班线路N12路，");
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i].box.top, lines[i - 1].box.top) << i;
    // Every character lies on its line.
    for (const ReadLine& line : lines)
        for (const ReadCharacter& c : line.characters) {
            EXPECT_GE(c.box.left, line.box.left);
            EXPECT_LE(c.box.right, line.box.right);
        }
}

TEST_F(NeuralReaderTest, LargePictureBeyondTheDetectorLimitKeepsPictureCoordinates) {
    GreyImage article = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + "article.pgm");
    ASSERT_FALSE(article.Empty());
    // The article enlarged twice into a 2400 × 1600 page, at (600, 500).
    GreyImage page(2400, 1600, 255);
    for (int y = 0; y < article.height * 2; ++y)
        for (int x = 0; x < article.width * 2; ++x) page.At(600 + x, 500 + y) = article.At(x / 2, y / 2);
    std::vector<ReadLine> lines = Read(page);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(LineText(lines[0]), U"公交线路调整通知");
    EXPECT_NEAR(lines[0].box.left, 600 + 2 * 24, 16);
    EXPECT_NEAR(lines[0].box.top, 500 + 2 * 18, 20);
    // A rectangle of the page is read in page coordinates as well.
    std::vector<ReadLine> part;
    std::string reason;
    ASSERT_TRUE(reader_->Read(page, 500, 400, 2400, 1000, part, reason)) << reason;
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(LineText(part[0]), U"公交线路调整通知");
    // The two readings run the detector at different scales: a few of its pixels apart at most.
    EXPECT_NEAR(part[0].box.left, lines[0].box.left, 6);
}

TEST_F(NeuralReaderTest, LineLongerThanTheRecognizerInputComesOutWhole) {
    GreyImage article = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + "article.pgm");
    std::vector<ReadLine> lines = Read(article);
    ASSERT_GE(lines.size(), 3u);
    const std::u32string sentence = U"为方便市民夜间出行，自12月1日起新增夜班线路N12路，";
    ASSERT_EQ(LineText(lines[2]), sentence);
    // That line six times in a row, a character's gap apart: about 160
    // characters, far wider than the recognizer's input at its height.
    const Bounds& b = lines[2].box;
    int left = std::max(0, int(b.left) - 2), right = std::min(article.width, int(b.right) + 2);
    int top = std::max(0, int(b.top) - 6), bottom = std::min(article.height, int(b.bottom) + 6);
    const int gap = 16, copies = 6, width = right - left;
    GreyImage page((width + gap) * copies + 40, bottom - top + 40, 255);
    for (int k = 0; k < copies; ++k)
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) page.At(20 + k * (width + gap) + x - left, 20 + y - top) = article.At(x, y);
    std::u32string read;
    for (const ReadLine& line : Read(page)) read += LineText(line);
    std::u32string truth;
    for (int k = 0; k < copies; ++k) truth += sentence;
    // Today's build reads it without an error; one fails.
    EXPECT_EQ(EditDistance(WithoutSpaces(read), WithoutSpaces(truth)), 0u)
        << "read " << read.size() << " of " << truth.size() << " characters";
}

// Where a box of the upright picture lies on the picture turned clockwise
// by `quarters` (`width` × `height` upright).
Bounds OnTurnedPicture(const Bounds& b, int quarters, float width, float height) {
    switch (quarters) {
        case 1: return Bounds{height - b.bottom, b.left, height - b.top, b.right};
        case 2: return Bounds{width - b.right, height - b.bottom, width - b.left, height - b.top};
        case 3: return Bounds{b.top, width - b.right, b.bottom, width - b.left};
        default: return b;
    }
}

// A page scanned sideways or upside down reads as it does upright: the same
// text in the same order, at today's error counts, with the line boxes on
// the picture as it is.
TEST_F(NeuralReaderTest, TurnedPagesReadAsUpright) {
    const struct {
        const char* picture;
        size_t errors;
    } budgets[] = {{"article", 1}, {"receipt", 0}, {"menu_light", 0}, {"release_notes", 0}};
    for (const auto& b : budgets) {
        GreyImage upright = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + b.picture + ".pgm");
        ASSERT_FALSE(upright.Empty()) << b.picture;
        const std::vector<ReadLine> uprightLines = Read(upright);
        ASSERT_FALSE(uprightLines.empty()) << b.picture;
        const std::u32string truth = WithoutSpaces(Decode(Truth(b.picture)));
        for (int quarters = 1; quarters < 4; ++quarters) {
            const std::vector<ReadLine> lines = Read(Turned(upright, quarters));
            ASSERT_EQ(lines.size(), uprightLines.size()) << b.picture << " turned " << quarters;
            std::u32string read;
            for (const ReadLine& line : lines) read += LineText(line) + U"\n";
            EXPECT_LE(EditDistance(WithoutSpaces(read), truth), b.errors) << b.picture << " turned " << quarters;
            EXPECT_EQ(LineText(lines[0]), LineText(uprightLines[0])) << b.picture << " turned " << quarters;
            const Bounds expected =
                OnTurnedPicture(uprightLines[0].box, quarters, float(upright.width), float(upright.height));
            const Bounds& box = lines[0].box;
            EXPECT_NEAR(box.left, expected.left, 6) << b.picture << " turned " << quarters;
            EXPECT_NEAR(box.top, expected.top, 6) << b.picture << " turned " << quarters;
            EXPECT_NEAR(box.right, expected.right, 6) << b.picture << " turned " << quarters;
            EXPECT_NEAR(box.bottom, expected.bottom, 6) << b.picture << " turned " << quarters;
        }
    }
}

TEST_F(NeuralReaderTest, EmptyAndOnePixelPicturesGiveNoLines) {
    EXPECT_TRUE(Read(GreyImage(1, 1, 255)).empty());
    EXPECT_TRUE(Read(GreyImage(800, 1, 0)).empty());
    EXPECT_TRUE(Read(GreyImage(300, 200, 255)).empty());
    std::vector<ReadLine> lines;
    std::string reason;
    EXPECT_TRUE(reader_->Read(GreyImage(), 0, 0, 0, 0, lines, reason));
    EXPECT_TRUE(lines.empty());
}

TEST(NeuralReaderOpen, MissingRuntimeOrModelIsAReasonNotACrash) {
    struct Case {
        std::string runtime, models, mentions;
    } cases[] = {
        {"/nonexistent/libonnxruntime.so.1", KOVA_NEURAL_MODELS, "libonnxruntime"},
        {KOVA_NEURAL_RUNTIME, "/nonexistent/", "ppocr_keys_v1.txt"},
    };
    for (const Case& c : cases) {
        NeuralReader reader;
        std::string reason;
        EXPECT_FALSE(reader.Open(c.runtime, c.models, reason));
        EXPECT_NE(reason.find(c.mentions), std::string::npos) << reason;
        EXPECT_FALSE(reader.IsOpen());
        std::vector<ReadLine> lines;
        EXPECT_FALSE(reader.Read(GreyImage(10, 10), 0, 0, 10, 10, lines, reason));
    }
}

// Loading in the background: what fails there is told by Finish, the
// reader cannot read before it, and a reader dropped while loading waits.
TEST(NeuralReaderOpen, BackgroundLoadingTellsItsFailureAtFinish) {
    const std::filesystem::path keysOnly = std::filesystem::temp_directory_path() / "kova_neural_keys_only";
    std::filesystem::create_directories(keysOnly);
    std::filesystem::copy_file(std::string(KOVA_NEURAL_MODELS) + kKeyFile, keysOnly / kKeyFile,
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        std::string runtime, models, mentions;
    } cases[] = {
        {"/nonexistent/libonnxruntime.so.1", KOVA_NEURAL_MODELS, "libonnxruntime"},
        {KOVA_NEURAL_RUNTIME, keysOnly.string() + "/", kDetectorModel},
    };
    for (const Case& c : cases) {
        NeuralReader reader;
        std::string reason;
        ASSERT_TRUE(reader.Begin(c.runtime, c.models, reason)) << reason;
        std::vector<ReadLine> lines;
        EXPECT_FALSE(reader.Read(GreyImage(10, 10), 0, 0, 10, 10, lines, reason));  // not finished
        EXPECT_FALSE(reader.Finish(reason));
        EXPECT_NE(reason.find(c.mentions), std::string::npos) << reason;
        std::string again;
        EXPECT_FALSE(reader.Finish(again));  // asked twice: the same answer
        EXPECT_EQ(again, reason);
        EXPECT_FALSE(reader.IsOpen());
    }
    std::filesystem::remove_all(keysOnly);
    {
        NeuralReader dropped;
        std::string reason;
        ASSERT_TRUE(dropped.Begin(KOVA_NEURAL_RUNTIME, KOVA_NEURAL_MODELS, reason)) << reason;
    }  // destroyed while its models load (the fixture's Open is Begin and Finish that succeed)
}

// The detector is announced before the line recognizer has loaded: a region
// can be read as soon as the detector is there, and reads what a fully
// opened reader reads; a line recognizer that fails to load is told by the
// first Read that needs it, and by Finish.
TEST(NeuralReaderOpen, ReadingStartsWithTheDetectorAndWaitsForTheRecognizer) {
    const GreyImage picture = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + "article.pgm");
    ASSERT_FALSE(picture.Empty());
    std::string reason;
    NeuralReader opened;
    ASSERT_TRUE(opened.Open(KOVA_NEURAL_RUNTIME, KOVA_NEURAL_MODELS, reason)) << reason;
    std::vector<ReadLine> expected;
    ASSERT_TRUE(opened.Read(picture, 0, 0, picture.width, picture.height, expected, reason)) << reason;
    ASSERT_FALSE(expected.empty());

    NeuralReader early;
    ASSERT_TRUE(early.Begin(KOVA_NEURAL_RUNTIME, KOVA_NEURAL_MODELS, reason)) << reason;
    ASSERT_TRUE(early.WaitForDetector(reason)) << reason;
    std::vector<ReadLine> lines;
    ASSERT_TRUE(early.Read(picture, 0, 0, picture.width, picture.height, lines, reason)) << reason;
    EXPECT_TRUE(early.IsOpen());
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(LineText(lines[i]), LineText(expected[i])) << i;

    // The same folder without the recognizer's model.
    const std::filesystem::path noRecognizer = std::filesystem::temp_directory_path() / "kova_neural_no_recognizer";
    std::filesystem::create_directories(noRecognizer);
    for (std::string name : {std::string(kKeyFile), std::string(kDetectorModel), PreparedName(kDetectorModel)})
        if (std::filesystem::exists(std::string(KOVA_NEURAL_MODELS) + name))
            std::filesystem::copy_file(std::string(KOVA_NEURAL_MODELS) + name, noRecognizer / name,
                                       std::filesystem::copy_options::overwrite_existing);
    NeuralReader halfway;
    ASSERT_TRUE(halfway.Begin(KOVA_NEURAL_RUNTIME, noRecognizer.string() + "/", reason)) << reason;
    ASSERT_TRUE(halfway.WaitForDetector(reason)) << reason;
    lines.clear();
    EXPECT_TRUE(halfway.Read(GreyImage(40, 40, 255), 0, 0, 40, 40, lines, reason)) << reason;  // nothing to read
    EXPECT_TRUE(lines.empty());
    reason.clear();
    EXPECT_FALSE(halfway.Read(picture, 0, 0, picture.width, picture.height, lines, reason));
    EXPECT_NE(reason.find(kRecognizerModel), std::string::npos) << reason;
    EXPECT_TRUE(lines.empty());
    std::string again;
    EXPECT_FALSE(halfway.Finish(again));
    EXPECT_EQ(again, reason);
    EXPECT_FALSE(halfway.IsOpen());
    EXPECT_FALSE(halfway.WaitForDetector(again));  // loading is over: the failure stands
    std::filesystem::remove_all(noRecognizer);
}

// What only saves time changes nothing read: the prepared models (ORT
// format, optimised once by the build) against the published .onnx files,
// and lines read on one thread or on several: the same characters in the
// same places.
TEST_F(NeuralReaderTest, FasterReadingSettingsReadTheSame) {
    struct Case {
        const char* what;
        bool usePrepared;
        int lineThreads;
    } cases[] = {{"published models", false, 2}, {"one line at a time", true, 1}, {"four threads", true, 4}};
    for (const Case& c : cases) {
        NeuralReader other;
        other.settings.usePrepared = c.usePrepared;
        other.settings.lineThreads = c.lineThreads;
        std::string reason;
        ASSERT_TRUE(other.Open(KOVA_NEURAL_RUNTIME, KOVA_NEURAL_MODELS, reason)) << reason;
        for (const char* name : {"receipt", "photo_page", "ui_dark", "chat"}) {
            GreyImage picture = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + name + ".pgm");
            ASSERT_FALSE(picture.Empty()) << name;
            std::vector<ReadLine> ours = Read(picture), theirs;
            ASSERT_TRUE(other.Read(picture, 0, 0, picture.width, picture.height, theirs, reason)) << reason;
            ASSERT_EQ(ours.size(), theirs.size()) << c.what << ", " << name;
            ASSERT_FALSE(ours.empty()) << name;
            for (size_t i = 0; i < ours.size(); ++i) {
                EXPECT_EQ(LineText(ours[i]), LineText(theirs[i])) << c.what << ", " << name << " line " << i;
                ASSERT_EQ(ours[i].characters.size(), theirs[i].characters.size());
                for (size_t k = 0; k < ours[i].characters.size(); ++k) {
                    EXPECT_NEAR(ours[i].characters[k].box.left, theirs[i].characters[k].box.left, 0.01f);
                    EXPECT_NEAR(ours[i].characters[k].confidence, theirs[i].characters[k].confidence, 1e-4f);
                }
            }
        }
    }
}

// A prepared model that is missing, damaged or cut short is passed over for
// the .onnx, with the reason in the note, and the model reads as it should.
TEST(NeuralModelOpen, PreparedModelMissingOrDamagedFallsBackToTheOnnx) {
    namespace fs = std::filesystem;
    const std::string models = KOVA_NEURAL_MODELS;
    const std::string prepared = PreparedName(kRecognizerModel);
    ASSERT_EQ(prepared, "ch_PP-OCRv4_rec_infer.ort");
    std::vector<char> good;
    ASSERT_TRUE(ReadModelFile(models + prepared, good)) << "the build writes " << models + prepared;

    OnnxRuntime runtime;
    std::string reason;
    ASSERT_TRUE(runtime.Load(KOVA_NEURAL_RUNTIME, reason)) << reason;
    // One line of grey-ish noise, and what the published model makes of it.
    Tensor line;
    line.shape = {1, 3, 48, 96};
    line.values.resize(3 * 48 * 96);
    for (size_t i = 0; i < line.values.size(); ++i) line.values[i] = float((i * 2654435761u) % 1000) / 500.f - 1.f;
    OnnxModel reference;
    Tensor expected;
    ASSERT_TRUE(reference.Open(runtime, models + kRecognizerModel, reason)) << reason;
    ASSERT_TRUE(reference.Run(line, expected, reason)) << reason;

    const fs::path folder = fs::temp_directory_path() / "kova_neural_prepared";
    fs::create_directories(folder);
    fs::copy_file(models + kRecognizerModel, folder / kRecognizerModel, fs::copy_options::overwrite_existing);
    auto write = [&](const std::vector<char>& bytes) {
        std::ofstream(folder / prepared, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    };
    std::vector<char> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 131 + 7);
    std::vector<char> damaged = good;  // the tables at the front of the file overwritten
    for (size_t i = 8; i < 4096 && i < damaged.size(); ++i) damaged[i] = char(0xA5);
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* note;  // how the note starts
    } cases[] = {
        {"good", [&] { write(good); }, "prepared"},
        {"missing", [&] { fs::remove(folder / prepared); }, "no ch_PP-OCRv4_rec_infer.ort"},
        {"empty", [&] { write({}); }, "no ch_PP-OCRv4_rec_infer.ort"},
        {"garbage", [&] { write(garbage); }, "refused"},
        {"damaged", [&] { write(damaged); }, "refused"},
        {"cut short", [&] { write(std::vector<char>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))); },
         "refused"},
    };
    for (const Case& c : cases) {
        c.make();
        OnnxModel model;
        std::string note;
        ASSERT_TRUE(OpenModel(runtime, folder.string() + "/", kRecognizerModel, true, model, note, reason))
            << c.what << ": " << reason;
        EXPECT_EQ(note.rfind(c.note, 0), 0u) << c.what << ": " << note;
        if (std::string(c.note) != "prepared") {
            EXPECT_NE(note.find("onnx"), std::string::npos) << note;
        }
        Tensor output;
        ASSERT_TRUE(model.Run(line, output, reason)) << c.what << ": " << reason;
        ASSERT_EQ(output.shape, expected.shape) << c.what;
        for (size_t i = 0; i < output.values.size(); ++i)
            ASSERT_NEAR(output.values[i], expected.values[i], 1e-5f) << c.what << " at " << i;
    }
    // Neither form there: a reason, no model.
    fs::remove(folder / kRecognizerModel);
    write(garbage);
    OnnxModel none;
    std::string note;
    EXPECT_FALSE(OpenModel(runtime, folder.string() + "/", kRecognizerModel, true, none, note, reason));
    EXPECT_NE(reason.find(kRecognizerModel), std::string::npos) << reason;
    fs::remove_all(folder);
}

TEST(MostlyLatin, LatinPagesAreThoseWithManyLettersAndFewIdeographs) {
    auto Lines = [](const std::u32string& text, int copies) {
        std::vector<ReadLine> lines(static_cast<size_t>(copies), ReadLine{});
        for (ReadLine& line : lines)
            for (char32_t c : text) line.characters.push_back(ReadCharacter{c, {}, 1.f});
        return lines;
    };
    struct Case {
        std::u32string line;
        int copies;
        bool latin;
    } cases[] = {
        {U"The quick brown fox, 1998.", 10, true},  // 160 letters
        {U"The quick brown fox, 1998.", 5, false},  // 80: too little to judge
        {U"The quick brown fox \u4E2D", 10, false},  // 10 of 170: a Chinese page with English in it
        {U"\uFF08\uFF09 abcdefghij", 12, true},       // full-width punctuation is not CJK text
    };
    for (const Case& c : cases) EXPECT_EQ(MostlyLatin(Lines(c.line, c.copies)), c.latin) << int(&c - cases);
}

// A photo whose ground above the text is dithered: thousands of specks for
// the detector, and the text below them is still read. (The picture is short
// enough for one detector tile: tiles would spread the specks.)
TEST_F(NeuralReaderTest, TextBelowADitheredGroundIsRead) {
    GreyImage article = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + "article.pgm");
    ASSERT_FALSE(article.Empty());
    const int ground = 900;
    GreyImage photo(article.width, ground + article.height, 255);
    std::mt19937 random(7);
    for (int y = 0; y < ground; ++y)
        for (int x = 0; x < photo.width; ++x)
            if (random() % 10000 < 800) photo.At(x, y) = 0;  // 8 % black dots
    for (int y = 0; y < article.height; ++y)
        for (int x = 0; x < article.width; ++x) photo.At(x, ground + y) = article.At(x, y);
    std::u32string read;
    for (const ReadLine& line : Read(photo))
        if (line.box.top >= ground - 10) read += LineText(line) + U"\n";
    const std::u32string truth = WithoutSpaces(Decode(Truth("article")));
    EXPECT_LE(EditDistance(WithoutSpaces(read), truth), truth.size() / 50) << "read " << read.size() << " of "
                                                                            << truth.size() << " characters";
}

// A long chat captured by scrolling, 16 000 rows tall: every message is
// read, and once (the detector sees it in tiles; shrunk whole to its pixel
// budget, the text vanished).
TEST_F(NeuralReaderTest, TallScreenshotIsReadWholeAndOnce) {
    GreyImage chat = ReadPgm(std::string(KOVA_NEURAL_CORPUS) + "chat.pgm");
    ASSERT_FALSE(chat.Empty());
    const int copies = 16000 / chat.height;
    GreyImage tall(chat.width, copies * chat.height);
    for (int y = 0; y < tall.height; ++y)
        std::copy_n(&chat.At(0, y % chat.height), chat.width, &tall.At(0, y));
    std::vector<std::u32string> messages;
    std::istringstream truth(Truth("chat"));
    for (std::string line; std::getline(truth, line);) messages.push_back(WithoutSpaces(Decode(line)));
    ASSERT_FALSE(messages.empty());

    const std::vector<ReadLine> lines = Read(tall);
    EXPECT_EQ(lines.size(), messages.size() * size_t(copies));
    for (const std::u32string& message : messages) {
        const auto times = std::count_if(lines.begin(), lines.end(),
                                         [&](const ReadLine& line) { return WithoutSpaces(LineText(line)) == message; });
        EXPECT_GE(times, copies - 1) << "of " << copies << ", line " << (&message - messages.data());
        EXPECT_LE(times, copies) << "line " << (&message - messages.data());
    }
}
