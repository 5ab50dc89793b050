/*
 * Feeds argument lists to ParseCliOptions and checks what comes back. Accepted lists must fill
 * CliOptions with the given values, or with the defaults for what was left out. Refused lists must
 * return false and leave an error text. The type numbers tried on both sides mark out which values
 * --type takes.
 */
#include <gtest/gtest.h>

#include "cli_options.h"

TEST(ParseCliOptions, AcceptsTheDocumentedOptions) {
    CliOptions o;
    std::wstring error;
    ASSERT_TRUE(ParseCliOptions({L"--type", L"14", L"--cloud", L"--host", L"localhost:8443", L"--ca", L"ca.pem",
                                 L"--out", L"C:\\out", L"--merge", L"a.png", L"b.png"},
                                o, error))
        << std::string(error.begin(), error.end());
    EXPECT_EQ(o.type, 14);
    EXPECT_TRUE(o.cloud);
    EXPECT_EQ(o.host, L"localhost:8443");
    EXPECT_EQ(o.caBundle, L"ca.pem");
    EXPECT_EQ(o.outFolder, L"C:\\out");
    EXPECT_TRUE(o.merge);
    EXPECT_EQ(o.pictures, (std::vector<std::wstring>{L"a.png", L"b.png"}));

    // The same object is parsed into again, so these defaults also show that type 14, --cloud and
    // --merge of the call above do not carry over.
    ASSERT_TRUE(ParseCliOptions({L"pic.jpg"}, o, error));
    EXPECT_EQ(o.type, 0);
    EXPECT_FALSE(o.cloud);
    EXPECT_FALSE(o.merge);
    EXPECT_EQ(o.format, kova::output::OutputFormat::Utf16Text);
    EXPECT_FALSE(o.formatGiven);
    EXPECT_FALSE(o.paragraphs);
    EXPECT_FALSE(o.perPage);

    ASSERT_TRUE(ParseCliOptions({L"--format", L"json", L"--paragraphs", L"--per-page", L"pic.jpg"}, o, error));
    EXPECT_TRUE(o.perPage);
    EXPECT_EQ(o.format, kova::output::OutputFormat::Json);
    EXPECT_TRUE(o.formatGiven);
    EXPECT_TRUE(o.paragraphs);
    EXPECT_EQ(o.pictures, (std::vector<std::wstring>{L"pic.jpg"}));

    // After "--" everything is a picture, even names that look like options.
    ASSERT_TRUE(ParseCliOptions({L"--", L"--merge", L"-x"}, o, error));
    EXPECT_FALSE(o.merge);
    EXPECT_EQ(o.pictures, (std::vector<std::wstring>{L"--merge", L"-x"}));
}

TEST(ParseCliOptions, UsageErrors) {
    const std::vector<std::vector<std::wstring>> cases = {
        {},
        {L"--cloud"},
        {L"--type"},
        {L"--type", L"3", L"a"},
        {L"--type", L"1", L"a"},  // per-picture types are not run types
        {L"--type", L"15", L"a"},
        {L"--type", L"-1", L"a"},
        {L"--type", L"x", L"a"},
        {L"--type", L"008", L"a"},
        {L"--host", L"", L"a"},
        {L"--host", L"https://h", L"a"},
        {L"--host", L"a b", L"a"},
        {L"--ca", L"", L"a"},
        {L"--out", L"", L"a"},
        {L"--bogus", L"a"},
        {L"--type", L"5", L"a", L"b", L"c"},
        {L"--format", L"a"},
        {L"--format", L"docx", L"a"},
        {L"--format", L"PDF", L"a"},
        {L"--format"},
    };
    // A failing case shows just its number of arguments, so cases of equal length have to be told
    // apart by hand. The error text must not be empty, because the program prints it ahead of the
    // usage.
    for (const auto& args : cases) {
        CliOptions o;
        std::wstring error;
        EXPECT_FALSE(ParseCliOptions(args, o, error)) << args.size();
        EXPECT_FALSE(error.empty());
    }
}

// One picture is enough for type 5 too; what UsageErrors refuses for that type is a third one.
TEST(ParseCliOptions, EveryRunTypeIsAccepted) {
    for (int t : {0, 5, 8, 9, 10, 11, 12, 13, 14}) {
        CliOptions o;
        std::wstring error;
        ASSERT_TRUE(ParseCliOptions({L"--type", std::to_wstring(t), L"a"}, o, error)) << t;
        EXPECT_EQ(o.type, t);
    }
}
