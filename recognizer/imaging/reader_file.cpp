/*
 * Gives the decoders one view, data_ and size_, over a file loaded into owned_ or over bytes the
 * caller holds. Both ways of opening call Close first, which resets everything but path_.
 */
#include "reader_file.h"

#include <cstring>

#include "whole_file.h"

namespace kova::imaging {

void ReaderFile::Open(const std::string& path, uint32_t mode) {
  Close();
  path_ = path;
  if (mode & (kOpenWrite | kOpenReadWrite | kOpenCreate)) {
    // Nothing here writes pictures; the file is only marked open so that
    // reading reports the mode.
    open_ = true;
    return;
  }
  // A failed read throws before open_ is set, so the object stays closed.
  if (ReadWholeFile(path, owned_) != FileRead::kRead) throw FileOpenError(path);
  // Points into owned_, which must not change before Close.
  data_ = reinterpret_cast<const uint8_t*>(owned_.data());
  size_ = owned_.size();
  open_ = true;
}

void ReaderFile::OpenMemory(const uint8_t* data, size_t size) {
  Close();
  data_ = data;
  size_ = size;
  open_ = true;
}

void ReaderFile::Close() {
  owned_.clear();
  owned_.shrink_to_fit();
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  open_ = false;
}

bool ReaderFile::Seek(size_t position) {
  if (position > size_) return false;
  position_ = position;
  return true;
}

size_t ReaderFile::Read(void* out, size_t count) {
  // Cannot wrap: Seek and Read keep position_ at or below size_.
  size_t available = size_ - position_;
  if (count > available) count = available;
  if (count) std::memcpy(out, data_ + position_, count);
  position_ += count;
  return count;
}

const uint8_t* ReaderFile::Bytes(size_t offset, size_t count) const {
  // Subtracting avoids the overflow that offset + count could have.
  if (offset > size_ || count > size_ - offset) return nullptr;
  return data_ + offset;
}

}  // namespace kova::imaging
