/*
 * Checks the portable half of the table tool, from single conversions up to whole scrambled
 * streams. Most tests run a table of inputs through one function and compare with results written
 * out by hand; others encode and reverse the step to get the input back. Inputs with embedded NUL
 * characters carry an explicit length, since a plain literal would be cut at the first one.
 */
#include <gtest/gtest.h>

#include "text_table_source.h"

using namespace texttable;

namespace {

// Taking a view keeps embedded NUL characters, because the length travels with it.
std::u16string Records16(std::u16string_view text) { return std::u16string(text); }

}  // namespace

TEST(ScrambleWords, TreatsOnlyWordsEndingBeforeTheEnd) {
    const uint32_t mask = 0x11223344;
    struct Case {
        size_t size;
        size_t treatedBytes;  // leading bytes that change
    } cases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 4}, {6, 4}, {8, 4}, {9, 8}, {12, 8}, {13, 12}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.size, 0xA5);
        ScrambleWords(data.data(), data.size(), mask);
        for (size_t i = 0; i < c.size; ++i) {
            // The lowest mask byte meets the first data byte: 0xA5 ^ 0x44 is 0xE1 at offset 0, and
            // 0xA5 ^ 0x33 is 0x96 at offset 1.
            uint8_t expected = i < c.treatedBytes ? uint8_t(0xA5 ^ (mask >> (8 * (i % 4)))) : 0xA5;
            EXPECT_EQ(data[i], expected) << "size " << c.size << " byte " << i;
        }
        ScrambleWords(data.data(), data.size(), mask);
        EXPECT_EQ(data, std::vector<uint8_t>(c.size, 0xA5)) << "size " << c.size;
    }
}

TEST(FindRecordValue, WalksRecords) {
    // The literal spells out 66 units and its own terminator makes 67. The count has to change
    // with the text.
    const std::u16string text = Records16(std::u16string_view(
        u"noequals\0a=b=c\0dup=first\0dup=second\0empty=\0=novalue\0\0after=hidden\0", 67));
    struct Case {
        const char16_t* key;
        bool found;
        const char16_t* value;
    } cases[] = {
        {u"a", true, u"b=c"},
        {u"dup", true, u"first"},
        {u"empty", true, u""},
        {u"", true, u"novalue"},
        {u"noequals", false, u""},
        {u"after", false, u""},  // behind the empty record that ends the table
        {u"A", false, u""},      // keys are case-sensitive
        {u"du", false, u""},
    };
    for (const Case& c : cases) {
        // The preset value shows that a failed lookup leaves the caller's string alone.
        std::u16string value = u"unchanged";
        EXPECT_EQ(FindRecordValue(text, c.key, kMaxValueUnits, value), c.found);
        EXPECT_EQ(value, c.found ? std::u16string(c.value) : u"unchanged");
    }
}

TEST(FindRecordValue, CutsLongValuesAndStopsAtTheEndOfTheText) {
    // The value has 300 units, so the lookup must cut it to 259. Finding "last" afterwards shows
    // that the walk follows record ends and not the cut.
    std::u16string text = u"long=" + std::u16string(300, u'x');
    text.push_back(0);
    text += u"last=unterminated";
    std::u16string value;
    ASSERT_TRUE(FindRecordValue(text, u"long", kMaxValueUnits, value));
    EXPECT_EQ(value, std::u16string(259, u'x'));
    ASSERT_TRUE(FindRecordValue(text, u"last", kMaxValueUnits, value));
    EXPECT_EQ(value, u"unterminated");
}

TEST(Base64, DecodesAndStopsAtTheFirstCharacterOutsideTheAlphabet) {
    // In "YW Jj" the space stops decoding after two digits, whose 12 bits hold one whole byte,
    // "a". A single "Y" has only 6 bits and yields nothing.
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"MTIzNDU2", "123456"},
        {"YWJjZA==", "abcd"},
        {"YWJjZA", "abcd"},
        {"YWJjZA==garbage", "abcd"},
        {"YW Jj", "a"},
        {"+/+/", "\xfb\xff\xbf"},
        {"Y", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBase64(c.in), c.out) << c.in;
}

TEST(Base64, EncodesEveryPaddingLength) {
    for (std::string s : {"", "a", "ab", "abc", "abcd", "\xff\x00\x80"}) {
        std::string enc = EncodeBase64(s);
        EXPECT_EQ(enc.size() % 4, 0u);
        EXPECT_EQ(DecodeBase64(enc), s);
    }
    // A fixed answer is needed as well, since a round trip alone would pass if both directions
    // shared the same mistake.
    EXPECT_EQ(EncodeBase64("ab"), "YWI=");
}

TEST(Utf8ToUtf16, ConvertsAndRejectsMalformedText) {
    std::u16string out;
    // Covers sequences of one, three and four bytes. The last becomes two units, so the result has
    // four.
    ASSERT_TRUE(Utf8ToUtf16("A\xE4\xB8\xAD\xF0\x9F\x98\x80", out));  // A, 中, an emoji
    EXPECT_EQ(out, u"A\u4E2D\U0001F600");
    // In order: a truncated sequence, an overlong form, the surrogate D800, a byte that cannot
    // lead a sequence, and a continuation byte standing alone.
    for (const char* bad : {"\xE4\xB8", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "\x80"})
        EXPECT_FALSE(Utf8ToUtf16(bad, out)) << bad;
}

