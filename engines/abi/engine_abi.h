// The records the recognizer program and the engine libraries exchange. Both
// sides include this one header, so a field moved here moves for everybody.
// Plain C layout: 32-bit integers, row tables as arrays of row addresses
// (1 bit per pixel, most significant bit = leftmost pixel, 1 = black).
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define KOVA_ENGINE_CALL __stdcall
#define KOVA_EXPORT extern "C" __declspec(dllexport)
#else
#define KOVA_ENGINE_CALL
#define KOVA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

// Chosen code page, language and full-width handling of one recognition.
struct RecognitionParams {
    int32_t codePage;       // 0..5, 255 after a failed availability check
    int32_t language;       // 0..7, 255 after a failed availability check
    int32_t keepFullWidth;  // 1 keeps full-width forms, 0 folds them to ASCII
};
static_assert(sizeof(RecognitionParams) == 12, "12-byte parameter record");

enum RegionAttribute : uint8_t {
    kRegionHorizontal = 0,
    kRegionVertical = 1,
    kRegionTable = 2,
    kRegionEmpty = 3,  // written into the trace file only
};

struct RegionRecord {
    int32_t left, top, right, bottom;
    uint8_t attribute;
    uint8_t language;
    uint16_t unused;
};
static_assert(sizeof(RegionRecord) == 20, "20-byte region record");

inline constexpr int kRegionCapacity = 1024;

struct PageDescriptor {
    int32_t reserved0;
    const char* picturePath;
    int32_t width, height;
    int32_t xResolution, yResolution;
    int32_t one;
    uint8_t** rows;
    int32_t regionCount;
    RegionRecord* regions;
    int32_t reserved1, reserved2;
};

// Argument of AutoLayout.
struct LayoutRequest {
    int32_t width, height;
    int32_t one;
    uint8_t** rows;
    int32_t xResolution, yResolution;
    int32_t* rectangle;      // left, top, right, bottom
    int32_t regionCount;     // out
    int32_t capacity;
    RegionRecord* regions;   // out
    int32_t mode;
    int32_t zero0, zero1;
};

// Shared by every callback of one run.
struct OutputContext {
    int32_t regionCount;
    int32_t regionIndex;
    int32_t writePosition;
    uint16_t bufferSize;
    int32_t spare;
    int32_t progressTotal;
    int32_t cellCount;
    int32_t cellIndex;
    int32_t inCell;
    int32_t cellOriginX, cellOriginY;
    char* buffer;
};

// The callbacks: each returns 1 to continue, 0 to stop the engine.
typedef int (*ProgressCallback)(int kind, int value, OutputContext* out);
// A new line: its top, bottom and left in page pixels (the line cutter
// passes its ring entry's four 16-bit values through in the same places).
typedef int (*NewLineCallback)(int lineTop, int lineBottom, int lineLeft, int unused, OutputContext* out);
typedef int (*SpacesCallback)(int count, OutputContext* out);
typedef int (*CharacterCallback)(int code, int left, int top, int right, int bottom,
                                 const uint8_t* candidateBlock /* 16 bytes */,
                                 const uint8_t* characterBlock /* 39 bytes */,
                                 uint8_t flag, int32_t value, OutputContext* out);

struct RegionJob {
    int32_t pageWidth, pageHeight;
    uint8_t** rows;
    int32_t left, top, right, bottom;
    uint8_t attribute;
    uint8_t language;
    uint8_t hints;  // kHint... bits from the driver; 0 from callers that know nothing of the page
    uint8_t unused;
    int32_t regionCount;
    int32_t regionIndex;
    OutputContext* output;
    ProgressCallback onProgress;
    NewLineCallback onNewLine;
    SpacesCallback onSpaces;
    CharacterCallback onCharacter;
    int32_t zero;
};

// RegionJob::hints (handed on to CutContext::hints): the page's lines are
// mostly shaped like Latin text, so its lines of Latin text can be read with
// the Latin model alone.
inline constexpr uint8_t kHintLatinPage = 1;

// Engine entry points (the built-in engine and the engine libraries).
typedef int (KOVA_ENGINE_CALL* RecogStartFn)(RecognitionParams* params);
typedef void (KOVA_ENGINE_CALL* RecogEndFn)();
typedef int (KOVA_ENGINE_CALL* RecogOneRegionFn)(RegionJob* job);
// Bound when an engine exports it; never called (what its two values mean
// is the engine's own business).
typedef int (KOVA_ENGINE_CALL* RecogOneRegionExFn)(RegionJob* job, int first, int second);

// English checker of the English engine library.
typedef int (KOVA_ENGINE_CALL* CheckEngRecogStartFn)();
typedef void (KOVA_ENGINE_CALL* CheckEngRecogEndFn)();
typedef int (*ReRecogEnglishFn)(const char* tracePath, const char* candidatePath,
                                const char* textPath, uint8_t** rows, int height, int width,
                                int xResolution, int yResolution);

// Code-page library.
typedef uint16_t (KOVA_ENGINE_CALL* UnicodeToInnerFn)(uint16_t unicode);
typedef void (KOVA_ENGINE_CALL* LoadCodeLibraryFn)();

