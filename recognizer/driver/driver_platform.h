// What the recognition driver needs from the system and from the page
// preparation, behind two small interfaces: the program gives the Windows
// versions, tests give fakes.
#pragma once

#include <cstdint>
#include <string>

namespace kova::driver {

class DriverPlatform {
public:
    virtual ~DriverPlatform() = default;
    // Folder of the program file, ending in its separator.
    virtual std::string ModuleFolder() = 0;
    virtual void* LoadLibraryFile(const std::string& path) = 0;      // a full path
    virtual void* LoadLibraryFromSearchPath(const char* name) = 0;   // the system's search path
    virtual void* Symbol(void* module, const char* name) = 0;
    virtual void UnloadLibrary(void* module) = 0;
    virtual std::string CurrentFolder() = 0;
    virtual void SetCurrentFolder(const std::string& folder) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    virtual int ReadProfileInt(const std::string& file, const char* section, const char* key,
                               int fallback) = 0;
    virtual void ShowMessage(const std::string& text, const char* title) = 0;
    // Removes and dispatches the thread's pending messages; false when one of
    // them asks to cancel (Escape key-down, right-button-down).
    virtual bool PumpMessages() = 0;
};

// The two pages of one run: the 1-bit page every engine reads and, for 8-
// and 24-bit pictures, the grey page it was thresholded from.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int PreparePage(const char* path) = 0;  // 0, 4, 13 or 14
    virtual void InvertIfMostlyBlack() = 0;
    virtual bool HasGreyPage() = 0;
    virtual void ClearRegion(int left, int top, int right, int bottom) = 0;
    virtual void BinarizeRegion(int left, int top, int right, int bottom, bool inversionCheck) = 0;
    virtual void InvertRegionIfDark(int left, int top, int right, int bottom) = 0;
    virtual void ReleasePage() = 0;
    virtual int Width() = 0;
    virtual int Height() = 0;
    virtual int XResolution() = 0;
    virtual int YResolution() = 0;
    virtual uint8_t** Rows() = 0;
};

}  // namespace kova::driver
