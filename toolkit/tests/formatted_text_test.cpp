/*
 * Pins down how marked-up text is split into runs, each a piece of text with the font, colour and
 * weight in force there. ParseFormattedText yields the runs, and StripFormatting yields the bare
 * text. Tags come in angle brackets or braces, and what does not form a proper tag must survive as
 * text.
 */
#include "toolkit/core/formatted_text.h"

#include <gtest/gtest.h>

using namespace toolkit::core;

TEST(FormattedText, FontAndColourRuns) {
    auto runs = ParseFormattedText(L"<f 3>已完成识别，<c #f5d648>点此打开目录</c></f>");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, L"已完成识别，");
    EXPECT_EQ(runs[0].style.fontIndex, 3);
    // Zero stands for no colour tag in force.
    EXPECT_EQ(runs[0].style.color, 0u);
    EXPECT_EQ(runs[1].text, L"点此打开目录");
    EXPECT_EQ(runs[1].style.fontIndex, 3);
    // The six hex digits get FF as alpha on top, so a colour from a tag differs from the zero of
    // an untagged run.
    EXPECT_EQ(runs[1].style.color, 0xFFF5D648u);

    auto label = ParseFormattedText(L"<f 1>保存目录：</f><f 5>当批量识别图片时会把结果保存在此目录</f>");
    ASSERT_EQ(label.size(), 2u);
    EXPECT_EQ(label[0].style.fontIndex, 1);
    EXPECT_EQ(label[1].style.fontIndex, 5);
}

TEST(FormattedText, FontByFaceAndSize) {
    auto runs = ParseFormattedText(L"{f 微软雅黑 12}2048px{/f}");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].style.fontFace, L"微软雅黑");
    EXPECT_EQ(runs[0].style.fontSize, 12);
    EXPECT_EQ(StripFormatting(L"{f 微软雅黑 12}2048px{/f}"), L"2048px");
    // A face with spaces: the size is the last word.
    EXPECT_EQ(ParseFormattedText(L"{f Segoe UI 9}x{/f}")[0].style.fontFace, L"Segoe UI");
}

TEST(FormattedText, NotTagsStayText) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"a < b and c > d", L"a < b and c > d"},
        {L"x<y>z", L"x<y>z"},
        {L"</c>plain", L"</c>plain"},
        {L"{f 12}no face{/f}", L"{f 12}no face{/f}"},
        {L"<c red>x</c>", L"<c red>x</c>"},
        {L"<b>bold</b>", L"bold"},
        {L"", L""},
    };
    // A stray closing tag, a font without a face and a colour without hex digits stay literal.
    for (const auto& [in, want] : cases) EXPECT_EQ(StripFormatting(in), want) << in;
}

TEST(FormattedText, UnclosedTagRunsToTheEndAndNestingRestores) {
    auto open = ParseFormattedText(L"<f 2>abc");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].style.fontIndex, 2);

    auto nested = ParseFormattedText(L"<b>a<c #ff0000>b</c>c</b>d");
    ASSERT_EQ(nested.size(), 4u);
    EXPECT_TRUE(nested[1].style.bold);
    EXPECT_EQ(nested[1].style.color, 0xFFFF0000u);
    EXPECT_TRUE(nested[2].style.bold);
    // Closing the colour tag brings back zero while the outer bold still holds.
    EXPECT_EQ(nested[2].style.color, 0u);
    EXPECT_FALSE(nested[3].style.bold);
}

TEST(FormattedText, LineBreaks) {
    auto runs = ParseFormattedText(L"one<n>two\r\nthree");
    // Both <n> and CR LF become a run of their own holding one \n, hence five runs from three
    // words.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1].text, L"\n");
    EXPECT_EQ(runs[3].text, L"\n");
    EXPECT_EQ(runs[4].text, L"three");
}
