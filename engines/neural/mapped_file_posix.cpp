/*
 * Maps a whole file read-only with mmap; Open drops any earlier view first, so a failed Open
 * leaves the object empty.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mapped_file.h"

namespace kova::neural {

bool MappedFile::Open(const std::string& path) {
    Close();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    void* view = MAP_FAILED;
    // mmap rejects a length of zero, so an empty file keeps MAP_FAILED and Open returns false.
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);  // the mapping keeps the file
    if (view == MAP_FAILED) return false;
    view_ = view, size_ = size_t(info.st_size);
    return true;
}

void MappedFile::Close() {
    if (view_) munmap(view_, size_);
    view_ = nullptr, size_ = 0;
}

}  // namespace kova::neural
