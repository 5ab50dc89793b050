#include "paragraphs.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

namespace kova::output {
namespace {

bool IsBoxDrawing(wchar_t c) { return c >= 0x2500 && c <= 0x257F; }

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000 || c == L'\r' || c == L'\n'; }

std::wstring Trimmed(const std::wstring& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

bool IsTableLine(const std::wstring& text) {
    return std::any_of(text.begin(), text.end(), IsBoxDrawing);
}

bool IsChineseNumeral(wchar_t c) { return std::wstring_view(L"一二三四五六七八九十百").find(c) != std::wstring_view::npos; }

bool IsDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= 0xFF10 && c <= 0xFF19); }

// "•", "-", "1.", "2)", "3、", "(4)", "（五）", "六、", "a)" ... at the start.
bool StartsListItem(const std::wstring& text) {
    if (text.empty()) return false;
    static const std::wstring_view bullets = L"•·‧∙●○◦■□▪▫◆◇▶►★☆※-–—*+>→✓✔";
    if (bullets.find(text[0]) != std::wstring_view::npos)
        return text.size() == 1 || IsSpace(text[1]) || text[0] > 0x7F;
    size_t i = 0;
    bool open = text[0] == L'(' || text[0] == 0xFF08;
    if (open) ++i;
    size_t start = i;
    while (i < text.size() && i - start < 3 && (IsDigit(text[i]) || IsChineseNumeral(text[i]))) ++i;
    if (i == start) {
        // One Latin letter as a label: "a)" or "(b)".
        if (i < text.size() && std::iswalpha(text[i]) && text[i] < 0x80) ++i;
        else return false;
        if (i >= text.size()) return false;
        return text[i] == L')' || (open && text[i] == L')');
    }
    if (i >= text.size()) return false;
    wchar_t mark = text[i];
    if (open) return mark == L')' || mark == 0xFF09;
    if (mark == L'、' || mark == L')' || mark == 0xFF09 || mark == 0xFF0E) return true;
    // "1." followed by a space or text, but not a number such as "3.14".
    return mark == L'.' && (i + 1 >= text.size() || !IsDigit(text[i + 1]));
}

bool Lowercase(wchar_t c) { return c < 0x250 && std::iswlower(c); }

enum class Script { Latin, Cjk, Other };

Script ScriptOf(wchar_t c) {
    if (IsCjk(c)) return Script::Cjk;
    if (c < 0x250 && std::iswalnum(c)) return Script::Latin;
    return Script::Other;
}

// The script of a line's last (or first) letter, digit or ideograph.
Script ScriptAtEnd(const std::wstring& text, bool last) {
    for (size_t k = 0; k < text.size(); ++k) {
        const Script s = ScriptOf(text[last ? text.size() - 1 - k : k]);
        if (s != Script::Other) return s;
    }
    return Script::Other;
}

bool EndsSentence(const std::wstring& text) {
    return !text.empty() && std::wstring_view(L".!?…。！？").find(text.back()) != std::wstring_view::npos;
}

// A Latin line above a Chinese one, or the other way round: one paragraph
// only when the sentence runs on from one to the other.
bool ChangesScript(const std::wstring& paragraph, const std::wstring& next) {
    const Script above = ScriptAtEnd(paragraph, true), below = ScriptAtEnd(next, false);
    return above != Script::Other && below != Script::Other && above != below;
}

// Appends the next line of a paragraph to it.
void JoinLine(std::wstring& paragraph, const std::wstring& next) {
    while (!paragraph.empty() && IsSpace(paragraph.back())) paragraph.pop_back();
    if (paragraph.empty()) {
        paragraph = next;
        return;
    }
    wchar_t last = paragraph.back(), first = next.front();
    bool hyphenated = (last == L'-' || last == 0x00AD) && paragraph.size() >= 2 &&
                      paragraph[paragraph.size() - 2] < 0x250 && std::iswalpha(paragraph[paragraph.size() - 2]);
    if (hyphenated && Lowercase(first)) {
        paragraph.pop_back();  // a word broken at the line end
        paragraph += next;
    } else if (hyphenated && last == L'-') {
        paragraph += next;  // a compound such as "Sino-Tibetan"
    } else if (IsCjk(last) || IsCjk(first)) {
        paragraph += next;
    } else {
        paragraph += L' ';
        paragraph += next;
    }
}

