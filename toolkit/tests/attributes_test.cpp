/*
 * Checks the parsers that turn skin attribute text into rectangles, sizes, colours, image
 * descriptions, paths and hot-key flags. Most tests run a table of inputs against expected
 * results, where nullopt means the text must be rejected as a whole.
 */
#include "toolkit/core/attributes.h"

#include <gtest/gtest.h>

using namespace toolkit::core;

// Spaces around numbers and negative values are accepted. A missing, empty, extra or non-numeric
// field gives no rectangle, and so does a number too large for an int, instead of a wrapped value.
TEST(Attributes, RectsNeedExactlyFourNumbers) {
    struct Case { const wchar_t* text; std::optional<Rect> want; };
    const Case cases[] = {
        {L"1,2,3,4", Rect{1, 2, 3, 4}},
        {L" 1, 2 ,3 ,4 ", Rect{1, 2, 3, 4}},
        {L"-5,0,10,20", Rect{-5, 0, 10, 20}},
        {L"1,2,3", std::nullopt},
        {L"1,2,3,4,5", std::nullopt},
        {L"a,b,c,d", std::nullopt},
        {L"1,,3,4", std::nullopt},
        {L"", std::nullopt},
        {L"99999999999,0,0,0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRect(c.text), c.want) << c.text;
    EXPECT_EQ(ParseSize(L"719,620"), (Size{719, 620}));
    EXPECT_FALSE(ParseSize(L"719"));
}

// Six digits get a full alpha byte: #112233 becomes 0xFF112233. Either # or 0x must come first, so
// a bare FF0000 is refused.
TEST(Attributes, ColoursTakeSixOrEightHexDigits) {
    struct Case { const wchar_t* text; std::optional<uint32_t> want; };
    const Case cases[] = {
        {L"#FF112233", 0xFF112233u}, {L"#112233", 0xFF112233u}, {L"#f5d648", 0xFFF5D648u},
        {L"0x80FFFFFF", 0x80FFFFFFu}, {L"#12345", std::nullopt}, {L"#GG0000", std::nullopt},
        {L"FF0000", std::nullopt},   {L"#", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseColor(c.text), c.want) << c.text;
}

TEST(Attributes, ImageSpecs) {
    auto bare = ParseImageSpec(L"../default/images/pic_icon.png");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->file, L"../default/images/pic_icon.png");
    // A bare file name leaves source unset, which differs from a source rectangle of zeros.
    EXPECT_FALSE(bare->source);

    // The progress animation writes its frames with spaces around '='.
    auto frame = ParseImageSpec(L"file = '../default/gif/scan.png' source = '2292,0,2483,158'");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->file, L"../default/gif/scan.png");
    EXPECT_EQ(frame->source, (Rect{2292, 0, 2483, 158}));

    auto thumb = ParseImageSpec(L"file='../default/button/scroll.png' source='12,0,24,21' corner='2,2,2,2' fade='128'");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->corner, (Rect{2, 2, 2, 2}));
    EXPECT_EQ(thumb->fade, 128);

    // Empty text is a valid description that names no picture; the malformed texts below give no
    // description at all.
    EXPECT_TRUE(ParseImageSpec(L"")->empty());
    EXPECT_FALSE(ParseImageSpec(L"file='a.png"));             // unclosed quote
    EXPECT_FALSE(ParseImageSpec(L"file='a.png' source='1,2'"));
    EXPECT_FALSE(ParseImageSpec(L"file='a.png' fade='300'"));
}

TEST(Attributes, SkinPathsResolveAgainstTheLayoutFolder) {
    struct Case { const wchar_t* folder; const wchar_t* ref; const wchar_t* want; };
    const Case cases[] = {
        {L"C:/Program Files/kova/skin", L"../default/gif/scan.png", L"C:/Program Files/kova/default/gif/scan.png"},
        {L"C:\\kova\\skin\\", L"..\\default\\a.png", L"C:/kova/default/a.png"},
        {L"skin", L"./x/./y.png", L"skin/x/y.png"},
        {L"skin", L"../../../a.png", L"a.png"},          // never above the root
        {L"skin", L"/abs/b.png", L"abs/b.png"},
        {L"", L"skin.xml", L"skin.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveSkinPath(c.folder, c.ref), c.want) << c.ref;
}

TEST(Attributes, HotkeyFlagsConvertBothWays) {
    // field: shift 1, control 2, alt 4; registration: alt 1, control 2, shift 4.
    EXPECT_EQ(HotkeyFieldToModifiers(0x03), 0x06u);   // Ctrl+Shift
    EXPECT_EQ(HotkeyFieldToModifiers(0x06), 0x03u);   // Ctrl+Alt
    EXPECT_EQ(HotkeyFieldToModifiers(0x08), 0x00u);   // the extended-key flag is no modifier
    // Shift and alt trade bits 1 and 4 while control keeps 2, so all eight combinations must
    // survive the round trip: 1 becomes 4 and then 1 again.
    for (unsigned mods = 0; mods < 8; ++mods)
        EXPECT_EQ(HotkeyFieldToModifiers(ModifiersToHotkeyField(mods)), mods) << mods;
}
