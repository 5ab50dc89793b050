/*
 * Makes and recognises the time-stamped names of pasted pictures, and picks the ones to delete.
 * PastedPicturesToRemove runs the names through ParsePastedName, sorts those that parse by time
 * and number, and returns the oldest beyond the quota. It works on names alone, so listing the
 * folder and deleting are left to the caller. PastedPictureName and ParsePastedName must change
 * together, or newly made names no longer count towards the quota.
 */
#include "clipboard_picture.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <utility>

namespace {

constexpr wchar_t kPastePrefix[] = L"paste-";

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = wchar_t(std::towlower(c));
    return s;
}

bool AllDigits(std::wstring_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// For a name PastedPictureName makes: its time part and number; false otherwise.
bool ParsePastedName(const std::wstring& lowered, std::wstring& time, unsigned long& number) {
    const std::wstring_view name = lowered;
    // sizeof counts the closing NUL too, hence the 1 taken off: "paste-" gives 6.
    const size_t prefix = sizeof kPastePrefix / sizeof(wchar_t) - 1;
    const size_t timeLength = 15;  // YYYYMMDD-HHMMSS
    // At least 6 + 15 + 4 = 25 characters, which keeps the fixed positions read below within the
    // name.
    if (name.size() < prefix + timeLength + 4 || name.substr(0, prefix) != kPastePrefix) return false;
    if (name.substr(name.size() - 4) != L".png") return false;
    std::wstring_view stamp = name.substr(prefix, timeLength);
    if (!AllDigits(stamp.substr(0, 8)) || stamp[8] != L'-' || !AllDigits(stamp.substr(9))) return false;
    std::wstring_view rest = name.substr(prefix + timeLength, name.size() - 4 - prefix - timeLength);
    number = 0;
    if (!rest.empty()) {
        // A dash and at most nine digits, so the value fits a 32-bit unsigned long.
        if (rest[0] != L'-' || !AllDigits(rest.substr(1)) || rest.size() > 10) return false;
        number = std::wcstoul(std::wstring(rest.substr(1)).c_str(), nullptr, 10);
    }
    time = std::wstring(stamp);
    return true;
}

}  // namespace

std::wstring PastedPictureName(int year, int month, int day, int hour, int minute, int second, unsigned number) {
    wchar_t name[64];
    if (number == 0)
        swprintf(name, 64, L"%ls%04d%02d%02d-%02d%02d%02d.png", kPastePrefix, year, month, day, hour, minute, second);
    else
        swprintf(name, 64, L"%ls%04d%02d%02d-%02d%02d%02d-%u.png", kPastePrefix, year, month, day, hour, minute,
                 second, number);
    return name;
}

std::vector<std::wstring> PastedPicturesToRemove(std::vector<std::wstring> names, size_t keep,
                                                 const std::vector<std::wstring>& inUse) {
    struct Entry {
        std::wstring time;
        unsigned long number;
        std::wstring name;
    };
    std::vector<Entry> pasted;
    for (std::wstring& name : names) {
        Entry e;
        if (ParsePastedName(Lower(name), e.time, e.number)) {
            e.name = std::move(name);
            pasted.push_back(std::move(e));
        }
    }
    // The time parts have one fixed width, so their text order is their time order. The numbers
    // compare by value, which puts "-2" before "-10".
    std::sort(pasted.begin(), pasted.end(), [](const Entry& a, const Entry& b) {
        return a.time != b.time ? a.time < b.time : a.number < b.number;
    });
    std::vector<std::wstring> used;
    for (const std::wstring& n : inUse) used.push_back(Lower(n));
    std::vector<std::wstring> remove;
    // Written as a sum because pasted.size() - keep would wrap when fewer than keep exist. With 5
    // names and keep 3, i takes 0 and 1. A name in use is skipped without a newer one taking its
    // place, so more than keep can remain.
    for (size_t i = 0; i + keep < pasted.size(); ++i) {
        if (std::find(used.begin(), used.end(), Lower(pasted[i].name)) == used.end())
            remove.push_back(pasted[i].name);
    }
    return remove;
}
