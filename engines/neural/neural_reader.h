// The neural reader: text boxes from the detector, their reading order, and
// each line read by the CTC line recognizer.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "line_text.h"
#include "onnx_model.h"
#include "read_line.h"
#include "reading_order.h"

namespace kova::neural {

// File names inside the model folder.
inline constexpr const char* kDetectorModel = "ch_PP-OCRv4_det_infer.onnx";
inline constexpr const char* kRecognizerModel = "ch_PP-OCRv4_rec_infer.onnx";
inline constexpr const char* kKeyFile = "ppocr_keys_v1.txt";
// Tells a line upright from upside down; opened only for a page that may be.
inline constexpr const char* kDirectionModel = "ch_ppocr_mobile_v2.0_cls_infer.onnx";
inline constexpr int kDirectionInputWidth = 192;
// Beside each .onnx the build writes the model prepared for fast opening
// (prepare_model.cpp): the same name with this ending instead of ".onnx".
inline constexpr const char* kPreparedEnding = ".ort";

// The prepared file's name for a model file name.
std::string PreparedName(const std::string& onnxName);

// Opens a model of the folder: its prepared file when there is one and the
// runtime takes it, else the .onnx. `note` tells which was opened and, when
// the prepared file was refused, why.
bool OpenModel(OnnxRuntime& runtime, const std::string& folder, const std::string& onnxName, bool usePrepared,
               OnnxModel& model, std::string& note, std::string& reason);

struct ReaderSettings {
    int detectorLimit = 960;       // the detector's input: at most 70 % of this squared, in pixels
    int lineHeight = 48;           // the recognizer's input height
    int minLineWidth = 48;         // narrower lines are padded to this width
    int maxLineWidth = 3200;
    // Lines read with less are doubtful: kept when they hold text, dropped
    // when they are marks on a speck (KeepReadLine).
    float minLineConfidence = 0.5f;
    int latinProbeRows = 12;
    // The longest lines of a page that may be upside down asked for their direction.
    int directionLines = 8;
    bool usePrepared = true;  // open the prepared models when they are there
    // Lines are read on this many threads at once (one session).
    int lineThreads = 2;
    // Threads of the runtime's own per run. Two were slower on two cores
    // under Wine, also with the recognizer kept (see the benchmark's log).
    int intraOpThreads = 1;
    DetectorSettings detector;
};

// Recognised lines of one row of boxes, joined left to right; a space goes
// between two boxes unless the spacing convention takes it out.
ReadLine JoinRow(const std::vector<ReadLine>& boxes);

// True for a page read mostly as Latin letters (at least `minLetters`
// letters and under 3 % CJK characters): such pages are better read with the
// page layout and Latin models of Tesseract.
bool MostlyLatin(const std::vector<ReadLine>& lines, int minLetters = 100);

class NeuralReader {
public:
    NeuralReader() = default;
    ~NeuralReader();
    NeuralReader(const NeuralReader&) = delete;
    NeuralReader& operator=(const NeuralReader&) = delete;

    // Loads the runtime library, the two models and the key list.
    bool Open(const std::string& runtimeLibrary, const std::string& modelFolder, std::string& reason);
    // Open in two halves: Begin reads the key list and starts loading the
    // runtime and the models on a thread of its own, so that the caller can
    // analyse the page meanwhile; Finish waits for it and tells whether all
    // loaded (with the reason when not). Read needs a successful Finish or
    // WaitForDetector.
    bool Begin(const std::string& runtimeLibrary, const std::string& modelFolder, std::string& reason);
    bool Finish(std::string& reason);
    // Waits only until the detector is there (after Begin): Read may then be
    // called, and waits for the recognizer itself once the boxes are found.
    // False, with the reason, when loading failed.
    bool WaitForDetector(std::string& reason);
    bool IsOpen() const { return open_; }
    // Closes the models (and ends the runtime's threads); Begin opens them again.
    void Close();

    // Reads the rectangle [left, right) × [top, bottom) of the picture, turned
    // upright first when its text runs sideways or upside down (boxes stay
    // on the picture as it is). With
    // `mostlyLatin`, tells whether it is a page of Latin text (MostlyLatin),
    // judged early: when the first `latinProbeRows` rows already are, the
    // rest is not read.
    bool Read(const GreyImage& picture, int left, int top, int right, int bottom, std::vector<ReadLine>& lines,
              std::string& reason, bool* mostlyLatin = nullptr);

    // Reads one upright line image (a table cell's line, found without the
    // detector) and appends its characters, placed in `line` pixels. A line
    // wider than the recognizer's widest input is read in pieces.
    bool ReadLineImage(const GreyImage& line, std::vector<PlacedCharacter>& placed, std::string& reason);

    ReaderSettings settings;

private:
    // The area turned so that its text lies upright, with the detector's boxes on it.
    struct UprightArea {
        GreyImage picture;
        std::vector<Quad> boxes;
        int quarters = 0;  // clockwise quarter turns from the area
    };
    // The area as it lies, or a quarter turned back when its text runs up or down the page.
    bool TurnUpright(const GreyImage& area, UprightArea& upright, std::string& reason);
    // Asks the direction classifier about the longest boxes' lines.
    bool LooksUpsideDown(const GreyImage& area, const std::vector<Quad>& boxes, bool& upsideDown,
                         std::string& reason);
    bool OpenDirectionModel();
    // The detected boxes read in reading order (see Read for `mostlyLatin`).
    bool ReadDetected(const GreyImage& area, const std::vector<Quad>& boxes, std::vector<ReadLine>& lines,
                      std::string& reason, bool* mostlyLatin);
    bool Load(const std::string& runtimeLibrary, const std::string& modelFolder, std::string& reason);
    // The text boxes of a region (in its pixels); a tall region is looked at
    // in tiles (detector_tiles.h).
    bool Detect(const GreyImage& area, std::vector<Quad>& boxes, std::string& reason);
    bool DetectTile(const GreyImage& tile, std::vector<Quad>& boxes, std::string& reason);
    // Reads one box; `usualThickness` is that of the boxes around it (KeepReadLine).
    bool ReadBox(const GreyImage& picture, const Quad& box, float usualThickness, ReadLine& line,
                 std::string& reason);
    // Reads the boxes `wanted` (indexes into `boxes`) into the same places of
    // `read`, on settings.lineThreads threads.
    bool ReadBoxes(const GreyImage& picture, const std::vector<Quad>& boxes, std::vector<int> wanted,
                   std::vector<ReadLine>& read, std::string& reason);
    bool ReadPieces(GreyImage crop, float cropToPicture, std::vector<PlacedCharacter>& placed, std::string& reason);
    // Reads one piece of a line and appends its characters, placed in picture
    // pixels along the line from `offset`.
    bool ReadPiece(const GreyImage& piece, float offset, float pieceToPicture, std::vector<PlacedCharacter>& placed,
                   std::string& reason);

    OnnxRuntime runtime_;
    OnnxModel detector_, recognizer_, direction_;
    std::string modelFolder_;
    std::mutex directionLock_;
    bool directionTried_ = false, directionOpen_ = false;
    KeyList keys_;
    bool open_ = false;
    bool DetectorReady();
    // The loading thread and what it found; the detector's state is told
    // before the recognizer has loaded.
    enum class ModelState { kPending, kReady, kFailed };
    std::mutex stateLock_;
    std::condition_variable stateChanged_;
    ModelState detectorState_ = ModelState::kPending;
    std::thread loading_;
    bool loaded_ = false;
    std::string loadReason_;
};

}  // namespace kova::neural
