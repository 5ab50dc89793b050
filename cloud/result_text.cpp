/*
 * Turns a recognition result into display text. ComposeResultText picks a layout by the run's
 * type, not by what the result holds, and passes the joined lines of a permit to
 * ReformatAccountPermit. That function walks through the text with ExtractBetween calls that share
 * one position: a success leaves it on the end marker, often the next field's start marker, and a
 * failure sends the next search back to the beginning.
 */
#include "result_text.h"

#include <algorithm>

std::wstring ComposeResultText(const OcrResult& result, OcrRequestType runType,
                               const AnsiWidener& widenAnsi) {
    std::wstring text;
    if (runType == BankCard) {
        text = result.bankName + L"\r\n" + widenAnsi(result.bankCardNumber);
    } else if (runType == AccountPermit) {
        // Joined without line breaks, so that a marker or value split over two recognised lines is
        // still found.
        for (const RecognisedLine& line : result.lines) text += line.text;
        text = ReformatAccountPermit(text);
    } else {
        for (const RecognisedLine& line : result.lines) {
            text += line.text;
            text += L"\r\n";
        }
    }
    return text;
}

// Fails (position 0, empty text) when position is outside the text or a
// marker is missing; otherwise leaves position at the end marker.
std::wstring ExtractBetween(const std::wstring& text, const std::wstring& start,
                            const std::wstring& end, bool includeStart, int& position) {
    if (position >= 0 && static_cast<size_t>(position) <= text.size()) {
        size_t s = text.find(start, static_cast<size_t>(position));
        if (s != std::wstring::npos) {
            // Without the start marker, the end marker is searched only behind it; adjacent
            // markers give an empty text but still move position.
            size_t begin = includeStart ? s : s + start.size();
            size_t e = text.find(end, begin);
            if (e != std::wstring::npos) {
                position = static_cast<int>(e);
                return text.substr(begin, e - begin);
            }
        }
    }
    position = 0;
    return {};
}

std::wstring ReformatAccountPermit(const std::wstring& text) {
    if (text.find(L"开户许可证") == std::wstring::npos) return {};
    std::wstring out;
    int p = 0;

    std::wstring s = ExtractBetween(text, L"核准号:", L"编号:", false, p);
    if (s.empty()) s = ExtractBetween(text, L"开户许可证", L"核准号", false, p);
    if (!s.empty()) out += L"核准号:" + s + L"\r\n";

    // The label stays in the extracted text, so none is added in front.
    s = ExtractBetween(text, L"编号:", L"经审核", true, p);
    if (!s.empty()) out += s + L"\r\n";

    s = ExtractBetween(text, L"经审核,", L"符合开户条件", false, p);
    if (!s.empty()) out += L"公司名:" + s + L"\r\n";

    s = ExtractBetween(text, L"(单位负责人)", L"开户银行", false, p);
    if (s.empty()) {
        // The fallback searches from the start with its own position, leaving p for the bank
        // search.
        int q = 0;
        s = ExtractBetween(text, L"存款账户", L"法定代表人", false, q);
    }
    if (!s.empty()) out += L"法人:" + s + L"\r\n";

    s = ExtractBetween(text, L"开户银行", L"账号", false, p);
    if (!s.empty()) {
        int q = 0;
        std::wstring x = ExtractBetween(text, L"开立基本存款账户。", L"法定代表人(单位负责人)", false, q);
        if (x.size() > 4) s = x + s;
        out += L"开户银行:" + s + L"\r\n";
    }

    if (p >= 0 && static_cast<size_t>(p) <= text.size()) {
        size_t at = text.find(L"账号", static_cast<size_t>(p));
        if (at != std::wstring::npos) {
            std::wstring digits;
            // The digits must follow the two-character marker directly; the first other character
            // ends the number.
            for (size_t i = at + 2; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
                digits += text[i];
            if (!digits.empty()) out += L"账号:" + digits + L"\r\n";
        }
    }

    std::replace(out.begin(), out.end(), L':', L'\xFF1A');
    return out;
}
