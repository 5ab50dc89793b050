// The file underneath every picture reader. It loads the whole file when it
// is opened, so the decoders work on bounds-checked memory and never on a
// half-read stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kova::imaging {

// Open flags as the desktop framework spells them.
inline constexpr uint32_t kOpenRead = 0x0000;
inline constexpr uint32_t kOpenWrite = 0x0001;
inline constexpr uint32_t kOpenReadWrite = 0x0002;
inline constexpr uint32_t kOpenShareDenyWrite = 0x0020;
inline constexpr uint32_t kOpenCreate = 0x1000;

// Raised when the file cannot be opened or read to its end.
class FileOpenError : public std::runtime_error {
 public:
  explicit FileOpenError(const std::string& path) : std::runtime_error("cannot open " + path) {}
};

class ReaderFile {
 public:
  ReaderFile() = default;
  virtual ~ReaderFile() = default;
  ReaderFile(const ReaderFile&) = delete;
  ReaderFile& operator=(const ReaderFile&) = delete;

  // Opens path and reads it whole (throws FileOpenError). A mode with a write or
  // create bit opens nothing for writing: the file is only marked open.
  void Open(const std::string& path, uint32_t mode);
  // Serves bytes that the caller keeps alive.
  void OpenMemory(const uint8_t* data, size_t size);
  void Close();
  bool IsOpen() const { return open_; }
  const std::string& path() const { return path_; }

  size_t Length() const { return size_; }
  size_t Position() const { return position_; }
  bool Seek(size_t position);
  // Copies up to count bytes; returns how many were copied.
  size_t Read(void* out, size_t count);
  bool ReadExact(void* out, size_t count) { return Read(out, count) == count; }
  // The bytes [offset, offset + count) when all of them exist, else null.
  const uint8_t* Bytes(size_t offset, size_t count) const;
  const uint8_t* Data() const { return data_; }

 private:
  std::string owned_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  bool open_ = false;
  std::string path_;
};

}  // namespace kova::imaging
