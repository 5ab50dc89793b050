/*
 * Turns recognized documents into the bytes of one result file. WriteDocuments picks the format;
 * PDF is handed on whole, while JSON, Markdown and plain text are built here by appending to a
 * string. For Markdown the text is split into lines, runs of grid lines are gathered and tried as
 * a table, and whatever is not a table goes out as escaped paragraphs. Text stays wide until the
 * finished string, or each JSON string, is encoded. Nothing is kept between calls.
 */
#include "document_writers.h"

#include <algorithm>
#include <cstdio>

#include "paragraphs.h"
#include "pdf_writer.h"

namespace kova::output {
namespace {

bool IsBoxDrawing(wchar_t c) { return c >= 0x2500 && c <= 0x257F; }
bool IsVerticalBar(wchar_t c) { return c == 0x2502 || c == 0x2503 || c == 0x2551; }
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000; }

// Both loops stop where they meet, so a string of blanks only gives an empty result.
std::wstring Trim(std::wstring_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::wstring(s.substr(b, e - b));
}

// A closing line break adds no empty line at the end, but empty lines in between are kept:
// "a\r\n\r\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A frame line of a grid: box-drawing characters and blanks only.
bool IsRuleLine(const std::wstring& trimmed) {
    // all_of is true for an empty range, so without the first test a blank line would count as a
    // grid line and GridAsTable would call front() on an empty string.
    return !trimmed.empty() &&
           std::all_of(trimmed.begin(), trimmed.end(), [](wchar_t c) { return IsBoxDrawing(c) || IsBlank(c); });
}

// A row of a grid: its cells' text between a vertical bar on the left and
// the grid's frame on the right. A folder tree's "├── src" or
// "│   └── main.cpp" ends in text, so it is none.
bool IsGridRow(const std::wstring& trimmed) {
    return trimmed.size() >= 2 && IsVerticalBar(trimmed.front()) && IsBoxDrawing(trimmed.back());
}

bool IsGridLine(const std::wstring& line) {
    std::wstring t = Trim(line);
    return IsRuleLine(t) || IsGridRow(t);
}

// Characters Markdown would take as its own inside a line.
std::wstring EscapeInline(const std::wstring& text) {
    // Characters that matter only at the start of a line, such as '#' or '>', are left to
    // BlockMarkerAt.
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'`' || c == L'*' || c == L'_' || c == L'[' || c == L']' || c == L'<' || c == L'|')
            out += L'\\';
        out += c;
    }
    return out;
}

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Where a line's text would open a block instead (a heading, a quote, a list
// item, a rule, a fence): the index of the character to escape, else npos.
size_t BlockMarkerAt(const std::wstring& line) {
    if (line.empty()) return std::wstring::npos;
    if (std::wstring_view(L"#>=-+~").find(line[0]) != std::wstring_view::npos) return 0;
    size_t digits = 0;
    while (digits < line.size() && IsAsciiDigit(line[digits])) ++digits;
    // A number opens a list only when its '.' or ')' ends the line or is followed by a blank: "12.
    // x" gives index 2, "3.14" and "2024" give npos.
    const bool listNumber = digits > 0 && digits < line.size() && (line[digits] == L'.' || line[digits] == L')') &&
                            (digits + 1 == line.size() || IsBlank(line[digits + 1]));
    return listNumber ? digits : std::wstring::npos;
}

// A trimmed line or table cell as Markdown that renders as the text itself.
std::wstring EscapeText(const std::wstring& text) {
    const size_t marker = BlockMarkerAt(text);
    if (marker == std::wstring::npos) return EscapeInline(text);
    // None of the characters BlockMarkerAt points to is one EscapeInline handles, so the marker
    // gets exactly one backslash: "1. a*b" becomes "1\. a\*b".
    return EscapeInline(text.substr(0, marker)) + L'\\' + text[marker] + EscapeInline(text.substr(marker + 1));
}

// Joins the pieces of a cell that wraps over several grid lines. A space goes between them only if
// neither neighbouring character is CJK.
void AppendCellText(std::wstring& cell, const std::wstring& more) {
    if (more.empty()) return;
    if (!cell.empty() && !IsCjk(cell.back()) && !IsCjk(more.front())) cell += L' ';
    cell += more;
}

