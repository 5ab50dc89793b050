// Where one reading's output goes: the text, which grows as the engines hand
// on lines, spaces and characters through the callbacks of driver.h; the side
// files beside the picture (laid out in trace_record.h); and the recognised
// lines with their boxes. One reading at a time.
#pragma once

#include <cstdint>
#include <string>

#include "abi/engine_abi.h"
#include "trace_record.h"

namespace kova::driver {

// Opens the side files of the picture, writes the trace header and starts a
// new text in `text`, shown to the engines through `out`. kSuccess,
// kCannotCreate or kCannotWrite; on failure nothing stays open.
int OpenOutput(const char* picturePath, const RecognitionParams& params, std::string& text, OutputContext& out);

// Ends the reading whose engines answered `result` and returns the reading's
// result: a text that could not be kept fails it, and a failed reading
// leaves no text. The side files are closed.
int CloseOutput(int result);

// The language of the region being read: it decides how its characters are
// written.
void SetRegionLanguage(int language);

// A region record as written, so that it can be written again.
struct WrittenRegion {
    long offset = -1;
    trace_file::TraceRecord record;
};
bool WriteRegionRecord(const RegionRecord& region, WrittenRegion& written);
// A table region read as ordinary lines after all: its record says so.
bool RewriteAsLineRegion(const WrittenRegion& written);
bool WriteCellRecord(const FormCell& cell);
// Marks the last region record "produced nothing" when nothing followed it.
bool MarkEmptyRegionRecord();

// Bytes of characters written in this reading.
uint32_t CharacterBytes();
// The text can take no more: the engine is told to stop and the reading fails.
bool OutputStopped();

}  // namespace kova::driver
