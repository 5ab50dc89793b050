// Paragraph joining from line boxes: which lines continue a paragraph, and
// how their texts are put together.
#include <gtest/gtest.h>

#include "paragraphs.h"

using kova::output::DocumentLine;
using kova::output::JoinParagraphs;

namespace {

// Confidence is fixed at -1, meaning none was given, so the expected results rest on text and box
// alone. With the default height of 20, lines whose tops are 24 apart, such as 10 and 34, leave a
// gap of 4 between them.
DocumentLine L(const std::wstring& text, int left, int top, int width, int height = 20) {
    return DocumentLine{text, {left, top, width, height}, -1};
}

// The name is printed when the case fails. The expected string is the whole output: a paragraph
// ends in a CR LF pair, the last one included, and a blank line is a bare CR LF.
struct Case {
    const char* name;
    std::vector<DocumentLine> lines;
    std::wstring expected;
};

}  // namespace

// The right edge, left plus width, shows whether a line was full. In the first case the opening
// line ends at 410 and the next at 150, so the third line starts a new paragraph although the gap
// is 4 in both places. In the large-gap case both lines end at 410, but the first one's bottom is
// 30 and the second's top is 80, and that gap of 50 splits them.
TEST(Paragraphs, JoinsAndSplitsByGeometryAndText) {
    // Script and punctuation count beside the boxes. The mail address with a full stop ends at
    // 400, nearly full, and still closes its paragraph before Chinese text; the address without
    // one, ending at 408 in a Chinese sentence, runs on. In the 32-bit case left plus width is
    // 2147483600 + 2147483647 = 4294967247, beyond the int maximum of 2147483647, so edges and
    // gaps need a wider type.
    const Case cases[] = {
        {"Chinese lines join without a space; the short last line ends the paragraph",
         {L(L"这是第一段的第一行文字，", 10, 10, 400), L(L"接着是第二行。", 10, 34, 140), L(L"下一段开始了。", 10, 58, 140)},
         L"这是第一段的第一行文字，接着是第二行。\r\n下一段开始了。\r\n"},
        {"Latin lines join with one space",
         {L(L"The quick brown fox jumps over  ", 10, 10, 400), L(L"the lazy dog.", 10, 34, 150)},
         L"The quick brown fox jumps over the lazy dog.\r\n"},
        {"a word hyphenated at the line end loses the hyphen",
         {L(L"Text is recog-", 10, 10, 400), L(L"nised quickly.", 10, 34, 150)},
         L"Text is recognised quickly.\r\n"},
        {"a hyphen before a capital stays, without a space",
         {L(L"This is the Sino-", 10, 10, 400), L(L"Tibetan family.", 10, 34, 150)},
         L"This is the Sino-Tibetan family.\r\n"},
        {"Chinese next to Latin joins without a space",
         {L(L"安装完成后运行", 10, 10, 400), L(L"Windows 更新。", 10, 34, 150)},
         L"安装完成后运行Windows 更新。\r\n"},
        {"an English paragraph ending a sentence, then a Chinese one at the same size and indent",
         {L(L"Questions about scanning? Write to us at", 10, 10, 400), L(L"help@kova.example.", 10, 34, 390),
          L(L"扫描页面可以直接识别，结果保存在输出文件夹。", 10, 58, 400)},
         L"Questions about scanning? Write to us at help@kova.example.\r\n扫描页面可以直接识别，结果保存在输出文件夹。\r\n"},
        {"Chinese after a Latin line that stops short of the right edge",
         {L(L"See the release notes for details", 10, 10, 350), L(L"这一段是中文说明。", 10, 34, 400)},
         L"See the release notes for details\r\n这一段是中文说明。\r\n"},
        {"a Chinese sentence wrapping after an address runs on",
         {L(L"如需帮助请发送邮件到 help@kova.example", 10, 10, 398), L(L"或拨打客服电话。", 10, 34, 160)},
         L"如需帮助请发送邮件到 help@kova.example或拨打客服电话。\r\n"},
        {"an English line ending in a full stop, then Chinese, in one column of a mail",
         {L(L"Zhang Wei 张伟 will join on Monday.", 10, 10, 400), L(L"李娜负责接待。", 10, 34, 140)},
         L"Zhang Wei 张伟 will join on Monday.\r\n李娜负责接待。\r\n"},
        {"list items start new paragraphs, their wrapped lines join",
         {L(L"1. First item that is long and", 10, 10, 400), L(L"wraps onto a second line", 10, 34, 400),
          L(L"2. Second item", 10, 58, 400), L(L"• third", 10, 82, 400), L(L"（四）第四项", 10, 106, 400),
          L(L"二、第二节", 10, 130, 400), L(L"3.14 is not a list item", 10, 154, 400)},
         L"1. First item that is long and wraps onto a second line\r\n2. Second item\r\n• third\r\n（四）第四项\r\n"
         L"二、第二节3.14 is not a list item\r\n"},
        {"an indented first line starts a paragraph; the indented line itself continues",
         {L(L"段落一的结尾在这里。", 10, 10, 400), L(L"段落二缩进开头，", 50, 34, 360), L(L"然后回到左边。", 10, 58, 400)},
         L"段落一的结尾在这里。\r\n段落二缩进开头，然后回到左边。\r\n"},
        {"a large vertical gap starts a paragraph",
         {L(L"first block of text here", 10, 10, 400), L(L"second block after a gap", 10, 80, 400)},
         L"first block of text here\r\nsecond block after a gap\r\n"},
        {"a much taller line (a heading) is its own paragraph",
         {L(L"Heading", 10, 10, 400, 40), L(L"body text that follows it", 10, 54, 400)},
         L"Heading\r\nbody text that follows it\r\n"},
        {"a line above the previous one (next column) starts a paragraph",
         {L(L"left column text", 10, 100, 400), L(L"right column text", 500, 10, 400)},
         L"left column text\r\nright column text\r\n"},
        {"table lines stay as they are, blank lines stay",
         {L(L"before the table", 10, 10, 400), L(L"┌──┬──┐", 10, 34, 400), L(L"│甲│乙│", 10, 58, 400),
          L(L"└──┴──┘", 10, 82, 400), L(L"", 10, 106, 0), L(L"after", 10, 130, 400)},
         L"before the table\r\n┌──┬──┐\r\n│甲│乙│\r\n└──┴──┘\r\n\r\nafter\r\n"},
        {"lines without boxes are kept as lines",
         {DocumentLine{L"no box one", {}, -1}, DocumentLine{L"no box two", {}, -1}},
         L"no box one\r\nno box two\r\n"},
        {"boxes at the ends of the 32-bit range do not overflow",
         {L(L"far away", 2147483600, 2147483600, 2147483647, 2147483647), L(L"and back", -2147483647, -2147483647, 10),
          L(L"next", 0, 0, 2147483647, 2147483647)},
         L"far away\r\nand back\r\nnext\r\n"},
        {"nothing gives nothing", {}, L""},
    };
    // A mismatch does not stop the loop, so one run shows every failing case by name.
    for (const Case& c : cases) EXPECT_EQ(JoinParagraphs(c.lines), c.expected) << c.name;
}
