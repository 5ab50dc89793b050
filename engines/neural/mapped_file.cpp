/*
 * Moves a view between objects, emptying the source so that it is unmapped only once.
 */
#include "mapped_file.h"

namespace kova::neural {

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Close();
        view_ = other.view_, size_ = other.size_;
        other.view_ = nullptr, other.size_ = 0;
    }
    return *this;
}

}  // namespace kova::neural
