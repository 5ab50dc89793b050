// Whole-file reading: the bytes exactly, and every way of not getting them
// told apart, with nothing left over from a failed read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "whole_file.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under the temp directory, with a random number in the name to
// keep runs apart, and removes it afterwards.
class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kova_whole_file_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path path = folder_ / name;
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    fs::path folder_;
};

// More than one read's worth, with NULs and every byte value in it.
std::string Content(size_t size) {
    std::string bytes(size, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0 but byte
    // 65536 is 5, so a 64 KB chunk lost or read twice would show.
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace

TEST_F(WholeFileTest, ReadsEveryByteOrSaysWhyNot) {
    // At 65536 bytes a read, 200000 bytes take three full reads and one of 3392. Under the limit
    // of 100000, the first chunk fits and the second goes over.
    const std::string big = Content(200000), small = Content(100);
    const std::string bigFile = Write("big.bin", big), smallFile = Write("small.bin", small);
    const std::string emptyFile = Write("empty.bin", "");
    struct Case {
        const char* what;
        std::string path;
        size_t limit;
        FileRead expected;
        std::string bytes;
    } cases[] = {
        {"several reads long", bigFile, kNoFileLimit, FileRead::kRead, big},
        {"empty", emptyFile, kNoFileLimit, FileRead::kRead, ""},
        {"exactly at the limit", smallFile, 100, FileRead::kRead, small},
        {"one byte over the limit", smallFile, 99, FileRead::kTooLarge, ""},
        {"over the limit after some reads", bigFile, 100000, FileRead::kTooLarge, ""},
        {"missing", (folder_ / "missing.bin").string(), kNoFileLimit, FileRead::kCannotOpen, ""},
#ifdef _WIN32
        {"a folder", folder_.string(), kNoFileLimit, FileRead::kCannotOpen, ""},
#else
        // Opened, then every read fails: the error is told, not an empty file.
        {"a folder", folder_.string(), kNoFileLimit, FileRead::kReadFailed, ""},
#endif
    };
    for (const Case& c : cases) {
        // Old content in the string shows that every outcome, failures included, replaces or
        // clears it.
        std::string bytes = "left from before";
        EXPECT_EQ(ReadWholeFile(c.path, bytes, c.limit), c.expected) << c.what;
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to 200000 raw bytes; the
        // size is reported instead.
        EXPECT_TRUE(bytes == c.bytes) << c.what << ": " << bytes.size() << " bytes";
#ifdef _WIN32
        // The narrow read has overwritten the string, so it is filled again for the wide one.
        bytes = "left from before";
        EXPECT_EQ(ReadWholeFile(fs::path(c.path).wstring(), bytes, c.limit), c.expected) << c.what << " (wide)";
        EXPECT_TRUE(bytes == c.bytes) << c.what << " (wide): " << bytes.size() << " bytes";
#endif
    }
}

TEST_F(WholeFileTest, WrittenFileReadsBackAndAFileInAMissingFolderIsNotWritten) {
    // 70000 bytes are more than one 65536-byte chunk, so reading back takes a second read.
    const std::string path = (folder_ / "out.bin").string(), bytes = Content(70000);
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    std::string back;
    EXPECT_EQ(ReadWholeFile(path, back), FileRead::kRead);
    EXPECT_TRUE(back == bytes);
    // Writing creates the file but not the folders above it.
    EXPECT_FALSE(WriteWholeFile((folder_ / "no such folder" / "out.bin").string(), bytes));
}

#ifdef _WIN32
TEST_F(WholeFileTest, WidePathOutsideTheCodePageIsRead) {
    // Hangul together with an emoji fits no single legacy code page, so this name needs the wide
    // overload.
    const fs::path path = folder_ / L"프로그램 \U0001F600.bin";
    std::ofstream(path, std::ios::binary) << "wide";
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(path.wstring(), bytes), FileRead::kRead);
    EXPECT_EQ(bytes, "wide");
}
#endif