// A run of grid lines as a Markdown table.
std::wstring GridAsTable(const std::vector<std::wstring>& grid) {
    // Grid lines up to the next rule form one table row, their cells joined column by column: "│ a
    // │ b │" directly above "│ c │ d │" gives the cells "a c" and "b d". Each line passed in must
    // satisfy IsGridLine, which also means it is not empty once trimmed.
    std::vector<std::vector<std::wstring>> rows;
    bool rowOpen = false;
    for (const std::wstring& line : grid) {
        std::wstring t = Trim(line);
        if (!IsVerticalBar(t.front())) {  // a rule between rows
            rowOpen = false;
            continue;
        }
        std::vector<std::wstring> cells;
        // Starts behind the left frame bar.
        size_t start = 1;
        for (size_t i = 1; i <= t.size(); ++i) {
            if (i == t.size() || IsVerticalBar(t[i])) {
                // The pass at i == t.size() closes a last cell that has no bar after it. When the
                // line does end in a bar, start is already t.size() and no empty extra cell is
                // added: "│ a │ b │" gives two cells.
                if (i < t.size() || start < t.size()) cells.push_back(Trim(std::wstring_view(t).substr(start, i - start)));
                start = i + 1;
            }
        }
        if (!rowOpen) {
            rows.emplace_back();
            rowOpen = true;
        }
        std::vector<std::wstring>& row = rows.back();
        // Lines of one row may differ in their number of cells; the row only grows, so text
        // gathered earlier stays.
        if (row.size() < cells.size()) row.resize(cells.size());
        for (size_t c = 0; c < cells.size(); ++c) AppendCellText(row[c], cells[c]);
    }
    // Frames without a word in them (a folder tree's "│   │") are no table.
    const bool anyText = std::any_of(rows.begin(), rows.end(), [](const std::vector<std::wstring>& row) {
        return std::any_of(row.begin(), row.end(), [](const std::wstring& cell) { return !cell.empty(); });
    });
    // The empty result tells TextAsMarkdown to write the lines as paragraphs. It also covers a
    // grid of rules only, so rows[0] exists below.
    if (!anyText) return {};
    size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    std::wstring out;
    auto emitRow = [&](const std::vector<std::wstring>& row) {
        out += L"|";
        // Rows shorter than the widest one are filled up with empty cells, since the header and
        // the delimiter line must have the same number of columns.
        for (size_t c = 0; c < columns; ++c) out += L" " + (c < row.size() ? EscapeText(row[c]) : L"") + L" |";
        out += L"\n";
    };
    emitRow(rows[0]);
    out += L"|";
    for (size_t c = 0; c < columns; ++c) out += L" --- |";
    out += L"\n";
    for (size_t r = 1; r < rows.size(); ++r) emitRow(rows[r]);
    return out;
}

