/*
 * Drives a scan through nested states: manager loaded, manager open, source open, source enabled.
 * LoadDsm reaches the second state, and Acquire opens and enables the source and then returns.
 * From there the window's messages, passed to ProcessEvent, announce that pages are ready, and
 * TransferPages hands them to the derived class's StorePage. The flags dsmOpen_, sourceOpen_ and
 * sourceEnabled_ record how far the session has come, and teardown walks the same states
 * backwards. Requests go through CallDsm, which leaves the return code and, after a non-success,
 * the status for the caller to read.
 */
#include "twain_session.h"

#include <cstring>

using namespace twain;

namespace {

// Copies at most 33 characters into the 34 bytes; the zero fill supplies the terminator that
// strncpy omits for a long text.
void CopyText(TW_STR32& to, const char* text) {
    std::memset(to.text, 0, sizeof to.text);
    std::strncpy(to.text, text, sizeof to.text - 1);
}

}  // namespace

CTwain::CTwain() = default;

// The derived part is already gone here, so virtual calls made during this unload reach CTwain's
// own versions.
CTwain::~CTwain() { UnloadDsm(); }

void CTwain::FillAppIdentity() {
    appIdentity_.Id = 0;
    appIdentity_.Version.MajorNum = 3;
    appIdentity_.Version.MinorNum = 5;
    appIdentity_.Version.Language = TWLG_USA;
    appIdentity_.Version.Country = TWCY_USA;
    CopyText(appIdentity_.Version.Info, "3.5");
    appIdentity_.ProtocolMajor = 2;
    appIdentity_.ProtocolMinor = 4;
    // Has to name each group used in calls: control for the session, image for the pages.
    appIdentity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(appIdentity_.Manufacturer, "VELTA");
    CopyText(appIdentity_.ProductFamily, "Generic");
    CopyText(appIdentity_.ProductName, "Ruzer Idad");
}

std::vector<std::wstring> CTwain::SystemDsmCandidates() {
    std::vector<std::wstring> paths;
    wchar_t folder[MAX_PATH + 1] = {};
    UINT n = GetSystemDirectoryW(folder, MAX_PATH + 1);
    // The call returns 0 on failure and the needed size when the buffer is too small; in both
    // cases the folder is unusable and is left out.
    if (n > 0 && n <= MAX_PATH) paths.push_back(std::wstring(folder) + L"\\TWAINDSM.dll");
#ifndef _WIN64
    // A 32-bit program also has the manager of old scanner drivers.
    n = GetWindowsDirectoryW(folder, MAX_PATH + 1);
    if (n > 0 && n <= MAX_PATH) paths.push_back(std::wstring(folder) + L"\\TWAIN_32.DLL");
#endif
    return paths;
}

