// The recognition driver of qnyzy32: loads the picture, asks the layout
// library for regions, runs the engine of each region's language and writes
// the recognised text in the chosen code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/engine_abi.h"
#include "driver_platform.h"

namespace kova::driver {

enum DriverResult : int {
    kSuccess = 0,
    kBadArgument = 1,
    kUnavailable = 2,
    kBadFlags = 3,
    kOutOfMemory = 4,
    kCannotCreate = 5,
    kCannotWrite = 7,
    kBadDepth = 13,
    kCannotLoad = 14,
    kCancelled = 15,
    kProgressMissing = 16,
    kLibraryMissing = 17,
    kTextTooLong = 18,  // the run's text passed kMaxTextBytes
};

// The most text one run may give, in bytes: far more than the largest
// picture the readers take can carry, so only a runaway engine reaches it.
inline constexpr uint32_t kMaxTextBytes = 64u << 20;

inline constexpr unsigned kFlagLayout = 0x02;

// Engine record 0: the built-in line-cutting engine.
struct BuiltinEngine {
    RecogStartFn start = nullptr;
    RecogEndFn end = nullptr;
    RecogOneRegionFn oneRegion = nullptr;
    RecogOneRegionExFn oneRegionEx = nullptr;
};

// The table text layout step (run when the table switch is on and a region
// is a table): takes the picture path and the text, returns the new text.
typedef std::string (*TableLayoutFn)(const std::string& picturePath, const std::string& text);

// Set once before InitRecognition; the driver does not own them.
void SetDriverEnvironment(DriverPlatform* platform, PageSource* pages, const BuiltinEngine& builtin,
                          TableLayoutFn tableLayout = nullptr);

int InitRecognition(int codePage, int language, unsigned options, void* progressModule);
int RecognizeImageFile(const char* picturePath, const char* textPath, unsigned flags);
int EndRecognition();
// After InitRecognition: loads the engine of the language and starts loading
// the neural engine's models, so that a recognizer kept for picture after
// picture has them before its first picture comes.
void LoadEnginesAhead();
int SelectEngine();
// Reads the page's regions; `text` gets all their text (empty on failure).
int RecognizeRegions(RecognitionParams* params, PageDescriptor* page, std::string& text);

// A line of the page last read by RecognizeImageFile: its bytes as the
// engines wrote them (before any English re-check or table layout) and the
// box around its characters in page pixels (right and bottom exclusive).
struct RecognizedLine {
    std::string text;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool hasBox = false;
};
const std::vector<RecognizedLine>& RecognizedLines();

// True when, since InitRecognition, the neural engine's library was there but
// its runtime or models did not load (the other engines read instead).
bool NeuralEngineFailed();

// Overwrites the three characters after the last '.' with `ending`; false for
// paths over 240 characters and paths without a '.' after their first character.
bool SidecarName(const std::string& path, const char* ending, std::string& out);

// Unicode → code of the chosen code page, with full-width folding.
uint16_t ConvertCode(uint16_t unicode);

// The callbacks handed to the engines (see output_sink.h). Each answers 1 to
// go on, 0 to stop the engine.
// kind 0: the job has `value` steps; kind 1: step `value` is done.
int OnProgress(int kind, int value, OutputContext* out);
// A new text line: its top, bottom and left edge in page (or cell) pixels;
// its right edge, which some engines pass and others leave 0, is not kept.
int OnNewLine(int lineTop, int lineBottom, int lineLeft, int lineRight, OutputContext* out);
int OnSpaces(int count, OutputContext* out);
// A character: its code (English) and box; `candidates` is its 16-byte
// candidate record (the first code is the character but for English),
// `characterBlock` its 39-byte character block (or null); `flag` and the low
// byte of `value` go into its trace record.
int OnCharacter(int code, int left, int top, int right, int bottom, const uint8_t* candidates,
                const uint8_t* characterBlock, uint8_t flag, int32_t value, OutputContext* out);

}  // namespace kova::driver
