/*
 * Turns a recognition result into the document that result files are written from, and fits that
 * document to text the user has edited. ResultDocument copies the recognised lines and chooses the
 * text; EditedDocument later takes such a document and tries to carry boxes and confidences over
 * to the new text. It first pairs lines by position and, where that does not apply, searches for
 * the recognised lines in the edited text. A confidence of -1 means there is none.
 */
#include "result_documents.h"

#include "paragraphs.h"

namespace {

kova::output::DocumentLine DocumentLineOf(const RecognisedLine& line) {
    const LineLocation& l = line.location;
    return {line.text, {l.left, l.top, l.width, l.height}, line.probability ? line.probability->average : -1};
}

// The empty line after a text's last line break, which a local reading's
// text ends with: the end of the text, not a line on the picture.
bool IsClosingLineBreak(const std::vector<RecognisedLine>& lines, size_t i) {
    // i > 0 keeps an empty line that is the only one. The size test keeps an empty line that has a
    // place on the picture.
    const RecognisedLine& line = lines[i];
    return i + 1 == lines.size() && i > 0 && line.text.empty() && line.location.width == 0 &&
           line.location.height == 0;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // "\r\n" counts as one break, a lone "\r" or "\n" as one each. So "a\n\nb" gives three
        // lines, the middle one empty, while a break at the very end adds no line.
        start = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// 0x3000 is the ideographic space.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000; }

// The non-blank lines of a piece of edited text, as lines without a box.
void AddUnplacedLines(kova::output::PictureDocument& doc, const std::wstring& piece) {
    for (const std::wstring& line : SplitLines(piece)) {
        size_t first = 0, end = line.size();
        while (first < end && IsBlank(line[first])) ++first;
        while (end > first && IsBlank(line[end - 1])) --end;
        if (first < end) doc.lines.push_back({line.substr(first, end - first), {}, -1});
    }
}

// The text was written line by line from the recognised lines.
bool OneLinePerRecognisedLine(const kova::output::PictureDocument& recognised, const std::vector<std::wstring>& lines) {
    // Fails when a recognised line holds a break of its own or when paragraphs were joined, since
    // the counts then differ. It also keeps the index below within both lists.
    if (lines.size() != recognised.lines.size()) return false;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] != recognised.lines[i].text) return false;
    return true;
}

}  // namespace

kova::output::PictureDocument ResultDocument(const OcrResult& result, OcrRequestType runType,
                                             const std::wstring& composedText, bool paragraphs,
                                             const std::wstring& pictureName) {
    kova::output::PictureDocument doc;
    doc.name = pictureName;
    for (size_t i = 0; i < result.lines.size(); ++i)
        if (!IsClosingLineBreak(result.lines, i)) doc.lines.push_back(DocumentLineOf(result.lines[i]));
    bool general = runType == GeneralText || runType == GeneralTextCloud;
    // With no recognised lines there is nothing to join, so the composed text is used even when
    // paragraphs are asked for.
    doc.text = paragraphs && general && !doc.lines.empty() ? kova::output::JoinParagraphs(doc.lines) : composedText;
    return doc;
}

kova::output::PictureDocument EditedDocument(const kova::output::PictureDocument& recognised,
                                             const std::wstring& editedText) {
    if (editedText == recognised.text) return recognised;
    kova::output::PictureDocument doc = recognised;
    doc.text = editedText;
    doc.lines.clear();
    const std::vector<std::wstring> edited = SplitLines(editedText);
    // Both tests are needed: the first shows that position meant the same line before the edit,
    // the second that the edit kept the count.
    if (OneLinePerRecognisedLine(recognised, SplitLines(recognised.text)) && edited.size() == recognised.lines.size()) {
        for (size_t i = 0; i < edited.size(); ++i) {
            const kova::output::DocumentLine& was = recognised.lines[i];
            // Changing "17" to "12" keeps the box but drops the confidence, which was given for
            // the old text.
            doc.lines.push_back({edited[i], was.box, edited[i] == was.text ? was.confidence : -1});
        }
        return doc;
    }
    size_t done = 0;  // how much of the edited text the lines so far cover
    for (const kova::output::DocumentLine& line : recognised.lines) {
        // An empty text would be found at any position, so it says nothing about where the line
        // went.
        if (line.text.empty()) continue;
        const size_t at = editedText.find(line.text, done);
        // done stays where it is, so later lines can still be found. The changed wording is picked
        // up as an unplaced line with the next piece.
        if (at == std::wstring::npos) continue;
        // Recognised "ab" and "cd" with the edited text "ab x cd": "ab" is found at 0, "cd" at 5,
        // and the piece between them becomes the line "x" without a box.
        AddUnplacedLines(doc, editedText.substr(done, at - done));
        doc.lines.push_back(line);
        done = at + line.text.size();
    }
    AddUnplacedLines(doc, editedText.substr(done));
    return doc;
}
