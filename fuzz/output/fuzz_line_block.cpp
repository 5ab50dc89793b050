// The block of lines with boxes as the bridge reads it off the clipboard, and
// the paragraphs, Markdown and PDF made of the lines it gives. A block read
// once must be written and read back to the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document_writers.h"
#include "line_block.h"
#include "paragraphs.h"
#include "pdf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view block(reinterpret_cast<const char*>(data), size);
    // The whole input as 16-bit characters, so that grids of box-drawing
    // characters reach the table reading too.
    std::wstring wide;
    for (size_t i = 0; i + 1 < size; i += 2) wide += wchar_t(data[i] | (data[i + 1] << 8));
    kova::output::TextAsMarkdown(wide);

    std::vector<kova::output::BlockLine> lines;
    if (!kova::output::ReadLineBlock(block, lines)) return 0;

    std::vector<kova::output::BlockLine> again;
    if (!kova::output::ReadLineBlock(kova::output::WriteLineBlock(lines), again) || again.size() != lines.size())
        std::abort();
    for (size_t i = 0; i < lines.size(); ++i)
        if (again[i].box.left != lines[i].box.left || again[i].box.height != lines[i].box.height ||
            again[i].confidence != lines[i].confidence)
            std::abort();

    kova::output::PictureDocument doc;
    for (const kova::output::BlockLine& line : lines) {
        kova::output::DocumentLine d;
        d.text.assign(line.text.begin(), line.text.end());  // bytes as Latin-1
        d.box = line.box;
        d.confidence = line.confidence / 100.0;
        doc.text += d.text + L"\r\n";
        doc.lines.push_back(std::move(d));
    }
    kova::output::JoinParagraphs(doc.lines);
    kova::output::TextAsMarkdown(doc.text);
    kova::output::DocumentsAsPdf({doc});
    return 0;
}
