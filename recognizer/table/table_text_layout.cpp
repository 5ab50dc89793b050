/*
 * Rewrites recognized text and its trace so that table regions become framed grids. LayOutTables
 * splits the text into lines and passes the trace records in file order to Layout::Take, then
 * calls Finish, which closes a table still open at the end. A line record takes the next text
 * line, so two counters run side by side: nextLine_ over the input lines and outputLine_ over the
 * lines written. TableTextLayout adds the reading and replacing of the trace file.
 */
#include "table_text_layout.h"

#include <cstdio>
#include <new>
#include <vector>

#include "driver.h"
#include "table_block.h"
#include "whole_file.h"

namespace kova::table {

using namespace kova::trace_file;

namespace {

// Walks the trace records once, copying ordinary regions and collecting the
// records of each table region until the region ends.
class Layout {
public:
    Layout(const std::vector<std::string_view>& lines, std::string& text, std::string& trace)
        : lines_(lines), text_(text), trace_(trace) {}

    void Take(const TraceRecord& record) {
        const uint16_t type = record.Type();
        if (type == kRegionRecord) {
            // The open table goes out first, so that its rows and records stay ahead of this
            // region's record.
            FinishTable();
            inTable_ = record.bytes[kRegionAttribute] == kRegionTable;
            firstLine_ = nextLine_;
            Copy(record);
            return;
        }
        // Buffering starts with the first cell record of a table region and then takes records of
        // all types until the next region record.
        const bool buffered = inTable_ && (type == kCellRecord || !table_.empty());
        if (!buffered) {
            Ordinary(record, nextLine_);
            if (type == kLineRecord) ++nextLine_;
            return;
        }
        table_.push_back(record);
        if (type == kLineRecord) ++nextLine_;
        if (table_.size() >= kMaxTableRecords) {
            // Too many records to lay out: what was collected goes out as
            // plain lines, and so does the rest of the region.
            Plain();
            inTable_ = false;
        }
    }

    // Ends an open table and keeps text lines no record claimed.
    void Finish() {
        FinishTable();
        // Empty lines at the end are dropped, those in between are kept. When line records
        // outnumber the text lines, nextLine_ is past the end and nothing is added.
        size_t last = lines_.size();
        while (last > nextLine_ && lines_[last - 1].empty()) --last;
        for (size_t k = nextLine_; k < last; ++k) AppendLine(lines_[k]);
        nextLine_ = lines_.size();
    }

private:
    void Copy(const TraceRecord& record) {
        trace_.append(reinterpret_cast<const char*>(record.bytes), kRecordSize);
    }

    void AppendLine(std::string_view line) {
        text_.append(line);
        text_.append("\r\n");
        ++outputLine_;
    }

    std::string_view LineText(size_t index) const {
        return index < lines_.size() ? lines_[index] : std::string_view();
    }

    // An ordinary record; `lineIndex` is the text line a line record stands for.
    void Ordinary(TraceRecord record, size_t lineIndex) {
        switch (record.Type()) {
        case kCellRecord:
            return;  // cells outside a table region mean nothing
        case kLineRecord:
            // Must run before the line's character records arrive, because AppendLine moves
            // outputLine_ to the number they are given.
            AppendLine(LineText(lineIndex));
            break;
        case kCharacterRecord:
            record.SetValue(kCharacterLine, outputLine_);
            break;
        default:
            break;
        }
        Copy(record);
    }

    // The collected table records replayed as ordinary text.
    void Plain() {
        // Needs its own counter, as nextLine_ has already moved past the buffered lines.
        size_t lineIndex = firstLine_;
        for (const TraceRecord& record : table_) {
            Ordinary(record, lineIndex);
            if (record.Type() == kLineRecord) ++lineIndex;
        }
        table_.clear();
    }

