/*
 * Pins down the exact output of the Base64, form and text encoders with fixed inputs. The form
 * tests build on one another: single components are escaped first, then joined into pairs, then
 * appended to an address. The text tests cover malformed input as well as a full round trip.
 */
#include <gtest/gtest.h>

#include "base64.h"
#include "form_encoding.h"
#include "text_encoding.h"

TEST(EncodeBase64, KnownVectorsAndPadding) {
    struct Case {
        // Inputs with NUL bytes need the explicit length, or the string would end at the first
        // one. FB FF BF splits into the values 62, 63, 62, 63, hence "+/+/".
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},  // both non-alphanumeric characters
        {std::string("\0\0\0\0", 4), "AAAAAA=="},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeBase64(c.in), c.out) << c.in;
}

TEST(EncodeBase64, LengthIsFourPerStartedTriple) {
    std::string bytes;
    for (int n = 0; n < 50; ++n) {
        // Integer division rounds up to whole triples: 4 bytes give 6 / 3 * 4 = 8 characters, and
        // 0 bytes give 0.
        EXPECT_EQ(EncodeBase64(bytes).size(), static_cast<size_t>((n + 2) / 3 * 4)) << n;
        bytes += static_cast<char>(n * 37);
    }
}

TEST(FormEncoding, EscapesEverythingButUnreservedCharacters) {
    EXPECT_EQ(EscapeFormComponent("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(EscapeFormComponent("a+b/c="), "a%2Bb%2Fc%3D");
    EXPECT_EQ(EscapeFormComponent(" &?%"), "%20%26%3F%25");
    EXPECT_EQ(EscapeFormComponent("中"), "%E4%B8%AD");
    EXPECT_EQ(EscapeFormComponent(std::string("\0\xff", 2)), "%00%FF");
}

TEST(FormEncoding, PairsInKeyOrderEachFollowedByAmpersand) {
    // Listed out of order on purpose, so that the expected text proves the sorting.
    RequestOptions p{{"grant_type", "client_credentials"}, {"client_secret", "s+1"}, {"client_id", "id"}};
    EXPECT_EQ(FormEncode(p), "client_id=id&client_secret=s%2B1&grant_type=client_credentials&");
    EXPECT_EQ(FormEncode({}), "");
    // Byte order, not locale order: upper case before lower case, "_" after "Z".
    EXPECT_EQ(FormEncode({{"b", "1"}, {"B", "2"}, {"_", "3"}}), "B=2&_=3&b=1&");
}

TEST(FormEncoding, AppendQueryPicksTheSeparator) {
    RequestOptions q{{"aipSdk", "C"}, {"access_token", "t/1"}, {"aipSdkVersion", "0.7.4"}};
    EXPECT_EQ(AppendQuery("https://h/p", q), "https://h/p?access_token=t%2F1&aipSdk=C&aipSdkVersion=0.7.4&");
    EXPECT_EQ(AppendQuery("https://h/p?x=1", q),
              "https://h/p?x=1&access_token=t%2F1&aipSdk=C&aipSdkVersion=0.7.4&");
    // Without options not even a separator is added.
    EXPECT_EQ(AppendQuery("https://h/p", {}), "https://h/p");
}

TEST(TextEncoding, Utf8ToWideStopsAtNulAndReplacesMalformedBytes) {
    EXPECT_EQ(UTF8ToWide("住址"), L"住址");
    EXPECT_EQ(UTF8ToWide(std::string("ab\0cd", 5)), L"ab");
    // The literal is split because "b" would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(UTF8ToWide("a\xFF" "b"), L"a\xFFFD" L"b");
    EXPECT_EQ(UTF8ToWide("a\xE4\xB8"), L"a\xFFFD");         // truncated sequence
    EXPECT_EQ(UTF8ToWide("\xC0\xAF"), L"\xFFFD");            // overlong "/"
    EXPECT_EQ(UTF8ToWide("\xED\xA0\x80"), L"\xFFFD");        // encoded surrogate
    EXPECT_EQ(UTF8ToWide(""), L"");
}

TEST(TextEncoding, RoundTripIncludingCharactersBeyondTheBasicPlane) {
    std::string text = "A中\xF0\x9F\x98\x80z\r\n";  // U+1F600 needs a surrogate pair on Windows
    std::wstring wide = UTF8ToWide(text);
    // Six characters in all; the one beyond the basic plane takes two units where wchar_t has 16
    // bits, which makes seven.
    EXPECT_EQ(wide.size(), sizeof(wchar_t) == 2 ? 7u : 6u);
    EXPECT_EQ(WideToUTF8(wide), text);
}