namespace {

// The manager's own helpers are looked up beside it and in the system folder,
// not in the current folder.
HMODULE LoadManager(const std::wstring& path) {
    // A missing file gives null, which makes LoadDsm go on to its next candidate.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return nullptr;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

bool CTwain::LoadDsm(HWND window, const std::wstring& programFolder) {
    // A loaded library is enough here, even with the manager closed: EnumerateSources,
    // PickSourceWithDsmDialog and OpenDataSource call OpenDsm themselves.
    if (dsmLibrary_) return true;
    if (!IsWindow(window)) return false;
    appIdentity_ = {};
    messageWindow_ = window;
    // The program's own manager is taken from its folder by full path.
    const std::wstring own = programFolder + L"\\TWAINDSM.dll";
    // The file's presence decides: once it exists, the system paths are not tried, even if loading
    // it fails.
    ownDsm_ = !programFolder.empty() && GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (ownDsm_) {
        dsmLibrary_ = LoadManager(own);
    } else {
        for (const std::wstring& path : systemDsmPaths)
            if ((dsmLibrary_ = LoadManager(path)) != nullptr) break;
    }
    if (!dsmLibrary_) return false;
    // The entry point is fetched by its ordinal, 1, not by name.
    dsmEntry_ = reinterpret_cast<DsmEntryFn>(reinterpret_cast<void*>(GetProcAddress(dsmLibrary_, MAKEINTRESOURCEA(1))));
    if (!dsmEntry_) {
        FreeLibrary(dsmLibrary_);
        dsmLibrary_ = nullptr;
        return false;
    }
    FillAppIdentity();
    return OpenDsm();
}

bool CTwain::OpenDsm() {
    if (dsmOpen_) return true;
    if (!dsmEntry_) return false;
    HWND parent = messageWindow_;
    // The manager expects a pointer to the window handle, hence the address of a local copy.
    dsmOpen_ = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
    return dsmOpen_;
}

void CTwain::CloseDsm() {
    if (!dsmOpen_) return;
    // The source goes first, because closing it still needs an open manager.
    CloseDataSource();
    HWND parent = messageWindow_;
    CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
    dsmOpen_ = false;
}

void CTwain::UnloadDsm() {
    // Closing calls into the library, so it must come before FreeLibrary. Clearing dsmEntry_
    // afterwards makes later calls fail in CallDsm instead of jumping into unloaded code.
    CloseDsm();
    if (dsmLibrary_) FreeLibrary(dsmLibrary_);
    dsmLibrary_ = nullptr;
    dsmEntry_ = nullptr;
}

// True means TWRC_SUCCESS and nothing else. Normal outcomes such as TWRC_XFERDONE, TWRC_DSEVENT or
// TWRC_ENDOFLIST also return false, so callers that expect them must look at lastReturnCode_.
bool CTwain::CallDsm(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group, uint16_t dataType,
                     uint16_t message, void* data) {
    if (!dsmEntry_) {
        lastReturnCode_ = TWRC_FAILURE;
        return false;
    }
    lastReturnCode_ = dsmEntry_(origin, destination, group, dataType, message, data);
    if (lastReturnCode_ != TWRC_SUCCESS) {
        const uint16_t code = lastReturnCode_;
        // Asked directly, since going through CallDsm would recurse if the status request failed
        // too. After a successful call status_ keeps its older content.
        dsmEntry_(origin, destination, DG_CONTROL, DAT_STATUS, MSG_GET, &status_);
        lastReturnCode_ = code;
    }
    return lastReturnCode_ == TWRC_SUCCESS;
}

// Appends to the caller's list without clearing it, and the result only says whether the list
// holds something, so pass an empty one.
bool CTwain::EnumerateSources(std::vector<TW_IDENTITY>& sources) {
    if (!OpenDsm()) return false;
    TW_IDENTITY identity = {};
    // The walk stops at the first answer other than success, be it the end of the list or an
    // error.
    for (bool ok = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity); ok;
         ok = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity)) {
        sources.push_back(identity);
        identity = {};
    }
    return !sources.empty();
}

bool CTwain::SelectDefaultSource() {
    // A failed request also drops an earlier selection, as the flag takes the result directly.
    sourceSelected_ = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &sourceIdentity_);
    return sourceSelected_;
}

bool CTwain::PickSourceWithDsmDialog() {
    // A manager closed after a failed acquisition is opened again.
    OpenDsm();
    CloseDataSource();  // the source picked here is the one opened next
    if (!sourceSelected_) SelectDefaultSource();
    // The dialog starts from the manager's own choice; cancelled, it leaves
    // the source chosen before (or the default) in place.
    TW_IDENTITY picked = {};
    if (CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &picked)) {
        sourceIdentity_ = picked;
        sourceSelected_ = true;
    }
    return sourceSelected_;
}

bool CTwain::OpenDataSource(const TW_IDENTITY* identity) {
    // Another source than the open one: close that first.
    if (sourceOpen_ && identity && std::memcmp(identity, &sourceIdentity_, sizeof *identity) != 0)
        CloseDataSource();
    // The close above identifies the old source by sourceIdentity_, so the new identity may be
    // stored only after it.
    if (identity) {
        sourceIdentity_ = *identity;
        sourceSelected_ = true;
    }
    if (!OpenDsm()) return false;
    // Reached when the wanted source is already open; it is not opened twice.
    if (sourceOpen_) return true;
    if (!sourceSelected_ && !SelectDefaultSource()) return false;
    sourceOpen_ = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity_);
    return sourceOpen_;
}

// The capability is fixed to CAP_XFERCOUNT; the parameters choose only the item's type and value.
// The container stays the program's own memory and is freed whether or not the source accepts it.
bool CTwain::SetOneValue(uint16_t itemType, uint32_t value) {
    TW_CAPABILITY cap = {CAP_XFERCOUNT, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    if (!cap.hContainer) return false;
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    one->ItemType = itemType;
    one->Item = value;
    GlobalUnlock(cap.hContainer);
    bool ok = CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(cap.hContainer);
    return ok;
}

bool CTwain::SetTransferCount(int16_t count) {
    if (!dsmOpen_ || !sourceOpen_) return false;
    // The cast keeps the upper half of the 32-bit item zero: -1 goes out as 0x0000FFFF, not
    // 0xFFFFFFFF.
    if (SetOneValue(TWTY_INT16, uint16_t(count))) {
        transferCount_ = count;
        return true;
    }
    if (lastReturnCode_ != TWRC_CHECKSTATUS) return false;
    // The source wants its own value: ask for it and set that.
    TW_CAPABILITY cap = {CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
    // For MSG_GET the source allocates the container and the program has to free it.
    if (!CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) || !cap.hContainer)
        return false;
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    uint32_t current = one->Item;
    GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);
    if (!SetOneValue(TWTY_UINT16, current)) return false;
    // Turns the item back into a signed count, so 65535 is kept as -1.
    transferCount_ = int16_t(current);
    return true;
}

