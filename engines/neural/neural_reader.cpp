/*
 * Finds the text lines of a picture with a detector model, reads them with a recognizer model and
 * returns characters with their boxes in picture coordinates. Begin loads both models on a thread
 * of its own; detection may start once the detector is announced, and Finish joins the thread
 * before the first line is recognized. Read cuts out the area, turns sideways text upright, has
 * the boxes read by several threads and joined into rows, and asks a third model about upside-down
 * pages when there is reason to. The boxes are then turned and shifted back.
 */
#include "neural_reader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "../abi/phase_trace.h"
#include "detector_tiles.h"
#include "page_turn.h"

namespace kova::neural {
namespace {

bool IsLatinLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// The usual thickness of the boxes: the median of their shorter sides.
float UsualThickness(const std::vector<Quad>& boxes) {
    std::vector<float> sides;
    for (const Quad& q : boxes) sides.push_back(std::min(q.Width(), q.Height()));
    if (sides.empty()) return 0;
    std::nth_element(sides.begin(), sides.begin() + std::ptrdiff_t(sides.size() / 2), sides.end());
    return sides[sides.size() / 2];
}

}  // namespace

// Joins the boxes of one row, in the order given, into one line whose box encloses them. Spaces
// are put between boxes, ApplySpacing decides which spaces stay, and each remaining character is
// then traced back to its source to recover its full box.
ReadLine JoinRow(const std::vector<ReadLine>& boxes) {
    ReadLine row;
    if (boxes.empty()) return row;
    row.box = boxes.front().box;
    std::vector<PlacedCharacter> placed;
    std::vector<const ReadCharacter*> sources;
    static const ReadCharacter kGap{U' ', {}, 1.f};
    for (size_t b = 0; b < boxes.size(); ++b) {
        const ReadLine& box = boxes[b];
        row.box.left = std::min(row.box.left, box.box.left), row.box.top = std::min(row.box.top, box.box.top);
        row.box.right = std::max(row.box.right, box.box.right);
        row.box.bottom = std::max(row.box.bottom, box.box.bottom);
        if (b > 0) {
            placed.push_back(PlacedCharacter{U' ', box.box.left, box.box.left, 1.f});
            sources.push_back(&kGap);
        }
        for (const ReadCharacter& c : box.characters) {
            placed.push_back(PlacedCharacter{c.code, c.box.left, c.box.right, c.confidence, c.seenGap});
            sources.push_back(&c);
        }
    }
    float advance = CjkAdvance(placed, 0.6f * row.box.Height());
    // Keep the source of every character that stays (spacing only removes spaces).
    std::vector<PlacedCharacter> spaced = ApplySpacing(placed, advance);
    // Both lists run in the same order, so one forward walk pairs them. If A, space, B comes back
    // as A, B, the walk steps over the space and takes B from index 2. It relies on ApplySpacing
    // leaving codes and left edges exactly as they were.
    size_t k = 0;
    for (const PlacedCharacter& c : spaced) {
        while (k < placed.size() && !(placed[k].code == c.code && placed[k].left == c.left)) ++k;
        ReadCharacter out = k < placed.size() ? *sources[k] : kGap;
        if (out.code == U' ') {
            out.box = Bounds{c.left, row.box.top, c.right, row.box.bottom};
        }
        row.characters.push_back(out);
        if (k < placed.size()) ++k;
    }
    return row;
}

bool MostlyLatin(const std::vector<ReadLine>& lines, int minLetters) {
    int latin = 0, cjk = 0;
    for (const ReadLine& line : lines)
        for (const ReadCharacter& c : line.characters) {
            if (IsLatinLetter(c.code)) ++latin;
            else if (IsCjk(c.code) && c.code < 0xFF00) ++cjk;
        }
    // The share of CJK has to stay below 3 %: 98 Latin letters with 2 CJK characters pass, 97 with
    // 3 do not. minLetters keeps a few stray letters from deciding.
    return latin >= minLetters && cjk * 100 < (latin + cjk) * 3;
}

std::string PreparedName(const std::string& onnxName) {
    const std::string onnx = ".onnx";
    bool ends = onnxName.size() > onnx.size() && onnxName.compare(onnxName.size() - onnx.size(), onnx.size(), onnx) == 0;
    return (ends ? onnxName.substr(0, onnxName.size() - onnx.size()) : onnxName) + kPreparedEnding;
}

// Opens the prepared form of a model if wanted and possible, and otherwise the ONNX file itself. A
// missing or refused prepared file is not an error: it shows in `note`, ahead of the word "onnx",
// while `reason` is left to the ONNX road.
bool OpenModel(OnnxRuntime& runtime, const std::string& folder, const std::string& onnxName, bool usePrepared,
               OnnxModel& model, std::string& note, std::string& reason) {
    note.clear();
    if (usePrepared) {
        const std::string prepared = PreparedName(onnxName);
        MappedFile file;
        if (!file.Open(folder + prepared)) {
            note = "no " + prepared + ", ";
        } else {
            std::string refused;
            if (model.OpenPrepared(runtime, std::move(file), prepared, refused)) {
                note = "prepared";
                return true;
            }
            note = "refused " + refused + "; ";
        }
    }
    std::vector<char> bytes;
    if (!ReadModelFile(folder + onnxName, bytes)) {
        reason = "cannot read " + folder + onnxName;
        return false;
    }
    note += "onnx";
    return model.Open(runtime, bytes, onnxName, reason);
}

// A std::thread destroyed while joinable ends the program, and the loader writes to this object's
// members, so it is joined first.
NeuralReader::~NeuralReader() {
    std::string ignored;
    Finish(ignored);
}

bool NeuralReader::Open(const std::string& runtimeLibrary, const std::string& modelFolder, std::string& reason) {
    return Begin(runtimeLibrary, modelFolder, reason) && Finish(reason);
}

bool NeuralReader::Begin(const std::string& runtimeLibrary, const std::string& modelFolder, std::string& reason) {
    // A second call while loading or open changes nothing. After a load that failed and was
    // joined, the same test lets loading start afresh.
    if (open_ || loading_.joinable()) return true;
    std::vector<char> keys;
    if (!ReadModelFile(modelFolder + kKeyFile, keys) || !keys_.Load(std::string(keys.begin(), keys.end()))) {
        reason = "cannot read the key list " + modelFolder + kKeyFile;
        return false;
    }
    loadReason_.clear();
    modelFolder_ = modelFolder;
    loaded_ = false;
    detectorState_ = ModelState::kPending;
    // The paths are captured by copy because the caller's strings may be gone before the thread
    // has used them. The members set above need no lock: starting the thread orders them before
    // its work.
    loading_ = std::thread([this, runtimeLibrary, modelFolder] {
        loaded_ = Load(runtimeLibrary, modelFolder, loadReason_);
    });
    return true;
}

bool NeuralReader::Load(const std::string& runtimeLibrary, const std::string& modelFolder, std::string& reason) {
    // One after the other: created side by side, each of the two sessions
    // took several times as long under Wine (both allocate heavily). The
    // detector comes first and is announced at once, so that the first
    // detection runs while the recognizer's session is created.
    bool detectorOk = false;
    {
        trace::Phase phase("neural-runtime");
        detectorOk = runtime_.Load(runtimeLibrary, reason, settings.intraOpThreads);
    }
    if (detectorOk) {
        trace::Phase phase("neural-detector-session");
        std::string note;
        detectorOk = OpenModel(runtime_, modelFolder, kDetectorModel, settings.usePrepared, detector_, note, reason);
        phase.Detail(note);
    }
    {
        // The lock keeps the change from falling between the test and the sleep in
        // WaitForDetector, which would lose the wake-up. A runtime that failed to load is
        // announced as a failed detector too, so that nobody waits forever.
        std::lock_guard<std::mutex> lock(stateLock_);
        detectorState_ = detectorOk ? ModelState::kReady : ModelState::kFailed;
    }
    stateChanged_.notify_all();
    if (!detectorOk) return false;
    trace::Phase phase("neural-recognizer-session");
    std::string note;
    const bool recognizerOk =
        OpenModel(runtime_, modelFolder, kRecognizerModel, settings.usePrepared, recognizer_, note, reason);
    phase.Detail(note);
    return recognizerOk;
}

// Loading is completed before the sessions are closed, as the thread may still be filling them.
// Clearing the direction flags lets that model be tried again after the next Begin.
void NeuralReader::Close() {
    std::string ignored;
    Finish(ignored);
    detector_.Close(), recognizer_.Close(), direction_.Close();
    open_ = false;
    std::lock_guard<std::mutex> hold(directionLock_);
    directionTried_ = directionOpen_ = false;
}

// Ends the loading, waiting if need be, and may be called repeatedly: once open it answers true,
// and after a failed load later calls return the stored reason.
bool NeuralReader::Finish(std::string& reason) {
    if (open_) return true;
    if (!loading_.joinable()) {
        reason = loadReason_.empty() ? "the models were not loaded" : loadReason_;
        return false;
    }
    // The thread writes loaded_ and loadReason_ without a lock, so they may be read only after
    // this join.
    loading_.join();
    open_ = loaded_;
    if (!open_) reason = loadReason_;
    return open_;
}

// True here promises the detector alone; the recognizer may still fail, which Finish reports
// later. When the detector has failed, Finish joins the thread and hands over its reason.
bool NeuralReader::WaitForDetector(std::string& reason) {
    if (open_) return true;
    if (loading_.joinable()) {
        std::unique_lock<std::mutex> lock(stateLock_);
        stateChanged_.wait(lock, [this] { return detectorState_ != ModelState::kPending; });
        if (detectorState_ == ModelState::kReady) return true;
    }
    return Finish(reason);
}

bool NeuralReader::DetectorReady() {
    if (open_) return true;
    std::lock_guard<std::mutex> lock(stateLock_);
    // kReady outlasts the loading, so the thread is tested too: after a recognizer failure has
    // been joined, the detector counts as not ready.
    return detectorState_ == ModelState::kReady && loading_.joinable();
}

bool NeuralReader::ReadPiece(const GreyImage& piece, float offset, float pieceToPicture,
                             std::vector<PlacedCharacter>& placed, std::string& reason) {
    int used = 0;
    Tensor input = LineTensor(piece, settings.lineHeight, settings.minLineWidth, settings.maxLineWidth, &used);
    Tensor output;
    {
        trace::Phase phase("neural-line");
        if (trace::Enabled()) phase.Detail(std::to_string(input.shape.size() == 4 ? input.shape[3] : 0));
        if (!recognizer_.Run(input, output, reason)) return false;
    }
    if (output.shape.size() != 3 || output.shape[1] <= 0 || output.shape[2] <= 0) {
        reason = "unexpected recognizer output";
        return false;
    }
    const int steps = int(output.shape[1]), classes = int(output.shape[2]);
    // A list of another length would give class numbers the wrong characters, so the mismatch is
    // refused before anything is decoded.
    if (size_t(classes) != keys_.Size() + 2) {
        reason = "the key list does not match the recognizer";
        return false;
    }
    std::vector<DecodedCharacter> decoded = DecodeCtc(output.values.data(), steps, classes, keys_);
    // Tensor pixels per step, then picture pixels along the box's top edge.
    float perStep = float(input.shape[3]) / float(steps);
    // `used` leaves out the padding. A piece 600 wide scaled to 720, in a tensor 720 wide with 90
    // steps, has 8 tensor pixels per step, and 8 × 600 / 720 is about 6.7 piece pixels.
    float toPicture = float(piece.width) / float(std::max(used, 1)) * pieceToPicture;
    for (PlacedCharacter c : PlaceCharacters(decoded, perStep * toPicture)) {
        c.left += offset, c.right += offset;
        placed.push_back(c);
    }
    return true;
}

bool NeuralReader::ReadPieces(GreyImage crop, float cropToPicture, std::vector<PlacedCharacter>& placed,
                              std::string& reason) {
    // The widest piece that fits without squeezing: if the recognizer takes 3200 × 48, a crop 24
    // high may be 1600 wide.
    const int maxPiece = std::max(1, int(float(settings.maxLineWidth) * float(crop.height) / float(settings.lineHeight)));
    std::vector<int> starts = LinePieceStarts(crop, maxPiece);
    for (size_t i = 0; i < starts.size(); ++i) {
        int right = i + 1 < starts.size() ? starts[i + 1] : crop.width;
        GreyImage piece = starts.size() == 1 ? std::move(crop) : Columns(crop, starts[i], right);
        if (!ReadPiece(piece, float(starts[i]) * cropToPicture, cropToPicture, placed, reason)) return false;
    }
    return true;
}

// Reads a picture that is one line already, without detection or the confidence filter of ReadBox.
// It does not wait for loading, so Finish has to have succeeded before.
bool NeuralReader::ReadLineImage(const GreyImage& line, std::vector<PlacedCharacter>& placed, std::string& reason) {
    if (!open_) {
        reason = "the neural reader is not open";
        return false;
    }
    if (line.Empty()) return true;
    return ReadPieces(line, 1.f, placed, reason);
}

bool NeuralReader::ReadBox(const GreyImage& picture, const Quad& box, float usualThickness, ReadLine& line,
                           std::string& reason) {
    bool turned = false;
    GreyImage crop = CropBox(picture, box, &turned);
    line = ReadLine{Bounds{box.Left(), box.Top(), box.Right(), box.Bottom()}, {}};
    if (crop.Empty()) return true;
    // A line longer than the recognizer's widest input is read in pieces, so
    // that its characters are not squeezed into the input width.
    const float cropToPicture = (turned ? box.Height() : box.Width()) / float(crop.width);
    int inkHeight = 0;
    const std::vector<BlankRun> blanks = BlankRuns(crop, inkHeight);
    std::vector<PlacedCharacter> placed;
    if (!ReadPieces(std::move(crop), cropToPicture, placed, reason)) return false;
    AddSeenGaps(placed, blanks, cropToPicture, float(inkHeight) * cropToPicture);
    // A line that fails this test counts as read but empty, so one poor box does not fail the
    // page.
    if (!KeepReadLine(placed, box.Width(), box.Height(), usualThickness, settings.minLineConfidence)) return true;
    for (const PlacedCharacter& c : placed) {
        ReadCharacter out{c.code, line.box, c.confidence, c.seenGap};
        // In a turned box the text runs down, so distances along it are not x offsets, and each
        // character keeps the whole line's box.
        if (!turned) {
            out.box.left = std::min(line.box.left + c.left, line.box.right);
            out.box.right = std::min(line.box.left + c.right, line.box.right);
        }
        line.characters.push_back(out);
    }
    return true;
}

// Reads the wanted boxes on several threads. An index may occur only once in `wanted`, because the
// threads write read[index] without a lock and must not share an element. `read` must already be
// as long as `boxes`.
bool NeuralReader::ReadBoxes(const GreyImage& picture, const std::vector<Quad>& boxes, std::vector<int> wanted,
                             std::vector<ReadLine>& read, std::string& reason) {
    // The widest first, so that the threads end at about the same time.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [&](int a, int b) { return boxes[size_t(a)].Width() > boxes[size_t(b)].Width(); });
    // Taken from all boxes, not just the wanted ones, so the probe rows and the rest of a page are
    // judged by the same thickness.
    const float usualThickness = UsualThickness(boxes);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failure;
    auto work = [&] {
        for (size_t i; !failed && (i = next++) < wanted.size();) {
            std::string why;
            const size_t index = size_t(wanted[i]);
            if (ReadBox(picture, boxes[index], usualThickness, read[index], why)) continue;
            std::lock_guard<std::mutex> lock(failure);
            if (!failed.exchange(true)) reason = why;
        }
    };
    std::vector<std::thread> helpers;
    const size_t threads = std::min(size_t(std::max(settings.lineThreads, 1)), wanted.size());
    // Counting starts at 1 as the calling thread works too: four allowed threads and two boxes
    // make one helper, and an empty `wanted` makes none.
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no thread to be had: fewer read
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return !failed;
}

bool NeuralReader::DetectTile(const GreyImage& tile, std::vector<Quad>& boxes, std::string& reason) {
    DetectorSize size = DetectorSizeFor(tile.width, tile.height, settings.detectorLimit);
    Tensor map;
    {
        trace::Phase phase("neural-detect");
        phase.Detail(std::to_string(size.width) + "x" + std::to_string(size.height));
        if (!detector_.Run(DetectorTensor(tile, size), map, reason)) return false;
    }
    if (map.shape.size() != 4 || map.shape[2] != size.height || map.shape[3] != size.width) {
        reason = "unexpected detector output";
        return false;
    }
    boxes = BoxesFromMap(map.values.data(), size.width, size.height, size.scaleX, size.scaleY, tile.width,
                         tile.height, settings.detector);
    return true;
}

bool NeuralReader::Detect(const GreyImage& area, std::vector<Quad>& boxes, std::string& reason) {
    const std::vector<RowSpan> tiles = DetectorTiles(area.width, area.height, settings.detectorLimit);
    if (tiles.size() == 1) return DetectTile(area, boxes, reason);
    std::vector<std::vector<Quad>> found(tiles.size());
    for (size_t t = 0; t < tiles.size(); ++t) {
        if (!DetectTile(Cut(area, 0, tiles[t].top, area.width, tiles[t].bottom), found[t], reason)) return false;
        for (Quad& q : found[t])
            for (Point& corner : q.p) corner.y += float(tiles[t].top);
    }
    boxes = JoinTileBoxes(tiles, found, area.height);
    return true;
}

// Reads the rectangle, clamped to the picture; less than two pixels either way gives no lines and
// still succeeds. It asks for the detector rather than waiting, so a caller that has just called
// Begin needs WaitForDetector first.
bool NeuralReader::Read(const GreyImage& picture, int left, int top, int right, int bottom,
                        std::vector<ReadLine>& lines, std::string& reason, bool* mostlyLatin) {
    lines.clear();
    if (mostlyLatin) *mostlyLatin = false;
    if (!DetectorReady()) {
        reason = "the neural reader is not open";
        return false;
    }
    left = std::clamp(left, 0, picture.width), right = std::clamp(right, left, picture.width);
    top = std::clamp(top, 0, picture.height), bottom = std::clamp(bottom, top, picture.height);
    if (right - left < 2 || bottom - top < 2) return true;
    const GreyImage area = Cut(picture, left, top, right, bottom);
    UprightArea upright;
    if (!TurnUpright(area, upright, reason)) return false;
    // A turned page is read here whole: the Latin road would read it as it lies.
    bool* latin = upright.quarters == 0 ? mostlyLatin : nullptr;
    if (!ReadDetected(upright.picture, upright.boxes, lines, reason, latin)) return false;
    // A page turned by a quarter may stand either way up, so it is always checked. A page read as
    // it lay is checked just when its reading looks doubtful and was not given up as Latin.
    if ((upright.quarters != 0 || (!(latin && *latin) && ReadingLooksDoubtful(lines, upright.boxes.size())))) {
        bool upsideDown = false;
        if (!LooksUpsideDown(upright.picture, upright.boxes, upsideDown, reason)) return false;
        if (upsideDown) {
            upright.picture = Turned(upright.picture, 2);
            upright.boxes = HalfTurned(upright.boxes, upright.picture.width, upright.picture.height);
            upright.quarters = (upright.quarters + 2) % 4;
            if (mostlyLatin) *mostlyLatin = false;
            if (!ReadDetected(upright.picture, upright.boxes, lines, reason, nullptr)) return false;
        }
    }
    if (upright.quarters != 0) {
        trace::Write("neural-turn", 0, "%d quarter turns", upright.quarters);
        for (ReadLine& line : lines) {
            // Boxes are turned back with the size the area had before turning, and before the
            // shift, as the turn is about the area and not the picture.
            line.box = UnturnedBounds(line.box, upright.quarters, area.width, area.height);
            for (ReadCharacter& c : line.characters)
                c.box = UnturnedBounds(c.box, upright.quarters, area.width, area.height);
        }
    }
    auto shift = [&](Bounds& b) {
        b.left += float(left), b.right += float(left), b.top += float(top), b.bottom += float(top);
    };
    for (ReadLine& line : lines) {
        shift(line.box);
        for (ReadCharacter& c : line.characters) shift(c.box);
    }
    return true;
}

bool NeuralReader::TurnUpright(const GreyImage& area, UprightArea& upright, std::string& reason) {
    upright = UprightArea{};
    if (!Detect(area, upright.boxes, reason)) return false;
    if (!TextRunsSideways(upright.boxes)) {
        upright.picture = area;
        return true;
    }
    // Turned a quarter back, the text lies across: upright or upside down.
    GreyImage turned = Turned(area, 3);
    std::vector<Quad> boxes;
    if (!Detect(turned, boxes, reason)) return false;
    // If the turned area looks sideways as well, the turn has settled nothing, and the area stays
    // as it lay with its first boxes.
    if (TextRunsSideways(boxes)) {
        upright.picture = area;
        return true;
    }
    upright.picture = std::move(turned);
    upright.boxes = std::move(boxes);
    upright.quarters = 3;
    return true;
}

// Votes with the longest boxes, at most directionLines of them but at least one. A model that
// cannot be opened counts as upright; one that fails while running is an error.
bool NeuralReader::LooksUpsideDown(const GreyImage& area, const std::vector<Quad>& boxes, bool& upsideDown,
                                   std::string& reason) {
    upsideDown = false;
    if (boxes.empty() || !OpenDirectionModel()) return true;  // without it, pages are read as they lie
    std::vector<size_t> longest(boxes.size());
    for (size_t i = 0; i < longest.size(); ++i) longest[i] = i;
    auto length = [&](size_t i) { return std::max(boxes[i].Width(), boxes[i].Height()); };
    std::stable_sort(longest.begin(), longest.end(), [&](size_t a, size_t b) { return length(a) > length(b); });
    longest.resize(std::min(longest.size(), size_t(std::max(settings.directionLines, 1))));
    std::vector<float> verdicts;
    trace::Phase phase("neural-direction");
    for (size_t i : longest) {
        GreyImage crop = CropBox(area, boxes[i]);
        if (crop.Empty()) continue;
        int used = 0;
        Tensor output;
        const int width = kDirectionInputWidth;
        if (!direction_.Run(LineTensor(crop, settings.lineHeight, width, width, &used), output, reason)) return false;
        if (output.values.size() != 2) {
            reason = "unexpected direction classifier output";
            return false;
        }
        verdicts.push_back(output.values[1]);
    }
    upsideDown = MostLinesUpsideDown(verdicts);
    phase.Detail(std::to_string(verdicts.size()) + (upsideDown ? " upside down" : " upright"));
    return true;
}

// The model is opened when first needed, and a failure is remembered so that later pages do not
// try again. The lock makes a second thread wait for the first one's result.
bool NeuralReader::OpenDirectionModel() {
    std::lock_guard<std::mutex> hold(directionLock_);
    if (directionTried_) return directionOpen_;
    directionTried_ = true;
    std::string note, reason;
    trace::Phase phase("neural-direction-session");
    directionOpen_ = OpenModel(runtime_, modelFolder_, kDirectionModel, false, direction_, note, reason);
    phase.Detail(directionOpen_ ? note : reason);
    return directionOpen_;
}

bool NeuralReader::ReadDetected(const GreyImage& area, const std::vector<Quad>& boxes, std::vector<ReadLine>& lines,
                                std::string& reason, bool* mostlyLatin) {
    lines.clear();
    if (mostlyLatin) *mostlyLatin = false;
    std::vector<Bounds> bounds;
    for (const Quad& q : boxes) bounds.push_back(Bounds{q.Left(), q.Top(), q.Right(), q.Bottom()});
    const std::vector<std::vector<int>> rows = ReadingOrder(bounds);
    // An area without boxes is answered without waiting for the recognizer.
    if (!rows.empty() && !Finish(reason)) return false;  // the recognizer may still be loading
    std::vector<ReadLine> read(boxes.size());
    // Appends rows [first, last) to `lines`, their boxes read first.
    auto readRows = [&](size_t first, size_t last) {
        std::vector<int> wanted;
        for (size_t r = first; r < last; ++r) wanted.insert(wanted.end(), rows[r].begin(), rows[r].end());
        if (!ReadBoxes(area, boxes, wanted, read, reason)) return false;
        for (size_t r = first; r < last; ++r) {
            std::vector<ReadLine> row;
            for (int index : rows[r])
                if (!read[size_t(index)].characters.empty()) row.push_back(std::move(read[size_t(index)]));
            if (!row.empty()) lines.push_back(JoinRow(row));
        }
        return true;
    };
    // A page of Latin text is told from its first rows; the rest is then not read.
    size_t probed = 0;
    // With 12 rows and 8 probe rows, 8 are read first; if they are Latin, the call ends with these
    // in `lines` and mostlyLatin set. A page of 8 rows or fewer is read in one go and judged at
    // the end.
    if (mostlyLatin && rows.size() > size_t(std::max(settings.latinProbeRows, 0))) {
        probed = size_t(std::max(settings.latinProbeRows, 0));
        if (!readRows(0, probed)) return false;
        if (MostlyLatin(lines, 40)) {
            *mostlyLatin = true;
            return true;
        }
    }
    if (!readRows(probed, rows.size())) return false;
    if (mostlyLatin) *mostlyLatin = MostlyLatin(lines);
    return true;
}

}  // namespace kova::neural
