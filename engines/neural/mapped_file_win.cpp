/*
 * Maps a whole file read-only through a file handle and a mapping object, both closed before Open
 * returns, so the view is all that Close has to release.
 */
#include <windows.h>

#include "mapped_file.h"
#include "wide_path_win.h"

namespace kova::neural {

bool MappedFile::Open(const std::string& path) {
    Close();
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    HANDLE mapping = nullptr;
    // Zero bytes cannot be mapped and 1 TiB or more is refused; either way mapping stays null and
    // the file handle is still closed.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (LONGLONG(1) << 40))
        mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (!mapping) return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);  // the view keeps the mapping
    if (!view) return false;
    view_ = view, size_ = size_t(size.QuadPart);
    return true;
}

void MappedFile::Close() {
    if (view_) UnmapViewOfFile(view_);
    // Cleared so that a second Close, such as the destructor's, does nothing.
    view_ = nullptr, size_ = 0;
}

}  // namespace kova::neural