TEST(EncodeRecords, WritesUtf16RecordsEndingWithAnEmptyOne) {
    std::string bytes = EncodeRecords({{"k", "\xE4\xB8\xAD"}, {"a", "b=c"}});
    // The first record takes 8 bytes, the second 12 and the closing empty record 2, which makes
    // 22.
    const std::string expected("k\0=\0\x2D\x4E\0\0a\0=\0b\0=\0c\0\0\0\0\0", 22);
    EXPECT_EQ(bytes, expected);
}

TEST(ParseSource, ReadsSectionsEscapesAndSplitsAtTheFirstEquals) {
    TextTableSource source;
    std::string error;
    // Mixes both line endings behind a byte order mark. After C++ unescaping, the Message value
    // contains one escaped line break and one escaped backslash followed by a plain n.
    ASSERT_TRUE(ParseSource("\xEF\xBB\xBF# comment\r\n[Text]\r\nOCRNone=none\r\n\r\n[Message]\n"
                            "Title=t\nJsonFormatErr=a=b\\nline 2 \\\\n\n",
                            source, error))
        << error;
    EXPECT_EQ(source.text, (Records{{"OCRNone", "none"}}));
    EXPECT_EQ(source.message, (Records{{"Title", "t"}, {"JsonFormatErr", "a=b\nline 2 \\n"}}));
}

TEST(ParseSource, RefusesSourcesThatWouldMakeABrokenTable) {
    struct Case {
        // The two inputs with NUL characters give their lengths, 21 and 13, so that the text
        // behind the NUL reaches the parser.
        std::string text;
        const char* errorPart;
    } cases[] = {
        {"k=v\n", "before the first"},
        {"[Text]\nnovalue\n", "no '='"},
        {"[Text]\n=v\n", "empty key"},
        {"[Text]\nk=1\nk=2\n", "duplicate key k"},
        {"[Other]\n", "unknown section"},
        {"[Text]\nAAK=secret\n", "credentials file"},
        {"[Text]\nk=\xFF\n", "UTF-8"},
        {"[Text]\nk=" + std::string(260, 'x') + "\n", "longer than 259"},
        // A NUL ends a record early and the reader's walk at the next one:
        // every later key of the stream would be lost.
        {std::string("[Text]\nA\0B=x\nlater=y\n", 21), "NUL"},
        {std::string("[Text]\nk=x\0y\n", 13), "NUL"},
    };
    for (const Case& c : cases) {
        TextTableSource source;
        std::string error;
        EXPECT_FALSE(ParseSource(c.text, source, error)) << c.text;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    // The same key in both sections is fine: they are separate streams.
    TextTableSource source;
    std::string error;
    EXPECT_TRUE(ParseSource("[Text]\nk=1\n[Message]\nk=2\n", source, error)) << error;
    // 259 characters is the longest value accepted; the table above refuses 260.
    EXPECT_TRUE(ParseSource("[Text]\nk=" + std::string(259, 'x') + "\n", source, error)) << error;
}

TEST(ParseCredentials, EncodesTheThreeValuesAndRejectsOtherLines) {
    // Starts with an existing record to show that parsing appends instead of replacing.
    Records records{{"k", "v"}};
    std::string error;
    ASSERT_TRUE(ParseCredentials("# operator file\nAAI=123456\r\nAAK=ak=x\nASK=sk\n", records, error)) << error;
    EXPECT_EQ(records, (Records{{"k", "v"}, {"AAI", "MTIzNDU2"}, {"AAK", EncodeBase64("ak=x")}, {"ASK", "c2s="}}));
    // The first input fails on its second line, after one entry was already parsed, so the empty
    // result below proves that nothing partial is handed over.
    for (const char* bad : {"AAI=1\nAAI=2\n", "XYZ=1\n", "AAI\n"}) {
        Records r;
        EXPECT_FALSE(ParseCredentials(bad, r, error)) << bad;
        EXPECT_TRUE(r.empty());
    }
}

TEST(BuildStream, ScramblesAndRefusesStreamsTheReaderCannotHold) {
    std::string bytes, error;
    // One record of "k=v" encodes to 5 units, 10 bytes. The first 8 are scrambled and the last 2
    // stay as they were.
    ASSERT_TRUE(BuildStream({{"k", "v"}}, 0x01020304, bytes, error));
    std::string plain = EncodeRecords({{"k", "v"}});
    ASSERT_EQ(bytes.size(), plain.size());
    EXPECT_NE(bytes, plain);
    ScrambleWords(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0x01020304);
    EXPECT_EQ(bytes, plain);

    // Records of 259 characters fill the buffer after about 250 of them.
    Records many;
    // Together these records need 66971 units, or 133942 bytes, just above the limit of 131072.
    // The zero mask plays no part, because the size is checked first.
    for (int i = 0; i < 260; ++i) many.emplace_back("key" + std::to_string(i), std::string(250, 'v'));
    EXPECT_FALSE(BuildStream(many, 0, bytes, error));
    EXPECT_NE(error.find("below 131072"), std::string::npos) << error;
}
