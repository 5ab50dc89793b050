// Pictures pasted from the clipboard: the names and clean-up of the pasted
// pictures kept in the user data folder. (A packed DIB of the clipboard's
// DIB formats becomes a BMP file through toolkit/core/packed_dib.h.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/packed_dib.h"

// File name of a picture pasted at that time: "paste-YYYYMMDD-HHMMSS.png",
// or with number above 0 "paste-YYYYMMDD-HHMMSS-<number>.png" (the next free
// name when one was pasted in the same second).
std::wstring PastedPictureName(int year, int month, int day, int hour, int minute, int second, unsigned number);

// Pasted pictures to delete from their folder so that the newest `keep`
// remain: among names, only those PastedPictureName makes count (any case);
// the oldest go first. Names in inUse are never returned.
std::vector<std::wstring> PastedPicturesToRemove(std::vector<std::wstring> names, size_t keep,
                                                 const std::vector<std::wstring>& inUse);