// Success means that the source is enabled, not that pages have arrived; those come later through
// ProcessEvent. The count reaches the source before it is enabled.
bool CTwain::Acquire(int16_t pageCount) {
    // An acquisition under way goes on undisturbed.
    if (sourceEnabled_) return false;
    if ((!dsmOpen_ || !sourceOpen_) && !OpenDataSource()) return false;
    if (SetTransferCount(pageCount)) {
        TW_USERINTERFACE ui = {1, 0, messageWindow_};
        if (CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui)) {
            sourceEnabled_ = true;
            // ModalUI is read back after the call, because the source may change it.
            modalUI_ = ui.ModalUI != 0;
            return true;
        }
    }
    // A source left open would refuse the next scan: close it and the
    // manager; the next scan opens them again. The failing call's code stays
    // readable.
    const uint16_t code = lastReturnCode_;
    const TW_STATUS failure = status_;
    CloseDsm();
    lastReturnCode_ = code;
    status_ = failure;
    return false;
}

void CTwain::DisableDataSource() {
    if (!sourceEnabled_) return;
    TW_USERINTERFACE ui = {};
    if (CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui))
        sourceEnabled_ = false;
}

void CTwain::CloseDataSource() {
    if (!dsmOpen_ || !sourceOpen_) return;
    DisableDataSource();
    // Addressed to the manager, so the destination is null and the source's identity travels as
    // data.
    CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity_);
    sourceOpen_ = false;
}

void CTwain::ProcessEvent(const MSG& message) {
    if (!sourceEnabled_) return;
    // The source gets a writable copy, as the caller's message is const; its time and cursor
    // position are left zero.
    MSG copy = {message.hwnd, message.message, message.wParam, message.lParam, 0, {}};
    TW_EVENT event = {&copy, MSG_NULL};
    CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    // CallDsm returns false for TWRC_DSEVENT as well, so the code itself tells whether the message
    // was the source's.
    if (lastReturnCode_ == TWRC_NOTDSEVENT) return;
    if (event.TWMessage == MSG_XFERREADY) {
        TransferPages();
    } else if (event.TWMessage == MSG_CLOSEDSREQ && MayCloseSource()) {
        // The source is closed before OnAcquireFinished, so that handler finds sourceOpen_ false
        // while the manager stays open.
        CloseDataSource();
        OnAcquireFinished();
    }
}

void CTwain::TransferPages() {
    // Starts at 1 to enter the loop; after that MSG_ENDXFER writes how many transfers remain. For
    // three pages the source answers 2, 1 and 0, and the 0 ends the loop.
    TW_PENDINGXFERS pending = {1, 0};
    // Each round ends a transfer; a source that keeps failing or stops being
    // enabled ends the loop, so it cannot run without end.
    while (pending.Count != 0 && sourceEnabled_) {
        TW_IMAGEINFO info = {};
        if (!CallDsm(&appIdentity_, &sourceIdentity_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info)) {
            CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            return;
        }
        int verdict = ApprovePage(info);
        if (verdict == 2) {
            CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            return;
        }
        if (verdict == 1) {
            // Ending the transfer without fetching the picture skips the page; the loop then tests
            // the new count.
            if (!CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending))
                return;
            continue;
        }
        HANDLE dib = nullptr;
        CallDsm(&appIdentity_, &sourceIdentity_, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
        // Only a plain failure drops all pending pages. A cancelled page stores nothing but still
        // needs the MSG_ENDXFER below.
        if (lastReturnCode_ == TWRC_FAILURE) {
            CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            return;
        }
        if (lastReturnCode_ == TWRC_XFERDONE && dib) StorePage(dib, info);
        // The handle belongs to the program after the transfer, so it is freed here whether or not
        // StorePage kept a picture.
        if (dib) GlobalFree(dib);
        if (!CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending)) return;
    }
}
