// The writer's files opened with the system's structured storage: stream
// sizes around the mini-stream cutoff and the sector size, several streams,
// and names the directory tree must order.
#include <objbase.h>
#include <gtest/gtest.h>

#include "compound_file_writer.h"
#include "test_support.h"

using namespace testing_support;
using texttable::BuildCompoundFile;
using texttable::StreamData;

namespace {

// The i / 251 term keeps the sequence from repeating every 256 bytes. Without it all 512-byte
// sectors of a stream would look alike, and swapped neighbours would go unnoticed.
std::string Pattern(size_t size, int seed) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 31 + seed * 7 + i / 251) & 0xFF);
    return s;
}

// Reads a stream the way the program does: shared-read storage, exclusive stream.
bool ReadStream(const std::wstring& file, const std::wstring& name, std::string& out) {
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage)))
        return false;
    IStream* stream = nullptr;
    // Structured storage accepts a stream opened inside a storage only in exclusive mode, so the
    // sharing flags differ from those of the storage itself.
    HRESULT hr = storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    bool ok = SUCCEEDED(hr);
    if (ok) {
        out.clear();
        char buf[8192];
        // Read can succeed with zero bytes at the end of the stream, so the loop has to watch got
        // as well as the result code.
        ULONG got = 0;
        while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got > 0) out.append(buf, got);
        stream->Release();
    }
    storage->Release();
    return ok;
}

// Each test runs between its own CoInitializeEx and CoUninitialize, and ReadStream relies on that.
// The profile member outlives both calls, because the fixture is constructed before SetUp and
// destroyed after TearDown.
class CompoundFileTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
    TestProfile profile{L"compound"};
};

}  // namespace

TEST_F(CompoundFileTest, SystemReadsEveryStreamBack) {
    // 64 and 65 bytes take one and two mini sectors, and 4095 is the last size kept in the mini
    // stream. 4096 fills eight regular sectors exactly, while 4097 needs a ninth. With the
    // neighbours added, 70000 bytes need a second allocation-table sector and 131070 a third.
    const size_t sizes[] = {0, 1, 6, 8, 63, 64, 65, 4095, 4096, 4097, 5000, 70000, 131070};
    int index = 0;
    for (size_t size : sizes) {
        // The stream under test beside a small and a large neighbour, so that
        // mini and regular chains interleave.
        std::vector<StreamData> streams = {
            {"Text", Pattern(size, 1)}, {"Message", Pattern(300, 2)}, {"Big", Pattern(9000, 3)}};
        std::string error;
        std::string file = BuildCompoundFile(streams, error);
        ASSERT_FALSE(file.empty()) << error;
        std::wstring path = profile.path(L"t" + std::to_wstring(index++) + L".dat");
        ASSERT_TRUE(WriteFileBytes(path, file));
        for (const auto& s : streams) {
            std::string got;
            ASSERT_TRUE(ReadStream(path, std::wstring(s.name.begin(), s.name.end()), got))
                << s.name << " with Text of " << size << " bytes";
            EXPECT_EQ(got, s.bytes) << s.name << " with Text of " << size << " bytes";
        }
        std::string got;
        // A name that is absent must end the tree search with a failure, not with some
        // neighbouring entry.
        EXPECT_FALSE(ReadStream(path, L"Missing", got));
    }
}

TEST_F(CompoundFileTest, ManyStreamsAreFoundThroughTheDirectoryTree) {
    std::vector<StreamData> streams;
    // Names run from 2 to 6 characters, so both the length rule and the letter rule of the
    // ordering matter. The largest stream has 22 * 97 = 2134 bytes, so all of them share the mini
    // stream.
    for (int i = 0; i < 23; ++i) streams.push_back({"s" + std::string(i % 5 + 1, char('a' + i)), Pattern(i * 97, i)});
    std::string error;
    std::string file = BuildCompoundFile(streams, error);
    ASSERT_FALSE(file.empty()) << error;
    std::wstring path = profile.path(L"many.dat");
    ASSERT_TRUE(WriteFileBytes(path, file));
    for (const auto& s : streams) {
        std::string got;
        ASSERT_TRUE(ReadStream(path, std::wstring(s.name.begin(), s.name.end()), got)) << s.name;
        EXPECT_EQ(got, s.bytes) << s.name;
    }
    // Stream names compare without regard to case in the file format.
    std::string got;
    EXPECT_TRUE(ReadStream(path, L"SA", got));
}

TEST_F(CompoundFileTest, RefusesNamesTheFormatCannotHold) {
    std::string error;
    EXPECT_TRUE(BuildCompoundFile({{"Text", "a"}, {"text", "b"}}, error).empty());
    EXPECT_NE(error.find("duplicate"), std::string::npos);
    EXPECT_TRUE(BuildCompoundFile({{"", "a"}}, error).empty());
    // 31 characters is the limit because the name field has 32 UTF-16 units and the last one is
    // the terminator.
    EXPECT_TRUE(BuildCompoundFile({{std::string(32, 'n'), "a"}}, error).empty());
    EXPECT_TRUE(BuildCompoundFile({{"a/b", "a"}}, error).empty());
}
