/*
 * Collects what the engines read and writes it to three places at once: the caller's text, the
 * side files and a list of lines with boxes. OpenOutput points the one shared sink at the text and
 * files, the engine callbacks then feed it, and CloseOutput settles the result and lets go of
 * both. Since the sink is a single global, readings cannot overlap. Text that can no longer grow
 * sets a flag in the sink, which the callbacks check first, and CloseOutput turns that flag into
 * the reading's failure.
 */
#include "output_sink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "abi/language_map.h"
#include "driver.h"
#include "session.h"

namespace kova::driver {

using trace_file::TraceRecord;

namespace {

// Measured in bytes on the picture's whole path; a path of exactly 240 bytes still passes.
constexpr size_t kMaxSidecarPath = 240;

struct Sink {
    std::string* text = nullptr;  // no reading under way when null
    FILE* trace = nullptr;
    FILE* candidates = nullptr;
    FILE* characters = nullptr;
    int column = 0;        // byte column of the next character in its line
    int lineNumber = -1;   // the current text line; -1 before the first
    int characterNumber = 0;
    uint32_t characterBytes = 0;
    bool overflow = false;     // the text reached kMaxTextBytes
    bool outOfMemory = false;  // the text could not grow
    int regionLanguage = 0;
    // Together with lastRecord this remembers the newest trace record, so MarkEmptyRegionRecord
    // can judge and rewrite it without reading the file back.
    long lastRecordOffset = -1;
    TraceRecord lastRecord;
    // Left in place by CloseOutput, so the lines can still be fetched afterwards; the next
    // OpenOutput clears them.
    std::vector<RecognizedLine> lines;
};

Sink sink;

// A null file counts as a failed write, and so does a short one.
bool WriteAll(FILE* file, const void* data, size_t size) {
    return file && std::fwrite(data, 1, size, file) == size;
}

FILE* CreateUnbuffered(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // Without a buffer each write goes out at once, so a full disk shows in WriteAll's answer
    // instead of only at fclose. The call must come before the first write to the file.
    if (file) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

void CloseFiles() {
    for (FILE** f : {&sink.trace, &sink.candidates, &sink.characters})
        if (*f) std::fclose(*f), *f = nullptr;
}

bool WriteTrace(const TraceRecord& record) {
    // The position before the write is where the record starts, which is what a later rewrite
    // needs. The record is remembered only once it has been written whole.
    long offset = std::ftell(sink.trace);
    if (offset < 0 || !WriteAll(sink.trace, record.bytes, trace_file::kRecordSize)) return false;
    sink.lastRecordOffset = offset;
    sink.lastRecord = record;
    return true;
}

// Writes a record again over the one at `offset`, then goes back to the end.
bool RewriteTrace(long offset, const TraceRecord& record) {
    long end = std::ftell(sink.trace);
    if (end < 0 || std::fseek(sink.trace, offset, SEEK_SET) != 0) return false;
    if (!WriteAll(sink.trace, record.bytes, trace_file::kRecordSize)) return false;
    // Keeps the remembered copy equal to the file; MarkEmptyRegionRecord reads the attribute from
    // that copy.
    if (offset == sink.lastRecordOffset) sink.lastRecord = record;
    // Without the way back to the end, the next record would be written over the one after this.
    return std::fseek(sink.trace, end, SEEK_SET) == 0;
}

TraceRecord BoxRecord(trace_file::RecordType type, int left, int top, int right, int bottom) {
    TraceRecord record;
    record.SetType(type);
    record.SetValue(trace_file::kBoxLeft, left), record.SetValue(trace_file::kBoxTop, top);
    record.SetValue(trace_file::kBoxRight, right), record.SetValue(trace_file::kBoxBottom, bottom);
    return record;
}

// The shared record tells the engines where the text stands. Its size field
// has 16 bits: it holds the buffer's size up to 65535 and nothing relies on it.
void ShowText(OutputContext* out) {
    // Growing the string can move its bytes, so the engines' pointer is refreshed after every
    // change to the text.
    out->buffer = sink.text->data();
    out->writePosition = static_cast<int32_t>(sink.text->size());
    out->bufferSize = static_cast<uint16_t>(std::min<size_t>(sink.text->capacity(), 0xFFFF));
}

// Makes room for `n` more bytes of text. False once the text would pass
// kMaxTextBytes or cannot grow; the reading then stops and fails.
bool MakeRoom(OutputContext* out, size_t n) {
    if (!sink.text || OutputStopped()) return false;  // no reading under way, or it stopped
    std::string& text = *sink.text;
    if (text.size() + n > kMaxTextBytes) {
        sink.overflow = true;
        return false;
    }
    if (text.size() + n <= text.capacity()) return true;
    try {
        // Capacity at least doubles, which keeps the number of moves low: a full text of 1000
        // bytes that needs 2 more asks for 2000. The cap at kMaxTextBytes still leaves room for n,
        // as the check above has shown.
        text.reserve(std::min<size_t>(std::max(text.size() + n, 2 * text.capacity()), kMaxTextBytes));
    } catch (const std::bad_alloc&) {
        sink.outOfMemory = true;
        return false;
    }
    ShowText(out);
    return true;
}

// Call MakeRoom for n bytes first; it applies the limit and handles running out of memory, and
// this does neither.
void Append(OutputContext* out, const char* bytes, size_t n) {
    sink.text->append(bytes, n);
    ShowText(out);
}

// The character joins the current recognised line and widens its box.
void NoteCharacter(const char* bytes, int n, int left, int top, int right, int bottom) {
    // A character may arrive before any OnNewLine; it then opens the first line itself.
    if (sink.lines.empty()) sink.lines.emplace_back();
    RecognizedLine& line = sink.lines.back();
    line.text.append(bytes, size_t(n));
    // Corners given the wrong way round are put in order, otherwise the minimum and maximum below
    // would shrink the box.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    // The first character sets the box and later ones stretch it: 10 to 20 followed by 18 to 30
    // gives 10 to 30.
    if (!line.hasBox) {
        line.left = left, line.top = top, line.right = right, line.bottom = bottom;
        line.hasBox = true;
    } else {
        line.left = std::min(line.left, left), line.top = std::min(line.top, top);
        line.right = std::max(line.right, right), line.bottom = std::max(line.bottom, bottom);
    }
}

// Must run before the sink's counters move on, since it records the column and number at which
// this character starts. Only the low byte of value is kept, so 300 is stored as 44.
TraceRecord CharacterRecord(int left, int top, int right, int bottom, uint8_t flag, int32_t value) {
    using namespace trace_file;
    TraceRecord record;
    record.SetType(kCharacterRecord);
    record.SetValue(kCharacterColumn, sink.column), record.SetValue(kCharacterLine, sink.lineNumber);
    record.SetValue(kCharacterLeft, left), record.SetValue(kCharacterTop, top);
    record.SetValue(kCharacterRight, right), record.SetValue(kCharacterBottom, bottom);
    record.Set16(kCharacterNumber, sink.characterNumber);
    record.bytes[kCharacterFlag] = flag;
    record.bytes[kCharacterValue] = static_cast<uint8_t>(value);
    return record;
}

// The character's candidate record and, but for English and Korean, its
// character block; `character` becomes its code in the chosen code page.
bool WriteCandidates(uint16_t& character, const uint8_t* candidates, const uint8_t* characterBlock, uint8_t flag) {
    using namespace trace_file;
    uint8_t record[kCandidateRecordSize] = {};
    // An English record is all zero but for the character's code and flag; the candidates passed
    // in are not looked at.
    if (sink.regionLanguage == kova::engines::kEnglishLanguage) {
        std::memcpy(record + kCandidateCodes, &character, 2);
        record[kCandidateFlag] = flag;
        return WriteAll(sink.candidates, record, sizeof record);
    }
    if (sink.regionLanguage == kova::engines::kKoreanLanguage)  // already in the code page
        return WriteAll(sink.candidates, candidates, kCandidateRecordSize);
    // The codes are converted in a copy, because the engine's own table is const.
    std::memcpy(record, candidates, kCandidateRecordSize);
    for (int i = 0; i < kCandidateCodeCount; ++i) {
        uint16_t code;
        std::memcpy(&code, record + kCandidateCodes + 2 * i, 2);
        // Empty slots stay as they are: ConvertCode answers a replacement for a code it does not
        // know, which could turn such a slot into a character.
        if (code == 0 || code == 0xFFFF) continue;
        code = ConvertCode(code);
        std::memcpy(record + kCandidateCodes + 2 * i, &code, 2);
    }
    // Zeros stand in for a missing block, so each character that gets this far adds one block to
    // the file.
    static const uint8_t kNoBlock[kCharacterBlockSize] = {};
    if (!WriteAll(sink.candidates, record, sizeof record) ||
        !WriteAll(sink.characters, characterBlock ? characterBlock : kNoBlock, kCharacterBlockSize))
        return false;
    // Converted last, for the caller to put into the text; the first candidate in the record was
    // converted from its own copy.
    character = ConvertCode(character);
    return true;
}

}  // namespace

// The part after the last dot is replaced: "scan/page.jpg" with "TRC" gives "scan/page.TRC". A
// path without a dot, or whose only dot is its first character, is refused. Exactly three
// characters of ending are read.
bool SidecarName(const std::string& path, const char* ending, std::string& out) {
    if (path.size() > kMaxSidecarPath) return false;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    out = path.substr(0, dot + 1) + std::string(ending, 3);
    return true;
}

int OpenOutput(const char* picturePath, const RecognitionParams& params, std::string& text, OutputContext& out) {
    std::string tracePath, candidatePath, characterPath;
    if (!SidecarName(picturePath, "TRC", tracePath) || !SidecarName(picturePath, "SIM", candidatePath) ||
        !SidecarName(picturePath, "CHR", characterPath))
        return kCannotCreate;
    sink.trace = CreateUnbuffered(tracePath);
    // Each file is opened only when the one before it was, so testing the last pointer covers all
    // three.
    sink.candidates = sink.trace ? CreateUnbuffered(candidatePath) : nullptr;
    sink.characters = sink.candidates ? CreateUnbuffered(characterPath) : nullptr;
    if (!sink.characters) {
        CloseFiles();
        return kCannotCreate;
    }
    sink.lastRecordOffset = -1;
    uint8_t header[trace_file::kHeaderSize];
    const uint16_t codePage = static_cast<uint16_t>(params.codePage), language = static_cast<uint16_t>(params.language);
    std::memcpy(header + trace_file::kHeaderCodePage, &codePage, 2);
    std::memcpy(header + trace_file::kHeaderLanguage, &language, 2);
    if (!WriteAll(sink.trace, header, sizeof header)) {
        CloseFiles();
        return kCannotWrite;
    }
    sink.column = 0, sink.lineNumber = -1, sink.characterNumber = 0;
    sink.characterBytes = 0;
    sink.lines.clear();
    // Only the address is kept, so the caller's string must outlive the reading. It is set after
    // the files and header are done, so a failed opening starts no reading.
    sink.text = &text;
    sink.overflow = false, sink.outOfMemory = false;
    ShowText(&out);
    return kSuccess;
}

// Call this only after OpenOutput has succeeded, since a failed result clears the text through
// sink.text.
int CloseOutput(int result) {
    // Text that could not be kept stopped the engine through the callbacks:
    // the reading fails rather than end with part of its text.
    if (sink.outOfMemory) result = kOutOfMemory;
    else if (sink.overflow) result = kTextTooLong;
    // Has to happen while the trace is still open; it covers a last region that nothing followed.
    if (result == kSuccess && !MarkEmptyRegionRecord()) result = kCannotWrite;
    if (result != kSuccess) sink.text->clear();
    sink.text = nullptr;
    CloseFiles();
    return result;
}

// The language stays until the next call, and OpenOutput does not reset it, so set it before a
// region's first character.
void SetRegionLanguage(int language) { sink.regionLanguage = language; }

bool WriteRegionRecord(const RegionRecord& region, WrittenRegion& written) {
    TraceRecord record = BoxRecord(trace_file::kRegionRecord, region.left, region.top, region.right, region.bottom);
    record.bytes[trace_file::kRegionAttribute] = region.attribute;
    record.bytes[trace_file::kRegionLanguage] = region.language;
    if (!WriteTrace(record)) return false;
    // WriteTrace has just stored this record's offset; the caller keeps both, so the record can be
    // rewritten even after others have followed it.
    written = WrittenRegion{sink.lastRecordOffset, record};
    return true;
}

bool RewriteAsLineRegion(const WrittenRegion& written) {
    // Starts from the record as written and changes only the attribute, so the box and language
    // stay the same.
    TraceRecord lines = written.record;
    lines.bytes[trace_file::kRegionAttribute] = kRegionHorizontal;
    return RewriteTrace(written.offset, lines);
}

bool WriteCellRecord(const FormCell& cell) {
    return WriteTrace(BoxRecord(trace_file::kCellRecord, cell.left, cell.top, cell.right, cell.bottom));
}

bool MarkEmptyRegionRecord() {
    if (sink.lastRecordOffset < 0) return true;
    const TraceRecord& last = sink.lastRecord;
    // Any line, cell or character record written after the region becomes the last record, so a
    // region still in that place produced nothing. One already marked is left alone, which makes a
    // second call harmless.
    if (last.Type() != trace_file::kRegionRecord || last.bytes[trace_file::kRegionAttribute] == kRegionEmpty)
        return true;
    TraceRecord empty = last;
    empty.bytes[trace_file::kRegionAttribute] = kRegionEmpty;
    return RewriteTrace(sink.lastRecordOffset, empty);
}

uint32_t CharacterBytes() { return sink.characterBytes; }

bool OutputStopped() { return sink.overflow || sink.outOfMemory; }

const std::vector<RecognizedLine>& RecognizedLines() { return sink.lines; }

// ---- The callbacks the engines call ----

int OnProgress(int kind, int value, OutputContext* out) {
    if (OutputStopped()) return 0;
    // Kind 0 announces the total that later kind 1 values are measured against; other kinds are
    // ignored.
    if (kind == 0) {
        out->progressTotal = value;
        return 1;
    }
    if (kind != 1) return 1;
    if (!session.platform->PumpMessages()) return 0;
    const ProgressLibrary& progress = session.libraries.progress;
    if (!progress.setPercent) return 1;
    // A total or count that is not set becomes 1, so none of the divisions below is by zero.
    int total = out->progressTotal > 0 ? out->progressTotal : 1;
    int cells = out->cellCount > 0 ? out->cellCount : 1;
    int regions = out->regionCount > 0 ? out->regionCount : 1;
    // Value 25 of 50 is 50 percent of a cell; in the second of 2 cells that makes 25 + 50 = 75
    // percent of the region; in the third of 4 regions it makes (75 + 200) / 4 = 68 overall.
    int percent = ((value * 100 / total) / cells + out->cellIndex * 100 / cells + out->regionIndex * 100) / regions;
    return progress.setPercent(percent);
}

int OnNewLine(int lineTop, int lineBottom, int lineLeft, int, OutputContext* out) {
    if (OutputStopped()) return 1;
    using namespace trace_file;
    TraceRecord record;
    record.SetType(kLineRecord);
    record.SetValue(kLineTop, lineTop), record.SetValue(kLineBottom, lineBottom);
    record.SetValue(kLineLeft, lineLeft), record.SetValue(kLineLeftAgain, lineLeft);
    if (!WriteTrace(record)) return 0;
    const bool first = sink.lineNumber == -1;
    // A text that cannot grow answers 1 here; the flag MakeRoom sets then makes the next
    // OnCharacter or OnProgress answer 0.
    if (!MakeRoom(out, first ? 0 : 2)) return 1;
    // The break goes in front of each line but the first, so the text does not end with one after
    // its last line.
    if (!first) Append(out, "\r\n", 2);
    sink.column = 0;
    ++sink.lineNumber;
    sink.lines.emplace_back();
    return 1;
}

int OnSpaces(int count, OutputContext* out) {
    if (OutputStopped()) return 1;
    // A negative count would turn into a huge size_t in the calls below.
    if (count < 0) count = 0;
    if (!MakeRoom(out, size_t(count))) return 1;
    sink.text->append(size_t(count), ' ');
    ShowText(out);
    if (!sink.lines.empty()) sink.lines.back().text.append(size_t(count), ' ');
    // Spaces get no trace record; the gap shows only in the next character's column, so 3 spaces
    // after column 2 put it at 5.
    sink.column += count;
    return 1;
}

int OnCharacter(int code, int left, int top, int right, int bottom, const uint8_t* candidates,
                const uint8_t* characterBlock, uint8_t flag, int32_t value, OutputContext* out) {
    if (OutputStopped()) return 0;
    // Room for the longest character is made before any file is touched, so a character the text
    // refuses leaves no record behind.
    if (!MakeRoom(out, 2)) return 1;
    // English characters come as their code; the others as their first candidate.
    uint16_t character = static_cast<uint16_t>(code);
    if (sink.regionLanguage != kova::engines::kEnglishLanguage) {
        if (!candidates) return 1;
        std::memcpy(&character, candidates, 2);
    }
    // Code 0 means there is no character: nothing is written or counted.
    if (character == 0) return 1;
    // Inside a table cell the engine's positions count from the cell, so the cell's origin is
    // added: left 5 in a cell at 120 becomes 125 in the trace and the line's box.
    if (out->inCell) {
        left += out->cellOriginX, right += out->cellOriginX;
        top += out->cellOriginY, bottom += out->cellOriginY;
    }
    if (!WriteTrace(CharacterRecord(left, top, right, bottom, flag, value))) return 0;
    if (!WriteCandidates(character, candidates, characterBlock, flag)) return 0;
    // The code page's codes carry their lead byte in the low byte.
    char bytes[2] = {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8)};
    // A code with an empty high byte takes one byte: 0x41 gives 41, while 0xA1B0 gives B0 then A1.
    int n = (character >> 8) == 0 ? 1 : 2;
    Append(out, bytes, size_t(n));
    NoteCharacter(bytes, n, left, top, right, bottom);
    // The column counts bytes, not characters, so a two-byte character moves it by 2. The counters
    // change only after the side files have taken the character.
    sink.column += n;
    sink.characterBytes += n;
    ++sink.characterNumber;
    return 1;
}

}  // namespace kova::driver
