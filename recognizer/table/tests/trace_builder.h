// Builds trace files and texts the way the recognition driver writes them:
// a region record, per cell a cell record, per line a line record and per
// character a character record. Test characters carry their own byte in the
// record's left edge, so a test can find them in the laid-out text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trace_record.h"

namespace kova::table::testing {

using namespace kova::trace_file;

inline std::string Gb(std::string_view utf8) {
    // Box-drawing characters written readably in the tests, as GB 2312 bytes.
    static const std::pair<const char*, const char*> kBoxes[] = {
        {"└", "\xA9\xB8"}, {"─", "\xA9\xA4"}, {"┘", "\xA9\xBC"}, {"┴", "\xA9\xD8"},
        {"┌", "\xA9\xB0"}, {"│", "\xA9\xA6"}, {"├", "\xA9\xC0"}, {"┐", "\xA9\xB4"},
        {"┬", "\xA9\xD0"}, {"┤", "\xA9\xC8"}, {"┼", "\xA9\xE0"}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        bool replaced = false;
        for (const auto& [box, gb] : kBoxes) {
            if (utf8.substr(i, 3) == box) {
                out += gb;
                i += 3;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += utf8[i++];
    }
    return out;
}

class TraceBuilder {
public:
    TraceBuilder() { trace_.assign("\0\0\0\0", 4); }

    TraceBuilder& Region(uint8_t attribute, int left = 0, int top = 0, int right = 1000, int bottom = 1000) {
        TraceRecord r = Make(kRegionRecord, left, top, right, bottom);
        r.bytes[kRegionAttribute] = attribute;
        return Add(r);
    }
    TraceBuilder& Cell(int left, int top, int right, int bottom) {
        return Add(Make(kCellRecord, left, top, right, bottom));
    }
    // A recognised line: its line record, one character record per byte.
    TraceBuilder& Line(std::string_view text, int top = 0) {
        TraceRecord line;
        line.SetType(kLineRecord);
        line.SetValue(kLineTop, top);
        Add(line);
        ++lineNumber_;
        for (size_t i = 0; i < text.size(); ++i) {
            TraceRecord c;
            c.SetType(kCharacterRecord);
            c.SetValue(kCharacterColumn, static_cast<int>(i)), c.SetValue(kCharacterLine, lineNumber_);
            c.SetValue(kCharacterLeft, static_cast<uint8_t>(text[i]));  // the byte itself
            Add(c);
        }
        if (lines_++) text_ += "\r\n";
        text_ += text;
        return *this;
    }
    TraceBuilder& Add(const TraceRecord& r) {
        trace_.append(reinterpret_cast<const char*>(r.bytes), kRecordSize);
        return *this;
    }

    const std::string& Trace() const { return trace_; }
    const std::string& Text() const { return text_; }

    // A record of `type` with a box (the rectangle of a region or cell).
    static TraceRecord Make(RecordType type, int left, int top, int right, int bottom) {
        TraceRecord r;
        r.SetType(type);
        r.SetValue(kBoxLeft, left), r.SetValue(kBoxTop, top), r.SetValue(kBoxRight, right);
        r.SetValue(kBoxBottom, bottom);
        return r;
    }

private:
    std::string trace_, text_;
    int lineNumber_ = -1;
    int lines_ = 0;
};

inline std::vector<TraceRecord> Records(const std::string& trace) {
    std::vector<TraceRecord> out;
    for (size_t at = kHeaderSize; at + kRecordSize <= trace.size(); at += kRecordSize) {
        TraceRecord r;
        std::memcpy(r.bytes, trace.data() + at, kRecordSize);
        out.push_back(r);
    }
    return out;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace kova::table::testing
