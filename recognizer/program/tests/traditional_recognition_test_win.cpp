// qnyzy32 end to end under Wine with a Traditional Chinese interface: the
// benchmark's Traditional pictures (a dialog with its buttons, an article, a
// settings page, a notice) through the bridge, with a bound on the character
// error rate over all of them.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(TraditionalRecognitionTest, TraditionalPicturesAreReadWithFewErrors) {
    size_t errors = 0, characters = 0;
    for (const wchar_t* name : {L"tw_dialog", L"tw_article", L"tw_settings", L"tw_notice"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        std::wstring truth = ComparableText(Utf8ToWide(ReadFileBytes(Corpus(std::wstring(name) + L".txt"))));
        ASSERT_FALSE(truth.empty());
        size_t wrong = EditDistance(truth, ComparableText(Recognize(Corpus(std::wstring(name) + L".png"))));
        EXPECT_LE(double(wrong) / double(truth.size()), 0.05) << wrong << " errors";
        errors += wrong, characters += truth.size();
    }
    EXPECT_LE(double(errors) / double(characters), 0.03) << errors << " errors in " << characters;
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
