// Read access to the skin files: either a folder on disk or a ZIP archive
// held in memory (the program's resource), used in place.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace toolkit::core {

class SkinArchive {
public:
    virtual ~SkinArchive() = default;
    // Path relative to the archive root with '/' separators. Empty optional
    // result is signalled by returning false.
    virtual bool Read(const std::string& relativePath, std::string& bytes) const = 0;
};

// A ZIP image in memory (not copied: the caller keeps it alive). Returns null
// when the data is not a readable ZIP archive.
std::unique_ptr<SkinArchive> OpenZipArchive(const void* data, size_t size);

}  // namespace toolkit::core
