/*
 * Wraps dlopen, dlsym and dlclose behind an opaque handle; a null handle gives a null symbol and
 * closes as a no-op.
 */
#include <dlfcn.h>

#include "shared_library.h"

namespace kova::neural {

void* OpenSharedLibrary(const std::string& path, std::string& reason) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading dlerror clears it, so the one result is kept.
        const char* error = dlerror();
        reason = error ? error : "cannot load " + path;
    }
    return library;
}

void* SharedLibrarySymbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void CloseSharedLibrary(void* library) {
    if (library) dlclose(library);
}

}  // namespace kova::neural
