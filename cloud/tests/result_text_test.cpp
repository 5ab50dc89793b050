#include <gtest/gtest.h>

#include "result_text.h"

namespace {

std::wstring WidenBytes(const std::string& s) { return std::wstring(s.begin(), s.end()); }

OcrResult WithLines(const std::vector<std::wstring>& lines) {
    OcrResult r;
    for (const std::wstring& text : lines) r.lines.push_back({text});
    return r;
}

}  // namespace

TEST(ComposeResultText, LinesEachEndWithCrLf) {
    EXPECT_EQ(ComposeResultText(WithLines({L"A", L""}), GeneralText, WidenBytes), L"A\r\n\r\n");
    EXPECT_EQ(ComposeResultText(WithLines({L"x"}), IdCardPair, WidenBytes), L"x\r\n");
    EXPECT_EQ(ComposeResultText(WithLines({}), DrivingLicense, WidenBytes), L"");
}

TEST(ComposeResultText, BankCardShowsNameAndNumberOnly) {
    OcrResult r = WithLines({L"ignored"});
    r.bankName = L"工商银行";
    r.bankCardNumber = "6222 0001";
    EXPECT_EQ(ComposeResultText(r, BankCard, WidenBytes), L"工商银行\r\n6222 0001");
    // An empty card still gives the line break, which is not an empty text.
    EXPECT_EQ(ComposeResultText(OcrResult{}, BankCard, WidenBytes), L"\r\n");
}

TEST(ComposeResultText, AccountPermitJoinsLinesBeforeReshaping) {
    OcrResult r = WithLines({L"开户许可证核准号:J1", L"编号:2经审核,", L"甲公司符合开户条件"});
    EXPECT_EQ(ComposeResultText(r, AccountPermit, WidenBytes),
              L"核准号\xFF1AJ1\r\n编号\xFF1A" L"2\r\n公司名\xFF1A甲公司\r\n");
    EXPECT_EQ(ComposeResultText(WithLines({L"普通文字"}), AccountPermit, WidenBytes), L"");
}

TEST(ExtractBetween, FindsMarkersAndMovesThePosition) {
    std::wstring text = L"aa[x]bb[yy]";
    int p = 0;
    EXPECT_EQ(ExtractBetween(text, L"[", L"]", false, p), L"x");
    EXPECT_EQ(p, 4);
    EXPECT_EQ(ExtractBetween(text, L"[", L"]", true, p), L"[yy");
    EXPECT_EQ(p, 10);
    // Failing resets the position.
    EXPECT_EQ(ExtractBetween(text, L"[", L"]", false, p), L"");
    EXPECT_EQ(p, 0);
    for (int bad : {-1, 12}) {
        p = bad;
        EXPECT_EQ(ExtractBetween(text, L"a", L"b", false, p), L"");
        EXPECT_EQ(p, 0);
    }
    p = 11;  // at the end: nothing left to find, but not an error of the position itself
    EXPECT_EQ(ExtractBetween(text, L"", L"", false, p), L"");
    EXPECT_EQ(p, 11);
}

TEST(ReformatAccountPermit, FullPermit) {
    std::wstring text =
        L"开户许可证核准号:J1000编号:3300-01经审核,乙有限公司符合开户条件,准予开立基本存款账户。"
        L"法定代表人(单位负责人)王五开户银行中国银行杭州分行账号12345678开户";
    EXPECT_EQ(ReformatAccountPermit(text),
              L"核准号\xFF1AJ1000\r\n"
              L"编号\xFF1A" L"3300-01\r\n"
              L"公司名\xFF1A乙有限公司\r\n"
              L"法人\xFF1A王五\r\n"
              L"开户银行\xFF1A中国银行杭州分行\r\n"
              L"账号\xFF1A" L"12345678\r\n");
}

TEST(ReformatAccountPermit, FallbacksAndMissingParts) {
    // Approval number without its label; representative between "存款账户" and
    // "法定代表人"; a long bank prefix taken from before the representative.
    std::wstring text =
        L"开户许可证J2核准号编号:9经审核,丙公司符合开户条件,开立基本存款账户。丁某某银行法定代表人"
        L"(单位负责人)戊开户银行某支行账号77";
    EXPECT_EQ(ReformatAccountPermit(text),
              L"核准号\xFF1AJ2\r\n"
              L"编号\xFF1A" L"9\r\n"
              L"公司名\xFF1A丙公司\r\n"
              L"法人\xFF1A戊\r\n"
              L"开户银行\xFF1A丁某某银行某支行\r\n"
              L"账号\xFF1A" L"77\r\n");
    // Representative found only by the second pair of markers.
    EXPECT_EQ(ReformatAccountPermit(L"开户许可证存款账户己法定代表人"), L"法人\xFF1A己\r\n");
    EXPECT_EQ(ReformatAccountPermit(L"无关文字"), L"");
    EXPECT_EQ(ReformatAccountPermit(L"开户许可证"), L"");
    // Digits must follow "账号" directly.
    EXPECT_EQ(ReformatAccountPermit(L"开户许可证账号 12"), L"");
}
