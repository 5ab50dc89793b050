// What the driver keeps from InitRecognition to EndRecognition: the
// environment the program gave it, the settings of the recognition, the
// records handed to the engines and the libraries loaded so far.
#pragma once

#include <memory>
#include <string>

#include "driver.h"
#include "engine_binding.h"

namespace kova::driver {

struct RecognitionSession {
    // From SetDriverEnvironment.
    DriverPlatform* platform = nullptr;
    PageSource* pages = nullptr;
    TableLayoutFn tableLayout = nullptr;

    // From InitRecognition.
    std::string moduleFolder;  // the program folder, ending in its separator
    std::string settingsFile;  // qn_ocr.ini in it
    bool inversionCheck = false;
    bool tableLayoutOn = false;
    std::unique_ptr<RegionRecord[]> regions;  // kRegionCapacity records for the layout
    std::unique_ptr<RecognitionParams> params;
    std::unique_ptr<PageDescriptor> page;

    LoadedLibraries libraries;
};

// The process's one recognition.
extern RecognitionSession session;

}  // namespace kova::driver
