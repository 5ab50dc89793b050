// A file mapped read-only into memory: the prepared models are read in place
// by the runtime, without copying them into memory of our own first.
#pragma once

#include <cstddef>
#include <string>

namespace kova::neural {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(MappedFile&& other) noexcept { *this = static_cast<MappedFile&&>(other); }
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the file is missing, empty or cannot be mapped. On Windows
    // the path is UTF-8.
    bool Open(const std::string& path);
    void Close();
    const char* Data() const { return static_cast<const char*>(view_); }
    size_t Size() const { return size_; }

private:
    void* view_ = nullptr;
    size_t size_ = 0;
};

}  // namespace kova::neural
