#include <gtest/gtest.h>

#include "update_rules.h"

using namespace update;

TEST(UpdateRules, VersionFile) {
    struct Case {
        const char* text;
        bool ok;
        const char* version;
    } cases[] = {
        {"version=2.0.1", true, "2.0.1"},
        {"version=2.0.1\n", true, "2.0.1"},
        {"version=2.0.1\r\n", true, "2.0.1\r"},  // carriage returns stay
        {"\tver\nsion=3", true, "3"},             // tabs and line feeds go first
        {"Version=2.0.1", false, ""},
        {" version=2.0.1", false, ""},
        {"", false, ""},
        {"<html>not found</html>", false, ""},
    };
    for (const Case& c : cases) {
        std::string version;
        EXPECT_EQ(ReadVersionFile(c.text, version), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(version, c.version) << c.text;
        }
    }
}

TEST(UpdateRules, OrdinalVersionComparison) {
    struct Case {
        const wchar_t* published;
        const wchar_t* installed;
        bool newer;
    } cases[] = {
        {L"2.0.1", L"2.0.0", true},   {L"2.0.1", L"2.0.1", false}, {L"2.0.10", L"2.0.9", false},
        {L"2.0.1\r", L"2.0.1", true}, {L"2.0", L"2.0.1", false},   {L"2.0.1", L"", true},
        {L"10.0", L"9.9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.published, c.installed), c.newer) << c.published;
}

TEST(UpdateRules, UrlsAndRawAnswers) {
    std::wstring host, path;
    ASSERT_TRUE(SplitHttpUrl(L"http://update.example.net/windows/newversion.htm", host, path));
    EXPECT_EQ(host, L"update.example.net");
    EXPECT_EQ(path, L"/windows/newversion.htm");
    ASSERT_TRUE(SplitHttpUrl(L"http://127.0.0.1:8080/a", host, path));
    EXPECT_EQ(host, L"127.0.0.1:8080");
    EXPECT_FALSE(SplitHttpUrl(L"https://x/a", host, path));
    EXPECT_FALSE(SplitHttpUrl(L"http:///a", host, path));
    EXPECT_FALSE(SplitHttpUrl(L"http://x/" + std::wstring(300, L'a'), host, path));

    EXPECT_EQ(BracedBody("HTTP/1.1 200 OK\r\nX: {no}\r\n\r\nab{\"v\":1}}"), "{\"v\":1}");
    EXPECT_EQ(BracedBody("HTTP/1.1 200 OK\r\n\r\nversion=2.0.1"), "");
    EXPECT_EQ(BracedBody("HTTP/1.1 200 OK\r\n\r\n{open"), "");
    EXPECT_EQ(BracedBody("no head {x}"), "");
}
