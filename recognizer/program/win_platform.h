// The driver's view of Windows: libraries, folders, settings, message boxes.
#pragma once

#include "driver_platform.h"

namespace kova::program {

class WinDriverPlatform : public driver::DriverPlatform {
public:
    std::string ModuleFolder() override;
    void* LoadLibraryFile(const std::string& path) override;
    void* LoadLibraryFromSearchPath(const char* name) override;
    void* Symbol(void* module, const char* name) override;
    void UnloadLibrary(void* module) override;
    // Empty when the path does not fit MAX_PATH. SetCurrentFolder ignores an empty string, so
    // restoring such a value changes nothing.
    std::string CurrentFolder() override;
    void SetCurrentFolder(const std::string& folder) override;
    bool FileExists(const std::string& path) override;
    int ReadProfileInt(const std::string& file, const char* section, const char* key, int fallback) override;
    void ShowMessage(const std::string& text, const char* title) override;
    // Dispatches what is queued without waiting; false at an Escape or right button press, which
    // is consumed while later messages stay queued.
    bool PumpMessages() override;
};

}  // namespace kova::program
