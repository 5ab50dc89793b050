// The block of lines with boxes the local recognizer publishes.
#include <gtest/gtest.h>

#include "line_block.h"

using namespace kova::output;

TEST(LineBlock, WrittenBlockReadsBackIncludingAwkwardText) {
    std::vector<BlockLine> lines = {{"\xC4\xE3\xBA\xC3 world", {10, 20, 300, 24}, 97},  // GBK bytes
                                    {"a:b 5:c", {0, 0, 0, 0}, -1},
                                    {"", {1, 2, 3, 4}, 0},
                                    {"line\r\nbreak", {5, 6, 7, 8}, 100}};
    std::string block = WriteLineBlock(lines);
    std::vector<BlockLine> read;
    ASSERT_TRUE(ReadLineBlock(block + std::string(1, '\0'), read));  // as the clipboard carries it
    ASSERT_EQ(read.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(read[i].box.left, lines[i].box.left);
        EXPECT_EQ(read[i].box.top, lines[i].box.top);
        EXPECT_EQ(read[i].box.width, lines[i].box.width);
        EXPECT_EQ(read[i].box.height, lines[i].box.height);
        EXPECT_EQ(read[i].confidence, lines[i].confidence);
    }
    EXPECT_EQ(read[0].text, lines[0].text);
    EXPECT_EQ(read[1].text, "a:b 5:c");
    EXPECT_EQ(read[3].text, "line  break");  // a record never holds a line break
}

TEST(LineBlock, MalformedBlocksAreRefused) {
    const char* bad[] = {
        "",
        "RZOCR 1 0\n",
        "KOVA-LINES 2 0\n",                      // a later version
        "KOVA-LINES 1 1\n",                      // count without its record
        "KOVA-LINES 1 1\n1 2 3 4 5 6:abc\n",     // text shorter than its length
        "KOVA-LINES 1 1\n1 2 3 4 5 2:abc\n",     // text longer than its length
        "KOVA-LINES 1 1\n1 2 -3 4 5 3:abc\n",    // negative width
        "KOVA-LINES 1 1\n1 2 3 4 101 3:abc\n",   // confidence above 100
        "KOVA-LINES 1 1\n1 2 3 4 5 -3:abc\n",    // negative length
        "KOVA-LINES 1 1\n1 2 3 4 5 99999999999:abc\n",
        "KOVA-LINES 1 1\n1 2 3 4 5 3:abc\nextra",
        "KOVA-LINES 1 1\n1  2 3 4 5 3:abc\n",
        "KOVA-LINES 1 100001\n",                 // more lines than a page holds
        "KOVA-LINES 1 1\n1 2 3 4 5 18446744073709551615:abc\n",
    };
    for (const char* block : bad) {
        std::vector<BlockLine> read = {BlockLine{}};
        EXPECT_FALSE(ReadLineBlock(block, read)) << block;
        EXPECT_TRUE(read.empty()) << block;
    }
    std::vector<BlockLine> read;
    EXPECT_TRUE(ReadLineBlock("KOVA-LINES 1 0\n", read));
    EXPECT_TRUE(read.empty());
}

TEST(LineBlock, BoxesFollowTheirLinesIntoTheFinalText) {
    const std::vector<LineBox> boxes = {{1, 1, 10, 10}, {1, 20, 10, 10}, {1, 40, 10, 10}};
    // As many lines: by position, even where a character changed.
    std::vector<LineBox> matched = MatchLineBoxes({L"a", L"bee", L"c"}, {L"a", L"bce", L"c"}, boxes);
    ASSERT_EQ(matched.size(), 3u);
    EXPECT_EQ(matched[1].top, 20);
    // A table redrawn around a line: the grid lines get no box, the others
    // find theirs in order, a repeated text takes the next one.
    matched = MatchLineBoxes({L"title", L"┌──┐", L"│x │", L"└──┘", L"x "}, {L"title", L"x", L"x"}, boxes);
    ASSERT_EQ(matched.size(), 5u);
    EXPECT_EQ(matched[0].top, 1);
    EXPECT_FALSE(matched[1].Known());
    EXPECT_FALSE(matched[2].Known());
    EXPECT_EQ(matched[4].top, 20);
    // No block: no boxes.
    matched = MatchLineBoxes({L"a", L"b"}, {}, {});
    EXPECT_FALSE(matched[0].Known() || matched[1].Known());
}
