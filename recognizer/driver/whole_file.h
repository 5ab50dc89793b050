// A file read or written whole, in binary.
#pragma once

#include <string>

namespace kova::driver {

// False when the file cannot be opened or read to its end.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// False when the file cannot be created or not all of it reaches the disk.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace kova::driver
