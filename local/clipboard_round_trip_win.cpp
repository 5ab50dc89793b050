/*
 * Takes turns through a named mutex, copies the clipboard into memory of its own and later hands
 * those copies back. The expected order is to take the turn, check held(), call Save, let the
 * recognizer write, then call Restore with the formats it wrote. Save and Restore each open and
 * close the clipboard, leaving it free in between. They share only the entries, and the destructor
 * frees whatever Restore did not hand over.
 */
#include "local/clipboard_round_trip_win.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr wchar_t kTurnName[] = L"Local\\KovaOCR.RecognizerClipboard";

// Handles that are neither memory blocks nor copied here: bitmaps and
// palettes (the system makes CF_BITMAP from CF_DIB), old metafiles, owner
// display and private handles.
bool Copyable(UINT format) {
    switch (format) {
    case CF_BITMAP:
    case CF_PALETTE:
    case CF_METAFILEPICT:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE:
        return false;
    default:
        return !(format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST) &&
               !(format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
    }
}

// The caller owns the returned block. Null means an empty or unlockable source, or no memory for
// the copy.
HGLOBAL CopyMemoryBlock(HANDLE source) {
    const SIZE_T size = GlobalSize(source);
    if (size == 0) return nullptr;
    const void* from = GlobalLock(source);
    if (!from) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* to = copy ? GlobalLock(copy) : nullptr;
    if (to) {
        std::memcpy(to, from, size);
        GlobalUnlock(copy);
    } else if (copy) {
        GlobalFree(copy);
        copy = nullptr;
    }
    GlobalUnlock(source);
    return copy;
}

}  // namespace

RecognizerClipboardTurn::RecognizerClipboardTurn(DWORD waitMs, const std::atomic<bool>* cancel) {
    mutex_ = CreateMutexW(nullptr, FALSE, kTurnName);
    if (!mutex_) return;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (cancel && *cancel) return;
        const ULONGLONG waited = GetTickCount64() - start;
        // Short slices let the loop look at cancel between waits. With waitMs 250 they run about
        // 100, 100, 50 and then 0, a last try that does not block.
        const DWORD slice = waited >= waitMs ? 0 : DWORD(std::min<ULONGLONG>(waitMs - waited, 100));
        // A program that ended while holding its turn left the clipboard as it was.
        const DWORD result = WaitForSingleObject(mutex_, slice);
        // An abandoned mutex also passes to the waiter, so it counts as held and must be released.
        held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
        if (held_ || result != WAIT_TIMEOUT || slice == 0) return;
    }
}

RecognizerClipboardTurn::~RecognizerClipboardTurn() {
    // Windows lets only the owning thread release a mutex, so destroy this object on the thread
    // that created it.
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
}

bool OpenClipboardPatiently(DWORD waitMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (OpenClipboard(nullptr)) return true;
        if (GetTickCount64() - start >= waitMs) return false;
        Sleep(50);
    }
}

SavedClipboard::~SavedClipboard() {
    for (Entry& entry : entries_) Free(entry);
}

void SavedClipboard::Free(Entry& entry) {
    if (!entry.data) return;
    if (entry.format == CF_ENHMETAFILE)
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(entry.data));
    else
        GlobalFree(entry.data);
    entry.data = nullptr;
}

bool SavedClipboard::Save() {
    if (!OpenClipboardPatiently()) return false;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
        if (!Copyable(format)) continue;
        // The clipboard keeps ownership of this handle, so the data is copied before closing and
        // the handle is never freed here.
        HANDLE data = GetClipboardData(format);
        if (!data) continue;
        HANDLE copy = format == CF_ENHMETAFILE
                          ? static_cast<HANDLE>(CopyEnhMetaFileW(static_cast<HENHMETAFILE>(data), nullptr))
                          : CopyMemoryBlock(data);
        if (copy) entries_.push_back({format, copy});
    }
    CloseClipboard();
    return true;
}

bool SavedClipboard::Restore(const std::vector<UINT>& ours) {
    if (!OpenClipboardPatiently()) return false;
    bool untouched = CountClipboardFormats() == 0;
    // One available format from the list is enough. With an empty list, only an empty clipboard is
    // overwritten.
    for (UINT format : ours) untouched = untouched || IsClipboardFormatAvailable(format);
    if (untouched && EmptyClipboard()) {
        for (Entry& entry : entries_)
            if (SetClipboardData(entry.format, entry.data)) entry.data = nullptr;  // the clipboard owns it now
    }
    CloseClipboard();
    return true;
}
