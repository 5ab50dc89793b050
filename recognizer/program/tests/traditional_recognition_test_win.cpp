// qnyzy32 end to end under Wine with a Traditional Chinese interface: the
// benchmark's Traditional pictures (a dialog with its buttons, an article, a
// settings page, a notice) through the bridge, each with the number of errors
// today's build makes on it as its bound.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/text_table.h"
#include "local/local_recognizer_bridge.h"
#include "test_support.h"

using namespace testing_support;

namespace {

std::wstring Corpus(const std::wstring& name) { return ProgramFolder() + L"\\traditional-corpus\\" + name; }

class TraditionalRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Environment();
        Environment().userDataFolder = profile.folder();
        Environment().installFolder = BinFolder();
        SetTextTableFile(BinFolder() + L"\\language\\tw.dat");  // the interface the bridge passes on as /tw
    }
    void TearDown() override {
        SetTextTableFile(L"");
        Environment() = saved;
    }

    std::wstring Recognize(const std::wstring& picture) {
        LocalRecognizerBridge bridge;
        std::wstring text;
        EXPECT_TRUE(bridge.RecognizeLocally(picture, text)) << int(bridge.lastFailure());
        return text;
    }

    TestProfile profile{L"traditional_recognition"};
    AppEnvironment saved;
};

}  // namespace

// The errors allowed on each picture are the ones today's build makes: one
// more fails. Raising a bound is an edit of this table with its reason.
TEST_F(TraditionalRecognitionTest, TraditionalPicturesAreReadWithoutNewErrors) {
    const struct {
        const wchar_t* picture;
        size_t errors;
    } budgets[] = {{L"tw_dialog", 3}, {L"tw_article", 1}, {L"tw_settings", 2}, {L"tw_notice", 2}};
    for (const auto& b : budgets) {
        SCOPED_TRACE(std::string(b.picture, b.picture + wcslen(b.picture)));
        const std::wstring truth = Utf8ToWide(ReadFileBytes(Corpus(std::wstring(b.picture) + L".txt")));
        ASSERT_FALSE(truth.empty());
        const size_t errors = CharacterErrors(truth, Recognize(Corpus(std::wstring(b.picture) + L".png")));
        EXPECT_LE(errors, b.errors);
        if (errors < b.errors) std::printf("%ls: %zu errors, fewer than its bound\n", b.picture, errors);
    }
}

// A dialog's buttons stand apart from its text, each in a frame: both are
// read, after the text and left to right.
TEST_F(TraditionalRecognitionTest, ButtonsOfADialogAreReadAfterItsText) {
    std::wstring text = Recognize(Corpus(L"tw_dialog.png"));
    size_t last = text.find(L"請確認網路連線後再試");  // the text's last line
    size_t ok = text.find(L"確定"), cancel = text.find(L"取消");
    ASSERT_NE(last, std::wstring::npos) << "text: " << text.size();
    ASSERT_NE(ok, std::wstring::npos);
    ASSERT_NE(cancel, std::wstring::npos);
    EXPECT_LT(last, ok);
    EXPECT_LT(ok, cancel);
}