// Boxes from a service answer may hold any 32-bit values: sums are 64-bit.
struct Span {
    int64_t left, top, right, bottom, height;
};

Span SpanOf(const LineBox& b) {
    return {b.left, b.top, int64_t(b.left) + b.width, int64_t(b.top) + b.height, b.height};
}

// Whether `line` carries on the paragraph whose lines so far span `paragraph`
// and whose last line is `last`; `typical` is the page's usual line height.
// With `flush`, the line above must reach the right edge as a line of
// Chinese does (no room left for a word that went to the next line).
bool Continues(const Span& paragraph, const Span& last, bool lastIsFirst, const Span& line, int64_t typical,
               bool flush) {
    int64_t h = std::max({int64_t(1), typical, std::min(last.height, line.height)});
    // Below it, close, about as tall.
    if (line.top < last.top + last.height / 2) return false;
    if (line.top - last.bottom > h * 4 / 5) return false;
    if (line.height * 2 > last.height * 3 || last.height * 2 > line.height * 3) return false;
    // The line above reached the right edge.
    int64_t right = std::max(paragraph.right, line.right);
    int64_t width = right - std::min(paragraph.left, line.left);
    int64_t shortfall = right - last.right;
    int64_t allowed = flush ? h * 3 / 2 : std::max(3 * h, width * 15 / 100);
    if (shortfall > allowed) return false;
    // Not indented against the line above: a new paragraph's first line.
    if (line.left - last.left > h * 4 / 5) return false;
    // Not sticking out left of the paragraph's body (a first line may be
    // indented, so only after it).
    if (!lastIsFirst && last.left - line.left > h * 4 / 5) return false;
    return true;
}

int TypicalHeight(const std::vector<DocumentLine>& lines) {
    std::vector<int> heights;
    for (const DocumentLine& l : lines)
        if (l.box.Known()) heights.push_back(l.box.height);
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

}  // namespace

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) ||    // radicals, CJK punctuation, kana, ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||    // Hangul
           (c >= 0xF900 && c <= 0xFAFF) ||    // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||    // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||    // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF) ||  // supplementary ideographs
           (c >= 0xD800 && c <= 0xDBFF);      // a UTF-16 pair (of a supplementary ideograph)
}

std::wstring JoinParagraphs(const std::vector<DocumentLine>& lines) {
    const int typical = TypicalHeight(lines);
    std::wstring out, paragraph;
    bool open = false, lastIsFirst = false;
    Span span{}, last{};
    auto close = [&] {
        if (open) out += paragraph + L"\r\n";
        paragraph.clear();
        open = false;
    };
    for (const DocumentLine& line : lines) {
        std::wstring text = Trimmed(line.text);
        bool alone = text.empty() || IsTableLine(line.text) || !line.box.Known();
        if (alone) {
            close();
            out += (IsTableLine(line.text) ? line.text : text) + L"\r\n";
            continue;
        }
        Span s = SpanOf(line.box);
        const bool changesScript = open && ChangesScript(paragraph, text);
        bool joins = open && !StartsListItem(text) && !(changesScript && EndsSentence(paragraph)) &&
                     Continues(span, last, lastIsFirst, s, typical, IsCjk(paragraph.back()) || changesScript);
        if (joins) {
            JoinLine(paragraph, text);
            span = {std::min(span.left, s.left), span.top, std::max(span.right, s.right), s.bottom, span.height};
            lastIsFirst = false;
        } else {
            close();
            paragraph = text;
            span = s;
            open = true;
            lastIsFirst = true;
        }
        last = s;
    }
    close();
    return out;
}

}  // namespace kova::output
