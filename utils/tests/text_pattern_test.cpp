// Text-table patterns: arguments in order, nothing from printf.
#include <gtest/gtest.h>

#include "text_pattern.h"

TEST(TextPattern, PlaceholdersTakeTheArgumentsInOrderAndNothingElseIsRead) {
    const std::wstring name = L"b.jpg";
    struct Case {
        const wchar_t* pattern;
        std::initializer_list<TextArg> args;
        const wchar_t* expected;
    } cases[] = {
        {L"正在识别第 %d/%d 张：%s", {2, 3, name}, L"正在识别第 2/3 张：b.jpg"},
        {L"%s|%ls|%S|%d", {name, name, name, name}, L"b.jpg|b.jpg|b.jpg|b.jpg"},
        {L"%d 字节", {-12}, L"-12 字节"},
        {L"100%% %s", {name}, L"100% b.jpg"},
        // A placeholder without its argument gives nothing.
        {L"%s and %s", {name}, L"b.jpg and "},
        {L"no args %d", {}, L"no args "},
        // Anything else stays as written, a lone "%" at the end too.
        {L"%x %n %l %", {5}, L"%x %n %l %"},
        {L"trailing %", {name}, L"trailing %"},
        {L"", {name}, L""},
        // An argument is never read as a pattern.
        {L"[%s]", {std::wstring(L"%s%d%%")}, L"[%s%d%%]"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatText(c.pattern, c.args), c.expected) << c.pattern;
}
