// Loading a shared library at run time (LoadLibrary / dlopen).
#pragma once

#include <string>

namespace kova::neural {

// Null with the system's reason in `reason` when the library cannot be loaded.
// On Windows the path is UTF-8.
void* OpenSharedLibrary(const std::string& path, std::string& reason);
void* SharedLibrarySymbol(void* library, const char* name);
void CloseSharedLibrary(void* library);

}  // namespace kova::neural