    void FinishTable() {
        if (table_.empty()) return;
        std::vector<std::string_view> texts;
        size_t lineIndex = firstLine_;
        for (const TraceRecord& record : table_)
            if (record.Type() == kLineRecord) texts.push_back(LineText(lineIndex++));
        std::vector<TableCell> cells = CollectCells(table_, texts);
        int width = 0, height = 0;
        const bool placed = PlaceCells(cells, width, height);
        // The size is worked out before drawing, so an oversized grid is never built. 600 diagonal
        // cells of two bytes give width 2402 and height 1201, thus 2404 * 1201 = 2887204 bytes,
        // over the limit.
        const size_t gridBytes = (size_t(width) + 2) * size_t(height);
        if (!placed || text_.size() + gridBytes > kOutputTextLimit) {
            Plain();
            return;
        }
        for (const std::string& row : DrawGrid(cells, width, height)) {
            text_.append(row);
            text_.append("\r\n");
        }
        for (const TraceRecord& record : GridTrace(cells, height, outputLine_ + 1)) Copy(record);
        outputLine_ += height;
        table_.clear();
    }

    const std::vector<std::string_view>& lines_;
    std::string& text_;
    std::string& trace_;
    bool inTable_ = false;
    std::vector<TraceRecord> table_;
    size_t firstLine_ = 0;  // the table's first text line
    size_t nextLine_ = 0;   // the next text line a line record takes
    int32_t outputLine_ = -1;
};

}  // namespace

int LayOutTables(std::string_view text, std::string_view trace, std::string& newText,
                 std::string& newTrace) {
    // Every line ends at "\r"; the next one starts two bytes later.
    std::string terminated(text);
    // Closes a last line that has no end of its own. If it had one, this makes an extra empty
    // line, which Finish drops unless a line record claims it. The views point into this string,
    // so it must live until Finish is done.
    terminated.append("\r\n");
    std::vector<std::string_view> lines;
    const std::string_view all(terminated);
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\r', start);
        lines.push_back(all.substr(start, end - start));
        if (lines.size() > kMaxTextLines) return kTableLayoutNoMemory;
        start = end + 2;
    }

    std::string outText, outTrace;
    outText.reserve(terminated.size());
    outTrace.append(trace.substr(0, kHeaderSize));
    Layout layout(lines, outText, outTrace);
    // A record cut off at the end of the trace is ignored.
    for (size_t at = kHeaderSize; at + kRecordSize <= trace.size(); at += kRecordSize) {
        TraceRecord record;
        std::memcpy(record.bytes, trace.data() + at, kRecordSize);
        layout.Take(record);
    }
    layout.Finish();
    // Assigned only now, so the early return above leaves the caller's strings untouched.
    newText = std::move(outText);
    newTrace = std::move(outTrace);
    return kTableLayoutDone;
}

int TableTextLayout(const std::string& picturePath, std::string& text) {
    std::string tracePath, layoutPath;
    if (!kova::driver::SidecarName(picturePath, "TRC", tracePath) ||
        !kova::driver::SidecarName(picturePath, "TTR", layoutPath))
        return kTableLayoutDone;
    try {
        std::string trace;
        if (ReadWholeFile(tracePath, trace) != FileRead::kRead || trace.size() < kHeaderSize) return kTableLayoutDone;
        // Separate strings keep the caller's text as it was until the new trace has been written.
        std::string newText, newTrace;
        const int result = LayOutTables(text, trace, newText, newTrace);
        if (result != kTableLayoutDone) return result;
        if (!WriteWholeFile(layoutPath, newTrace)) {
            std::remove(layoutPath.c_str());
            return kTableLayoutDone;
        }
        // Replacing needs the old name free on every system.
        std::remove(tracePath.c_str());
        std::rename(layoutPath.c_str(), tracePath.c_str());
        text = std::move(newText);
        return kTableLayoutDone;
    } catch (const std::bad_alloc&) {
        std::remove(layoutPath.c_str());
        return kTableLayoutNoMemory;
    }
}

std::string TableTextLayoutText(const std::string& picturePath, const std::string& text) {
    std::string result = text;
    // The result code is dropped: when the layout gives up, the copy comes back unchanged and the
    // caller gets the old text.
    TableTextLayout(picturePath, result);
    return result;
}

}  // namespace kova::table
