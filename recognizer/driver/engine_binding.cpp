/*
 * Loads the reading engines, code pages and helper libraries on demand and keeps their handles and
 * entry points in the session's single libraries record. SelectEngine is the way in for a reading:
 * it checks the parameters, starts the language's engine, loads the code page that ConvertCode
 * needs, then tries the English checker, stopping at the first failure. Later calls find the
 * filled records and reuse them until UnloadLibraries ends the engines and empties the records.
 * The form library is the exception, because its caller holds it. The session's platform does the
 * file and symbol work and must be set before a library is loaded.
 */
#include "engine_binding.h"

#include "abi/phase_trace.h"
#include "session.h"

namespace kova::driver {
namespace {

LoadedLibraries& Libraries() { return session.libraries; }

// Calls fn with the current folder switched to the program folder: the
// engines find their data files beside them.
template <typename Fn>
auto InModuleFolder(Fn fn) {
    // The old folder is read before the switch, and fn's answer waits in result until that folder
    // is back. fn must return a value, since a void call cannot initialise result.
    std::string previous = session.platform->CurrentFolder();
    session.platform->SetCurrentFolder(session.moduleFolder);
    auto result = fn();
    session.platform->SetCurrentFolder(previous);
    return result;
}

// The name is appended directly to session.moduleFolder, so that folder must end in a separator.
// Code the library runs while it loads also sees the program folder as current.
void* LoadFromModuleFolder(const char* library) {
    return InModuleFolder([&] { return session.platform->LoadLibraryFile(session.moduleFolder + library); });
}

// A null module gives a null pointer, so callers may bind straight after a failed load and test
// only the entry points.
template <typename T>
T Bind(void* module, const char* name) {
    return module ? reinterpret_cast<T>(session.platform->Symbol(module, name)) : nullptr;
}

// oneRegionEx may stay null: callers check only start, end and oneRegion before they accept an
// engine.
void BindEngineEntryPoints(EngineRecord& engine) {
    engine.start = Bind<RecogStartFn>(engine.module, "RecogStart");
    engine.end = Bind<RecogEndFn>(engine.module, "RecogEnd");
    engine.oneRegion = Bind<RecogOneRegionFn>(engine.module, "RecogOneRegion");
    engine.oneRegionEx = Bind<RecogOneRegionExFn>(engine.module, "RecogOneRegionEx");
}

// Starts the engine of the chosen language, or starts it again for a new one.
int StartEngineOfLanguage(RecognitionParams& params) {
    EngineRecord& engine = EngineOfLanguage(params.language);
    if (!engine.started) {
        // The built-in engine has no library name and skips the loading. So does the English
        // engine when StartEnglishChecker has already loaded and bound it.
        if (engine.library && !engine.module) {
            engine.module = LoadFromModuleFolder(engine.library);
            if (!engine.module) return kLibraryMissing;
            BindEngineEntryPoints(engine);
            if (!engine.start || !engine.end || !engine.oneRegion) return kLibraryMissing;
        }
        // Reached without a load as well, so it also catches a built-in engine whose record holds
        // no start function.
        if (!engine.start) return kLibraryMissing;
        trace::Phase phase("engine-start");
        int result = InModuleFolder([&] { return engine.start(&params); });
        engine.currentLanguage = params.language;
        engine.started = true;
        if (result != 0) return result;
    } else if (engine.currentLanguage != params.language) {
        // One engine serves several languages: going from language 0 to 3 stays with the built-in
        // engine, which is ended and started with the new parameters. Going from 0 to 4 picks the
        // Korean engine's record instead and leaves the built-in engine started.
        engine.end();
        int result = InModuleFolder([&] { return engine.start(&params); });
        engine.currentLanguage = params.language;
        if (result != 0) return result;
    }
    return kSuccess;
}

int LoadCodePage(int codePage) {
    CodePageRecord& page = Libraries().codePages[codePage];
    if (page.module) return kSuccess;
    page.module = session.platform->LoadLibraryFile(session.moduleFolder + page.library);
    if (!page.module) return kLibraryMissing;
    page.toInner = Bind<UnicodeToInnerFn>(page.module, "UnicodeToInner");
    if (!page.toInner) return kLibraryMissing;
    page.load = Bind<LoadCodeLibraryFn>(page.module, "LoadCodeLibrary");
    // This entry point is optional; toInner alone is enough for ConvertCode.
    if (page.load) page.load();
    return kSuccess;
}

// Starts the English checker of qncutle.dll once it is there; without the
// library English checking is simply unavailable.
int StartEnglishChecker() {
    LoadedLibraries& libraries = Libraries();
    EngineRecord& english = libraries.engines[kEnglishEngine];
    if (!english.module) {
        english.module = LoadFromModuleFolder(english.library);
        if (!english.module) return kSuccess;
    }
    auto checkStart = Bind<CheckEngRecogStartFn>(english.module, "CheckEngRecogStart");
    libraries.checkEnd = Bind<CheckEngRecogEndFn>(english.module, "CheckEngRecogEnd");
    libraries.reRecogEnglish = Bind<ReRecogEnglishFn>(english.module, "ReRecogEnglish");
    // The checker needs all three entry points, and it counts as active only when its start
    // answers 0. Otherwise the flag stays false and the next SelectEngine comes here again.
    if (checkStart && libraries.checkEnd && libraries.reRecogEnglish) {
        if (InModuleFolder([&] { return checkStart(); }) == 0) libraries.englishCheckerActive = true;
        english.currentLanguage = kova::engines::kEnglishLanguage;
    }
    BindEngineEntryPoints(english);
    if (!english.start || !english.end || !english.oneRegion) return kLibraryMissing;
    return kSuccess;
}

void UnloadLayout() {
    LoadedLibraries& libraries = Libraries();
    if (libraries.layoutModule) session.platform->UnloadLibrary(libraries.layoutModule);
    libraries.layoutModule = nullptr;
    // BindLayout takes a non-null autoLayout to mean the library is loaded, so the pointer must go
    // together with the module.
    libraries.autoLayout = nullptr;
}

void UnloadNeural() {
    LoadedLibraries& libraries = Libraries();
    EngineRecord& neural = libraries.neural;
    if (neural.started && neural.end) neural.end();
    if (neural.module) session.platform->UnloadLibrary(neural.module);
    // A fresh record clears the handle, the entry points and the started flag at once; it must
    // come after end and the unloading, which still need them.
    neural = EngineRecord{KOVA_NEURAL_LIBRARY};
    libraries.neuralUnavailable = false;
}

void UnloadEngines() {
    for (EngineRecord& engine : Libraries().engines) {
        if (engine.started && engine.end) engine.end();
        // An engine without a library keeps its entry points, as nothing here could bind them
        // again; it is only marked as not started.
        if (engine.library && engine.module) {
            session.platform->UnloadLibrary(engine.module);
            engine.module = nullptr;
            engine.start = nullptr, engine.end = nullptr;
            engine.oneRegion = nullptr, engine.oneRegionEx = nullptr;
        }
        engine.started = false;
        engine.currentLanguage = -1;
    }
}

void UnloadCodePages() {
    for (CodePageRecord& page : Libraries().codePages) {
        if (page.module) session.platform->UnloadLibrary(page.module);
        page.module = nullptr, page.toInner = nullptr, page.load = nullptr;
    }
}

}  // namespace

// The remainder brings an index past the last language back into the table, but a negative one
// stays negative, so callers must pass 0 or more.
EngineRecord& EngineOfLanguage(int language) {
    return Libraries().engines[kEngineOfLanguage[language % kova::engines::kLanguageCount]];
}

int SelectEngine() {
    RecognitionParams& params = *session.params;
    // These limits guard the table lookups below, which use both numbers as indexes.
    if (params.language < 0 || params.language > 7 || params.codePage < 0 || params.codePage > 5)
        return kUnavailable;
    int result = StartEngineOfLanguage(params);
    if (result != kSuccess) return result;
    // English characters are written with the code the engine gives, without ConvertCode, so
    // English needs no code page.
    if (params.language != kova::engines::kEnglishLanguage) {
        result = LoadCodePage(params.codePage);
        if (result != kSuccess) return result;
    }
    return Libraries().englishCheckerActive ? kSuccess : StartEnglishChecker();
}

uint16_t ConvertCode(uint16_t unicode) {
    const RecognitionParams& params = *session.params;
    // Full-width forms become plain ASCII unless keepFullWidth is set: 0xFF21 gives 0x21 + 0x20 =
    // 0x41, the letter A. The full-width comma 0xFF0C is left out and goes through the code page.
    if (!params.keepFullWidth && unicode >= 0xFF01 && unicode <= 0xFF5E && unicode != 0xFF0C)
        return static_cast<uint16_t>((unicode & 0xFF) + 0x20);
    UnicodeToInnerFn toInner = Libraries().codePages[params.codePage % kova::engines::kCodePageCount].toInner;
    if (!toInner) return '*';
    uint16_t code = toInner(unicode);
    // A code the page does not know comes back as 0 and is replaced by the page's own full-width
    // asterisk.
    return code ? code : toInner(0xFF0A);
}

bool StartNeural() {
    LoadedLibraries& libraries = Libraries();
    EngineRecord& e = libraries.neural;
    if (e.started) return true;
    // A failed start is remembered, so later regions do not pay for another load; UnloadNeural
    // clears the flag.
    if (libraries.neuralUnavailable) return false;
    e.module = LoadFromModuleFolder(e.library);
    e.start = Bind<RecogStartFn>(e.module, "RecogStart");
    e.end = Bind<RecogEndFn>(e.module, "RecogEnd");
    e.oneRegion = Bind<RecogOneRegionFn>(e.module, "RecogOneRegion");
    e.textLines = Bind<RecogOneRegionFn>(e.module, KOVA_NEURAL_TEXT_LINES);  // optional
    // The library logs why it cannot start (no runtime, no models).
    if (!e.start || !e.end || !e.oneRegion || InModuleFolder([&] { return e.start(session.params.get()); }) != 0) {
        libraries.neuralFailed = e.module != nullptr;  // no library at all: an install without the engine
        if (e.module) session.platform->UnloadLibrary(e.module);
        // The record is emptied because its pointers lead into the library just unloaded.
        e = EngineRecord{KOVA_NEURAL_LIBRARY};
        libraries.neuralUnavailable = true;
        return false;
    }
    e.started = true;
    return true;
}

void LoadEnginesAhead() {
    if (!session.params) return;
    // The answer is dropped: this call only warms things up, and a later SelectEngine reports its
    // own result.
    SelectEngine();
    if (NeuralReadsLanguage(session.params->language)) StartNeural();
}

int NeuralAnswer(int result) {
    if (result != kNeuralUnavailable) return result;
    Libraries().neuralFailed = true;
    return kNeuralDeclined;
}

bool BindLayout() {
    LoadedLibraries& libraries = Libraries();
    if (libraries.autoLayout) return true;
    libraries.layoutModule = session.platform->LoadLibraryFile(session.moduleFolder + "qnlay32.dll");
    libraries.autoLayout = Bind<AutoLayoutFn>(libraries.layoutModule, "AutoLayout");
    // AutoDetect and AdjustSkew are looked up only to prove the library complete; their addresses
    // are not kept.
    bool complete = libraries.autoLayout && Bind<AutoDetectFn>(libraries.layoutModule, "AutoDetect") &&
                    Bind<AdjustSkewFn>(libraries.layoutModule, "AdjustSkew");
    if (!complete) UnloadLayout();
    return complete;
}

FormLibrary LoadFormLibrary() {
    FormLibrary form;
    form.module = session.platform->LoadLibraryFromSearchPath("FORM.DLL");
    form.detect = Bind<FrameLineDetectFn>(form.module, "frameline_detect");
    form.blocks = Bind<VertexCalBlocksFn>(form.module, "vertex_cal_blocks");
    form.cell = Bind<GetCellImageFn>(form.module, "get_cell_image");
    form.free = Bind<FreeBlockFn>(form.module, "free_block");
    // UnloadFormLibrary also accepts a record with no module, so a failed load and a missing entry
    // point end in the same empty record.
    if (!form.detect || !form.blocks || !form.cell || !form.free) UnloadFormLibrary(form);
    return form;
}

void UnloadFormLibrary(FormLibrary& form) {
    if (form.module) session.platform->UnloadLibrary(form.module);
    form = FormLibrary{};
}

bool BindProgressLibrary(void* module) {
    ProgressLibrary& p = Libraries().progress;
    // The handle comes from the caller and is never unloaded here; UnloadLibraries only forgets
    // it.
    p.module = module;
    p.start = Bind<int (*)()>(module, "Rzocr_Callback_ProgressStart");
    p.finish = Bind<void (*)()>(module, "Rzocr_Callback_ProgressFinish");
    p.setStage = Bind<int (*)(int, const char*)>(module, "Rzocr_Callback_ProgressSetStage");
    p.setPercent = Bind<int (*)(int)>(module, "Rzocr_Callback_ProgressSetPerc");
    if (p.start && p.finish && p.setStage && p.setPercent) return true;
    p = ProgressLibrary{};
    return false;
}

bool LanguageAvailable(int language) {
    return kova::engines::EveryModelFile(language, [](const std::string& file) {
        return session.platform->FileExists(session.moduleFolder + "tessdata/" + file);
    });
}

void UnloadLibraries() {
    LoadedLibraries& libraries = Libraries();
    // The checker's end function lives in the English engine's library, so it must run before
    // UnloadEngines.
    if (libraries.englishCheckerActive && libraries.checkEnd) libraries.checkEnd();
    libraries.englishCheckerActive = false;
    UnloadNeural();
    UnloadEngines();
    UnloadCodePages();
    if (session.platform) UnloadLayout();
    libraries.checkEnd = nullptr, libraries.reRecogEnglish = nullptr;
    libraries.progress = ProgressLibrary{};
}

}  // namespace kova::driver
