// The libraries the driver loads from the program folder and what it takes
// from each: the reading engines, the neural engine, the code pages, the
// English checker, the layout and form libraries, and the caller's progress
// library. SelectEngine and ConvertCode (driver.h) live here too.
#pragma once

#include "abi/engine_abi.h"
#include "abi/language_map.h"
#include "driver.h"
#include "neural/neural_engine_abi.h"

namespace kova::driver {

struct EngineRecord {
    const char* library;  // file name in the program folder; none for the built-in engine
    void* module = nullptr;
    RecogStartFn start = nullptr;
    RecogEndFn end = nullptr;
    RecogOneRegionFn oneRegion = nullptr;
    RecogOneRegionExFn oneRegionEx = nullptr;
    RecogOneRegionFn textLines = nullptr;  // the neural engine's lines of a cell, without its detector
    int currentLanguage = -1;
    bool started = false;
};

// The engines that read regions, by their place in LoadedLibraries::engines.
enum EngineIndex : int {
    kBuiltinEngine = 0,  // the line-cutting engine the program supplies (BuiltinEngine)
    kEnglishEngine = 1,  // qncutle.dll, also the English checker
    kKoreanEngine = 2,   // qncuthl.dll
    kEngineCount = 3,
};

// The engine of each language index (the languages of abi/language_map.h).
inline constexpr EngineIndex kEngineOfLanguage[kova::engines::kLanguageCount] = {
    kBuiltinEngine,  // 0 chi_sim+eng
    kBuiltinEngine,  // 1 chi_tra+eng
    kEnglishEngine,  // 2 eng
    kBuiltinEngine,  // 3 jpn+eng
    kKoreanEngine,   // 4 kor+eng
    kBuiltinEngine,  // 5 chi_sim
    kBuiltinEngine,  // 6 chi_tra
    kBuiltinEngine,  // 7 jpn
};

struct CodePageRecord {
    const char* library;
    void* module = nullptr;
    UnicodeToInnerFn toInner = nullptr;
    LoadCodeLibraryFn load = nullptr;
};

// The caller's progress library (InitRecognition's progressModule).
struct ProgressLibrary {
    void* module = nullptr;
    int (*start)() = nullptr;
    void (*finish)() = nullptr;
    int (*setStage)(int, const char*) = nullptr;
    int (*setPercent)(int) = nullptr;
};

// Form.dll, loaded for the length of one reading of a page with tables.
struct FormLibrary {
    void* module = nullptr;
    FrameLineDetectFn detect = nullptr;
    VertexCalBlocksFn blocks = nullptr;
    GetCellImageFn cell = nullptr;
    FreeBlockFn free = nullptr;
};

struct LoadedLibraries {
    EngineRecord engines[kEngineCount] = {{nullptr}, {"qncutle.dll"}, {"qncuthl.dll"}};
    CodePageRecord codePages[kova::engines::kCodePageCount] = {
        {"qngb32.dll"}, {"qnbig532.dll"}, {"qnjis32.dll"}, {"qnsjis32.dll"}, {"qngbk32.dll"}, {"qnksc32.dll"}};

    // The English checker of qncutle.dll.
    bool englishCheckerActive = false;
    CheckEngRecogEndFn checkEnd = nullptr;
    ReRecogEnglishFn reRecogEnglish = nullptr;

    // qnlay32.dll.
    void* layoutModule = nullptr;
    AutoLayoutFn autoLayout = nullptr;

    // The neural engine, started on demand; when its library or runtime does
    // not load, the engines above read everything.
    EngineRecord neural{KOVA_NEURAL_LIBRARY};
    bool neuralUnavailable = false;  // its start failed: not tried again until EndRecognition
    bool neuralFailed = false;       // its library loaded but its runtime or models did not

    ProgressLibrary progress;
};

// The engine that reads regions of `language` (0..7).
EngineRecord& EngineOfLanguage(int language);

// Starts the neural engine once; false when it cannot start.
bool StartNeural();
// An answer of the neural engine: kNeuralUnavailable (its runtime or models
// did not load) is noted, and is a decline like any other.
int NeuralAnswer(int result);

// Binds qnlay32.dll once; false (and nothing bound) when it is incomplete.
bool BindLayout();
// Form.dll from the system's search path; an empty record when incomplete.
FormLibrary LoadFormLibrary();
void UnloadFormLibrary(FormLibrary& form);

// Binds the progress library's four entry points; false (nothing bound) when
// one is missing.
bool BindProgressLibrary(void* module);

// A language is available when its Tesseract models are installed.
bool LanguageAvailable(int language);

// Ends the started engines and the English checker and unloads every library.
void UnloadLibraries();

}  // namespace kova::driver
