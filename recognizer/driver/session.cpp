/*
 * Holds the one session object and takes it through setup, recognition and release.
 * SetDriverEnvironment must come before InitRecognition, which calls the platform at once.
 * InitRecognition then allocates the records that RecognizeImageFile refuses to run without, and
 * EndRecognition drops them with the libraries.
 */
#include "session.h"

#include <new>

namespace kova::driver {

RecognitionSession session;

namespace {

// InitRecognition's options.
constexpr unsigned kOptionKeepFullWidth = 1;
constexpr unsigned kOptionTableLayout = 2;
constexpr unsigned kOptionInversionCheck = 4;

// Resetting an empty pointer does nothing, so this can run before any record exists or twice in a
// row.
void ReleaseRecords() { session.regions.reset(), session.params.reset(), session.page.reset(); }

}  // namespace

void SetDriverEnvironment(DriverPlatform* platform, PageSource* pages, const BuiltinEngine& builtin,
                          TableLayoutFn tableLayout) {
    session.platform = platform;
    session.pages = pages;
    session.tableLayout = tableLayout;
    EngineRecord& engine = session.libraries.engines[kBuiltinEngine];
    engine.start = builtin.start;
    engine.end = builtin.end;
    engine.oneRegion = builtin.oneRegion;
    engine.oneRegionEx = builtin.oneRegionEx;
}

int InitRecognition(int codePage, int language, unsigned options, void* progressModule) {
    // Ending first lets a second InitRecognition replace a session that was never closed.
    EndRecognition();
    session.libraries.neuralFailed = false;
    session.moduleFolder = session.platform->ModuleFolder();
    session.settingsFile = session.moduleFolder + "qn_ocr.ini";
    session.inversionCheck = (options & kOptionInversionCheck) != 0;
    // The trailing () zeroes the records, and nothrow turns a failed allocation into a null that
    // is tested below.
    session.regions.reset(new (std::nothrow) RegionRecord[kRegionCapacity]());
    session.params.reset(new (std::nothrow) RecognitionParams{});
    session.page.reset(new (std::nothrow) PageDescriptor{});
    if (!session.regions || !session.params || !session.page) {
        ReleaseRecords();
        return kOutOfMemory;
    }
    // A null module means no progress reporting is bound, and setup goes on.
    if (progressModule && !BindProgressLibrary(progressModule)) {
        ReleaseRecords();
        return kProgressMissing;
    }
    *session.params =
        RecognitionParams{codePage, language, static_cast<int32_t>(options & kOptionKeepFullWidth)};
    session.tableLayoutOn = (options & kOptionTableLayout) != 0;
    if (!LanguageAvailable(language)) {
        // Unlike the failures above, this one keeps the records, with both values overwritten by
        // 255, until EndRecognition or the next InitRecognition.
        session.params->codePage = 255;
        session.params->language = 255;
        return kUnavailable;
    }
    return kSuccess;
}

int EndRecognition() {
    UnloadLibraries();
    ReleaseRecords();
    return kSuccess;
}

bool NeuralEngineFailed() { return session.libraries.neuralFailed; }

}  // namespace kova::driver
