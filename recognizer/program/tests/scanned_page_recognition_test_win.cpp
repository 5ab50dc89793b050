// qnyzy32 end to end under Wine on scanned pages we did not make: the pages
// with ground truth that ship in Debian's Tesseract source package (fetched
// by scripts/fetch-test-images), each with the number of errors today's
// build makes on it as its bound.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/app_settings.h"
#include "local/local_recognizer_bridge.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// The folder of Tesseract's test pages in the fetched pictures.
std::wstring ScannedPagesFolder() {
    wchar_t root[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"KOVA_TEST_IMAGES", root, MAX_PATH)) return {};
    const std::wstring tesseract = std::wstring(root) + L"\\tesseract\\";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((tesseract + L"tesseract-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    FindClose(search);
    return tesseract + found.cFileName + L"\\testing\\";
}

class ScannedPageRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Environment();
        Environment().userDataFolder = profile.folder();
        Environment().installFolder = BinFolder();
        folder = ScannedPagesFolder();
        ASSERT_FALSE(folder.empty()) << "KOVA_TEST_IMAGES holds no Tesseract test pages";
    }
    void TearDown() override { Environment() = saved; }

    std::wstring Recognize(const std::wstring& picture) {
        LocalRecognizerBridge bridge;
        // A full page can take longer than a user is kept waiting for; the
        // text is what is measured here.
        bridge.SetWaitLimits({180000, 60000});
        std::wstring text;
        EXPECT_TRUE(bridge.RecognizeLocally(picture, text)) << int(bridge.lastFailure());
        return text;
    }

    TestProfile profile{L"scanned_page_recognition"};
    AppEnvironment saved;
    std::wstring folder;
};

}  // namespace

// The errors allowed on each page are the ones today's build makes: one more
// fails. Raising a bound is an edit of this table with its reason.
TEST_F(ScannedPageRecognitionTest, ScannedPagesAreReadWithoutNewErrors) {
    const struct {
        const wchar_t* page;
        size_t errors;
    } budgets[] = {{L"phototest", 0}, {L"eurotext", 10}, {L"8087_054.3B", 226}, {L"8071_093.3B", 224}};
    for (const auto& b : budgets) {
        SCOPED_TRACE(std::string(b.page, b.page + wcslen(b.page)));
        const std::wstring truth = Utf8ToWide(ReadFileBytes(folder + b.page + L".txt"));
        ASSERT_FALSE(truth.empty());
        const size_t errors = CharacterErrors(truth, Recognize(folder + b.page + L".tif"));
        EXPECT_LE(errors, b.errors) << "of " << ComparableText(truth).size() << " characters";
        if (errors < b.errors) std::printf("%ls: %zu errors, fewer than its bound\n", b.page, errors);
    }
}
