// Writes an OLE compound file (structured storage, version 3, 512-byte
// sectors) holding named streams in its root storage. Streams below 4096
// bytes go to the mini stream, as readers expect.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace texttable {

struct StreamData {
    std::string name;   // ASCII, at most 31 characters
    std::string bytes;
};

// Returns the file's bytes, or an empty string with error set when the
// streams do not fit the format this writer supports (duplicate or invalid
// names, more than 109 allocation-table sectors).
std::string BuildCompoundFile(const std::vector<StreamData>& streams, std::string& error);

}  // namespace texttable
