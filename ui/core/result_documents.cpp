#include "result_documents.h"

#include "paragraphs.h"

namespace {

kova::output::LineBox BoxAt(const OcrResult& result, size_t i) {
    if (i >= result.locations.size()) return {};
    const LineLocation& l = result.locations[i];
    return {l.left, l.top, l.width, l.height};
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

}  // namespace

kova::output::PictureDocument ResultDocument(const OcrResult& result, OcrRequestType runType,
                                             const std::wstring& composedText, bool paragraphs,
                                             const std::wstring& pictureName) {
    kova::output::PictureDocument doc;
    doc.name = pictureName;
    // The local recognizer's whole text in one entry: its lines, with the
    // boxes given per line of it.
    const bool oneText = result.lines.size() == 1 && result.lines[0].find_first_of(L"\r\n") != std::wstring::npos;
    size_t box = 0;
    for (size_t i = 0; i < result.lines.size(); ++i) {
        double confidence = i < result.probabilities.size() ? result.probabilities[i].average : -1;
        if (result.lines[i].find_first_of(L"\r\n") == std::wstring::npos) {
            doc.lines.push_back({result.lines[i], BoxAt(result, box++), confidence});
            continue;
        }
        for (std::wstring& line : SplitLines(result.lines[i]))
            doc.lines.push_back({std::move(line), oneText ? BoxAt(result, box++) : kova::output::LineBox{}, confidence});
        if (!oneText) ++box;
    }
    bool general = runType == GeneralText || runType == GeneralTextCloud;
    doc.text = paragraphs && general && !doc.lines.empty() ? kova::output::JoinParagraphs(doc.lines) : composedText;
    return doc;
}
