/*
 * Turns marked-up text into runs of uniform style in a single pass. ParseFormattedText gathers
 * plain characters in the parser's pending text and hands each bracketed body to Tag; an accepted
 * tag flushes that text under the old style before the style changes. StripFormatting joins the
 * text of the same runs, so both agree on what counts as markup.
 */
#include "formatted_text.h"

#include "attributes.h"

namespace toolkit::core {
namespace {

struct Parser {
    std::vector<TextRun> runs;
    // Holds the complete earlier style, so closing a tag restores whatever an enclosing tag had
    // set.
    std::vector<std::pair<wchar_t, TextStyle>> stack;  // tag letter, style before it
    TextStyle style;
    std::wstring pending;

    void Flush() {
        if (pending.empty()) return;
        // Text joins the previous run when the style is unchanged, but not a line break, which has
        // to stay a run of its own.
        if (!runs.empty() && runs.back().style == style && runs.back().text != L"\n")
            runs.back().text += pending;
        else
            runs.push_back({pending, style});
        pending.clear();
    }
    void LineBreak() {
        Flush();
        runs.push_back({L"\n", style});
    }
    bool Close(wchar_t tag) {
        // Only the innermost open tag can be closed. In "<b><i>x</b>" the "</b>" stays literal
        // because i is on top.
        if (stack.empty() || stack.back().first != tag) return false;
        Flush();
        style = stack.back().second;
        stack.pop_back();
        return true;
    }
    void Open(wchar_t tag, const TextStyle& next) {
        Flush();
        stack.push_back({tag, style});
        style = next;
    }

    // Handles the tag body between the brackets; false when it is not a tag.
    bool Tag(std::wstring_view body, bool curly) {
        if (body.empty()) return false;
        if (body.front() == L'/') {
            std::wstring_view name = body.substr(1);
            if (name.size() != 1) return false;
            return Close(name.front());
        }
        wchar_t letter = body.front();
        std::wstring_view arg = body.substr(1);
        bool hasArg = !arg.empty();
        if (hasArg && arg.front() != L' ') return false;
        while (!arg.empty() && arg.front() == L' ') arg.remove_prefix(1);
        TextStyle next = style;
        if (curly) {
            if (letter != L'f' || !hasArg) return false;
            // "{f face size}": the face may contain spaces; the size is last.
            size_t space = arg.find_last_of(L' ');
            // For "{f Segoe UI 12}" arg is "Segoe UI 12"; the last space separates the face "Segoe
            // UI" from the size 12.
            if (space == std::wstring_view::npos) return false;
            auto size = ParseInt(arg.substr(space + 1));
            if (!size || *size <= 0) return false;
            next.fontFace = std::wstring(arg.substr(0, space));
            next.fontSize = *size;
            Open(L'f', next);
            return true;
        }
        switch (letter) {
        case L'f': {
            auto index = ParseInt(arg);
            if (!index || *index < 0) return false;
            next.fontIndex = *index;
            // A face overrides the index, so one inherited from an enclosing "{f ...}" must be
            // cleared for the index to take effect.
            next.fontFace.clear();
            next.fontSize = 0;
            break;
        }
        case L'c': {
            auto color = ParseColor(arg);
            if (!color) return false;
            next.color = *color;
            break;
        }
        case L'b': if (hasArg) return false; next.bold = true; break;
        case L'i': if (hasArg) return false; next.italic = true; break;
        case L'u': if (hasArg) return false; next.underline = true; break;
        case L'n': if (hasArg) return false; LineBreak(); return true;
        default: return false;
        }
        Open(letter, next);
        return true;
    }
};

}  // namespace

std::vector<TextRun> ParseFormattedText(std::wstring_view text) {
    Parser p;
    size_t i = 0;
    while (i < text.size()) {
        wchar_t c = text[i];
        if (c == L'<' || c == L'{') {
            wchar_t closing = c == L'<' ? L'>' : L'}';
            size_t end = text.find(closing, i + 1);
            // A refused tag changes no parser state. Its bracket becomes ordinary text and
            // scanning resumes one character later, so in "<<b>" the inner tag is still
            // recognised.
            if (end != std::wstring_view::npos && p.Tag(text.substr(i + 1, end - i - 1), c == L'{')) {
                i = end + 1;
                continue;
            }
        }
        // Dropping '\r' makes a CR LF pair a single break.
        if (c == L'\n') {
            p.LineBreak();
        } else if (c != L'\r') {
            p.pending += c;
        }
        ++i;
    }
    p.Flush();
    return p.runs;
}

std::wstring StripFormatting(std::wstring_view text) {
    std::wstring out;
    for (const auto& run : ParseFormattedText(text)) out += run.text;
    return out;
}

}  // namespace toolkit::core
