#include "reader_file.h"

#include <cstdio>
#include <cstring>

namespace kova::imaging {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(f) : -1;
  ok = ok && length >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      out.resize(size_t(length));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok && length > 0) ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  std::fclose(f);
  return ok;
}

void ReaderFile::Open(const std::string& path, uint32_t mode) {
  Close();
  path_ = path;
  if (mode & (kOpenWrite | kOpenReadWrite | kOpenCreate)) {
    // Nothing here writes pictures; the file is only marked open so that
    // reading reports the mode.
    open_ = true;
    return;
  }
  if (!ReadWholeFile(path, owned_)) throw FileOpenError(path);
  data_ = owned_.data();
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
  size_t available = size_ - position_;
  if (count > available) count = available;
  if (count) std::memcpy(out, data_ + position_, count);
  position_ += count;
  return count;
}

const uint8_t* ReaderFile::Bytes(size_t offset, size_t count) const {
  if (offset > size_ || count > size_ - offset) return nullptr;
  return data_ + offset;
}

}  // namespace kova::imaging
