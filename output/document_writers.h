// The bytes of a result file in each format. One document is the file of one
// picture; several are a batch merged into one file, in picture order.
#pragma once
#include <string>
#include <vector>

#include "output_format.h"
#include "result_document.h"

namespace kova::output {

// The whole file in the format: the texts for the two text formats (several
// texts each followed by "\r\n", as the window merges them), Markdown, JSON
// or PDF.
std::string WriteDocuments(const std::vector<PictureDocument>& documents, OutputFormat format);

// Markdown of a text: each run of box-drawn grid lines with words in its
// cells becomes a Markdown table (its first row the header), every other
// non-blank line a paragraph of its own; lines and cells are escaped to
// render as the text they are.
std::string TextAsMarkdown(const std::wstring& text);

// JSON of the documents:
// {"version":1,"pictures":[{"name":…,"text":…,"lines":[{"text":…,
//   "box":{"left":…,"top":…,"width":…,"height":…} or null,
//   "confidence": 0..1 or null}, …]}, …]}
std::string DocumentsAsJson(const std::vector<PictureDocument>& documents);

}  // namespace kova::output