// Layout library.
typedef int (KOVA_ENGINE_CALL* AutoLayoutFn)(LayoutRequest* request);
typedef int (KOVA_ENGINE_CALL* AutoDetectFn)(LayoutRequest* request);
typedef int (KOVA_ENGINE_CALL* AdjustSkewFn)(LayoutRequest* request);

// ---- The line-cutting engine and its character library ----

struct CharBox {
    int32_t left, top, right, bottom;  // page pixels, right and bottom exclusive
};

inline constexpr int kRingEntries = 200;
inline constexpr int kRingEntrySize = 316;

// Offsets inside one ring entry.
inline constexpr int kRingType = 0;
inline constexpr int kRingFlag = 9;
inline constexpr int kRingBox = 12;         // left, top, right, bottom
inline constexpr int kRingSpaces = 28;      // 16 bits
inline constexpr int kRingCount = 32;       // types 3, 4, 9
inline constexpr int kRingCodes = 36;       // 16-bit codes, -1 ends a candidate list
inline constexpr int kRingConfidence = 100; // five bytes, every second byte; type 8: four 16-bit values
inline constexpr int kRingBlock = 122;      // character block, 39 bytes handed on
inline constexpr int kRingMaxCodes = (kRingConfidence - kRingCodes) / 2;

enum RingEntryType : int32_t {
    kRingOne = 1,
    kRingOneChecked = 2,
    kRingCell = 3,
    kRingCellChecked = 4,
    kRingBare = 6,
    kRingNothing = 7,
    kRingNewLine = 8,
    kRingRun = 9,
};

struct CutContext {
    int32_t language;
    int32_t pageWidth, pageHeight;
    uint8_t** rows;
    int32_t left, top, right, bottom;
    uint8_t attribute;
    uint8_t regionLanguage;
    uint8_t hints;  // from the RegionJob
    uint8_t spare;
    uint16_t options;
    int32_t work0, work1;
    int32_t sizeEstimate0, sizeEstimate1;
    CharBox* boxes;
    int32_t boxCount;
    int32_t ringWrite, ringRead;
    uint8_t ring[kRingEntries * kRingEntrySize];
    int32_t limit0, limit1;
};

typedef int (KOVA_ENGINE_CALL* LoadCutLibraryFn)(RecognitionParams* params);
typedef void (KOVA_ENGINE_CALL* FreeCutLibraryFn)(RecognitionParams* params);
typedef int (KOVA_ENGINE_CALL* RecogOneLineFn)(CutContext* context);
typedef int (KOVA_ENGINE_CALL* IsRecognizableFn)(CutContext* context, const CharBox* box);

// ---- Ruled lines (form library) ----
inline constexpr int kUnderLineValues = 7;  // thickness, left, top, right, bottom, ink, spare

typedef int (KOVA_ENGINE_CALL* DetectUnderLineFn)(uint8_t** rows, int width, int height, int left,
                                                  int top, int right, int bottom, int32_t** list,
                                                  int32_t* count, int zero, int halfHeight);
typedef int (KOVA_ENGINE_CALL* EraseUnderLineFn)(uint8_t** rows, int width, int height, int index);
typedef void (KOVA_ENGINE_CALL* ReleaseUnderLineFn)(int32_t* list);

// ---- Table frames (form library, used by the driver for table regions) ----
struct FormCell {
    int32_t left, top, right, bottom;  // page pixels
    int32_t hasContent;
    int32_t width, height;             // the cell image
    uint8_t** rows;                    // 1 bit per pixel, released by free_block
    uint8_t attribute;
    uint8_t spare[3];
};
// Returns the number of cells found in the rectangle, or -1.
typedef int (*FrameLineDetectFn)(uint8_t** rows, int bytesPerRow, int width, int height,
                                 const int32_t* rectangle);
typedef int (*VertexCalBlocksFn)(int cellCount);                 // 0 or -1
typedef int (*GetCellImageFn)(int index, FormCell* cell);        // 0 or -1
typedef int (*FreeBlockFn)(int index);

// ---- The grey page the recognizer program offers its engines ----
// The program exports KovaGreyPageFor: given the bi-level row table an engine
// received, it returns the matching 8-bit grey page (0 black, 255 white) when
// it holds one, so engines can read the original shades instead of the
// thresholded bits. Engines fall back to the bits when it is absent.
struct GreyPageView {
    const uint8_t* const* rows;
    int32_t width, height;
    int32_t xResolution;
};
typedef int (*GreyPageForFn)(uint8_t* const* bilevelRows, GreyPageView* view);
#define KOVA_GREY_PAGE_EXPORT "KovaGreyPageFor"

// The form library exports KovaCellPlace: given the row table of a table
// cell image it handed out (and has not released yet), it tells which page
// the cell was cut from and where, so an engine can read the cell's shades
// from the program's grey page as well.
struct CellPlace {
    uint8_t** pageRows;
    int32_t left, top;
};
typedef int (*CellPlaceFn)(uint8_t* const* cellRows, CellPlace* place);
#define KOVA_CELL_PLACE_EXPORT "KovaCellPlace"

}  // extern "C"