std::string JsonString(const std::wstring& text) {
    std::string utf8 = ToUtf8(text), out = "\"";
    for (char ch : utf8) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass the c < 0x20 test below; as unsigned they are copied unchanged.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace

std::string TextAsMarkdown(const std::wstring& text) {
    std::vector<std::wstring> lines = SplitLines(text);
    std::wstring out;
    // Each block ends in its own line break, so one more makes the blank line that keeps Markdown
    // from joining neighbouring paragraphs.
    auto separate = [&] {
        if (!out.empty()) out += L"\n";
    };
    auto addParagraph = [&](const std::wstring& line) {
        std::wstring t = Trim(line);
        if (t.empty()) return;
        separate();
        out += EscapeText(t) + L"\n";
    };
    for (size_t i = 0; i < lines.size();) {
        if (!IsGridLine(lines[i])) {
            addParagraph(lines[i++]);
            continue;
        }
        // Takes at least the line just tested, so the outer loop moves on even when no table comes
        // of it.
        std::vector<std::wstring> grid;
        while (i < lines.size() && IsGridLine(lines[i])) grid.push_back(lines[i++]);
        std::wstring table = GridAsTable(grid);
        if (table.empty()) {
            for (const std::wstring& line : grid) addParagraph(line);
            continue;
        }
        separate();
        out += table;
    }
    return ToUtf8(out);
}

// Points with two decimals at most, as PDF tools print them.
std::string JsonNumber(double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", value);
    // "%.2f" prints a decimal point, which stops the loop that strips zeros before it reaches the
    // whole part: 100.00 becomes "100." and then "100", 0.50 becomes "0.5".
    std::string text = number;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    // A tiny negative value such as -0.001 is printed as "-0.00" and stripped to "-0".
    return text == "-0" ? "0" : text;
}

std::string DocumentsAsJson(const std::vector<PictureDocument>& documents) {
    std::string out = "{\"version\":1,\"pictures\":[";
    for (size_t d = 0; d < documents.size(); ++d) {
        const PictureDocument& doc = documents[d];
        out += d ? ",\n" : "\n";
        out += "{\"name\":" + JsonString(doc.name);
        // Points per picture pixel, taken from the widths and used for heights too. Zero means the
        // page size is unknown and leaves out pageSize and every pageBox. With a factor of 0.24, a
        // box at left 100 gets a pageBox left of 24.
        const double toPoints = doc.page.Known() ? doc.page.width / doc.page.pictureWidth : 0;
        if (doc.page.number > 0) out += ",\"page\":" + std::to_string(doc.page.number);
        if (toPoints > 0)
            out += ",\"pageSize\":{\"width\":" + JsonNumber(doc.page.width) + ",\"height\":" + JsonNumber(doc.page.height) + "}";
        out += ",\"text\":" + JsonString(doc.text) + ",\"lines\":[";
        for (size_t i = 0; i < doc.lines.size(); ++i) {
            const DocumentLine& line = doc.lines[i];
            out += i ? ",\n " : "\n ";
            out += "{\"text\":" + JsonString(line.text) + ",\"box\":";
            if (line.box.Known()) {
                out += "{\"left\":" + std::to_string(line.box.left) + ",\"top\":" + std::to_string(line.box.top) +
                       ",\"width\":" + std::to_string(line.box.width) +
                       ",\"height\":" + std::to_string(line.box.height) + "}";
            } else {
                out += "null";
            }
            if (toPoints > 0 && line.box.Known())
                out += ",\"pageBox\":{\"left\":" + JsonNumber(line.box.left * toPoints) + ",\"top\":" +
                       JsonNumber(line.box.top * toPoints) + ",\"width\":" + JsonNumber(line.box.width * toPoints) +
                       ",\"height\":" + JsonNumber(line.box.height * toPoints) + "}";
            out += ",\"confidence\":";
            // A negative confidence is written as null, one above 1 as 1.
            if (line.confidence >= 0) {
                char number[32];
                std::snprintf(number, sizeof number, "%.4g", std::min(line.confidence, 1.0));
                out += number;
            } else {
                out += "null";
            }
            out += "}";
        }
        out += "]}";
    }
    return out + "\n]}\n";
}

std::string WriteDocuments(const std::vector<PictureDocument>& documents, OutputFormat format) {
    switch (format) {
    case OutputFormat::Json: return DocumentsAsJson(documents);
    case OutputFormat::Pdf: return DocumentsAsPdf(documents);
    case OutputFormat::Markdown: {
        std::string out;
        for (const PictureDocument& doc : documents) {
            // Only a merged file names its pictures. From the second heading on, an extra line
            // break sets it apart from the text before.
            if (documents.size() > 1) out += (out.empty() ? "" : "\n") + ToUtf8(L"## " + doc.name) + "\n\n";
            out += TextAsMarkdown(doc.text);
        }
        return out;
    }
    // Both text formats build the same wide string and differ only in the encoding at the end.
    default: {
        std::wstring text;
        for (const PictureDocument& doc : documents) {
            // The form feed is left out while the text is still empty, so a file does not open
            // with a page break.
            if (doc.page.number > 1 && !text.empty()) text += L"\f";  // a document's next page
            text += doc.text;
            if (documents.size() > 1) text += L"\r\n";
        }
        return format == OutputFormat::Utf8Text ? ToUtf8(text) : ToUtf16Le(text, true);
    }
    }
}

}  // namespace kova::output
