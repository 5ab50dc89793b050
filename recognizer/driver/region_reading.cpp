#include "region_reading.h"

#include "driver.h"
#include "engine_binding.h"
#include "output_sink.h"
#include "session.h"
#include "tables/table_grid.h"

namespace kova::driver {
namespace {

// Reads the text lines of one rectangle with `engine`: ordinary regions,
// table cells and tables read as plain lines all go through here.
int ReadTextLines(const EngineRecord& engine, RegionJob* job) {
    const int result = engine.oneRegion(job);
    return &engine == &session.libraries.neural ? NeuralAnswer(result) : result;
}

// The neural engine's line reader, where the routing sends this language to
// it; kNeuralDeclined where it does not or hands the rectangle back.
int ReadWithNeuralLineReader(const Routing& routing, RegionJob* job) {
    if (!routing.neuralTablePage || !NeuralReadsLanguage(job->language) || !StartNeural() ||
        !session.libraries.neural.textLines)
        return kNeuralDeclined;
    return NeuralAnswer(session.libraries.neural.textLines(job));
}

// A table cell: by the neural line reader (so a Traditional interface keeps
// chi_tra), else by `engine`.
int ReadCellText(const Routing& routing, const EngineRecord& engine, RegionJob* cell) {
    const int result = ReadWithNeuralLineReader(routing, cell);
    return result != kNeuralDeclined ? result : ReadTextLines(engine, cell);
}

// A region of lines: beside a table by the neural line reader (horizontal
// lines only), else, as on pages without tables, by `engine`.
int ReadLineRegion(const Routing& routing, const EngineRecord& engine, RegionJob* region) {
    if (region->attribute == kRegionHorizontal) {
        const int result = ReadWithNeuralLineReader(routing, region);
        if (result != kNeuralDeclined) return result;
    }
    return ReadTextLines(engine, region);
}

// The cells of a table region one by one, each keeping its place in the
// trace; only cells with ink are read. `read` tells whether the form library
// gave a grid at all.
int ReadCells(const Routing& routing, const FormLibrary& form, PageDescriptor* page, const RegionRecord& region,
              const RegionJob& job, OutputContext& out, const EngineRecord& engine, bool& read) {
    read = false;
    if (!form.module) return kSuccess;
    int32_t rect[4] = {region.left, region.top, region.right, region.bottom};
    int cells = form.detect(page->rows, (page->width + 7) / 8, page->width, page->height, rect);
    if (cells <= 0 || form.blocks(cells) != 0) return kSuccess;
    read = true;
    out.cellCount = cells;
    int result = kSuccess;
    for (int i = 0; i < cells && result == kSuccess; ++i) {
        FormCell cell{};
        if (form.cell(i, &cell) != 0) continue;
        if (cell.width > 0 && cell.height > 0 && cell.rows) {
            if (!WriteCellRecord(cell)) {
                result = kCannotWrite;
            } else if (cell.hasContent) {
                out.cellIndex = i, out.inCell = 1;
                out.cellOriginX = cell.left, out.cellOriginY = cell.top;
                RegionJob cellJob = job;
                cellJob.pageWidth = cell.width, cellJob.pageHeight = cell.height, cellJob.rows = cell.rows;
                cellJob.left = 0, cellJob.top = 0, cellJob.right = cell.width, cellJob.bottom = cell.height;
                cellJob.attribute = cell.attribute;
                result = ReadCellText(routing, engine, &cellJob);
            }
        }
        form.free(i);
    }
    out.inCell = 0, out.cellCount = 1, out.cellIndex = 0;
    return result;
}

// A table region: cell by cell when the form library finds its grid. When it
// finds none, or the cells give no text at all, the region is read as
// ordinary lines and its trace record and region record say so, so the table
// layout keeps those lines as they are: a table's text is never dropped for
// want of a grid.
int ReadTable(const Routing& routing, const FormLibrary& form, PageDescriptor* page, RegionRecord& region,
              RegionJob job, OutputContext& out, const EngineRecord& engine, const WrittenRegion& written) {
    const uint32_t textBefore = CharacterBytes();
    bool read = false;
    int result = ReadCells(routing, form, page, region, job, out, engine, read);
    if (result != kSuccess || (read && CharacterBytes() != textBefore) || OutputStopped()) return result;
    if (!RewriteAsLineRegion(written)) return kCannotWrite;
    region.attribute = kRegionHorizontal;
    out.cellCount = 1, out.cellIndex = 0, out.inCell = 0;
    job.attribute = kRegionHorizontal;
    // Its rules would join its lines into one block: the lines are read without them.
    kova::tables::WipeRulingLines(kova::tables::BitPage{page->rows, page->width, page->height},
                                  kova::tables::Box{region.left, region.top, region.right, region.bottom});
    return ReadTextLines(engine, &job);
}

int ReadRegion(const Routing& routing, const FormLibrary& form, RecognitionParams* params, PageDescriptor* page,
               int index, RegionJob& job, OutputContext& out) {
    RegionRecord& region = page->regions[index];
    params->language = region.language;
    SetRegionLanguage(region.language);
    int result = SelectEngine();
    if (result != kSuccess) return result;
    WrittenRegion written;
    if (!MarkEmptyRegionRecord() || !WriteRegionRecord(region, written)) return kCannotWrite;
    const EngineRecord& engine = routing.neuralReadsPage ? session.libraries.neural : EngineOfLanguage(region.language);
    out.regionIndex = index;
    job.left = region.left, job.top = region.top, job.right = region.right, job.bottom = region.bottom;
    job.attribute = region.attribute, job.language = region.language, job.regionIndex = index;
    if (region.attribute == kRegionHorizontal || region.attribute == kRegionVertical) {
        out.cellCount = 1, out.cellIndex = 0, out.inCell = 0;
        return ReadLineRegion(routing, engine, &job);
    }
    if (region.attribute == kRegionTable) return ReadTable(routing, form, page, region, job, out, engine, written);
    return kSuccess;  // nothing an engine reads
}

}  // namespace

int ReadRegions(const Routing& routing, RecognitionParams* params, PageDescriptor* page, std::string& text) {
    text.clear();
    int result = SelectEngine();
    if (result != kSuccess) return result;
    OutputContext out{};
    out.regionCount = page->regionCount;
    out.cellCount = 1;
    result = OpenOutput(page->picturePath, *params, text, out);
    if (result != kSuccess) return result;

    RegionJob job{};
    job.pageWidth = page->width, job.pageHeight = page->height, job.rows = page->rows;
    job.regionCount = page->regionCount;
    job.hints = routing.hints;
    job.output = &out;
    job.onProgress = OnProgress, job.onNewLine = OnNewLine, job.onSpaces = OnSpaces, job.onCharacter = OnCharacter;
    FormLibrary form = HasTable(*page) ? LoadFormLibrary() : FormLibrary{};
    for (int i = 0; i < page->regionCount && result == kSuccess; ++i)
        result = ReadRegion(routing, form, params, page, i, job, out);
    UnloadFormLibrary(form);
    return CloseOutput(result);
}

}  // namespace kova::driver
