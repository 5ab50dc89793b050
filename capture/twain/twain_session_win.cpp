#include "twain_session.h"

#include <cstring>

using namespace twain;

namespace {

void CopyText(TW_STR32& to, const char* text) {
    std::memset(to.text, 0, sizeof to.text);
    std::strncpy(to.text, text, sizeof to.text - 1);
}

}  // namespace

CTwain::CTwain() = default;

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
    appIdentity_.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(appIdentity_.Manufacturer, "VELTA");
    CopyText(appIdentity_.ProductFamily, "Generic");
    CopyText(appIdentity_.ProductName, "Ruzer Idad");
}

bool CTwain::LoadDsm(HWND window, const std::wstring& programFolder) {
    if (dsmLibrary_) return true;
    if (!IsWindow(window)) return false;
    appIdentity_ = {};
    messageWindow_ = window;
    const std::wstring own = programFolder + L"\\TWAINDSM.dll";
    // The program's own manager is taken from its folder by full path.
    ownDsm_ = GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES;
    dsmLibrary_ = LoadLibraryW(ownDsm_ ? own.c_str() : systemDsmName.c_str());
    if (!dsmLibrary_) return false;
    dsmEntry_ = reinterpret_cast<DsmEntryFn>(reinterpret_cast<void*>(GetProcAddress(dsmLibrary_, MAKEINTRESOURCEA(1))));
    if (!dsmEntry_) {
        FreeLibrary(dsmLibrary_);
        dsmLibrary_ = nullptr;
        return false;
    }
    FillAppIdentity();
    HWND parent = messageWindow_;
    dsmOpen_ = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
    return dsmOpen_;
}

void CTwain::UnloadDsm() {
    if (dsmOpen_) {
        CloseDataSource();
        HWND parent = messageWindow_;
        CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
        dsmOpen_ = false;
    }
    if (dsmLibrary_) FreeLibrary(dsmLibrary_);
    dsmLibrary_ = nullptr;
    dsmEntry_ = nullptr;
}

bool CTwain::CallDsm(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group, uint16_t dataType,
                     uint16_t message, void* data) {
    if (!dsmEntry_) {
        lastReturnCode_ = TWRC_FAILURE;
        return false;
    }
    lastReturnCode_ = dsmEntry_(origin, destination, group, dataType, message, data);
    if (lastReturnCode_ != TWRC_SUCCESS) {
        const uint16_t code = lastReturnCode_;
        dsmEntry_(origin, destination, DG_CONTROL, DAT_STATUS, MSG_GET, &status_);
        lastReturnCode_ = code;
    }
    return lastReturnCode_ == TWRC_SUCCESS;
}

bool CTwain::EnumerateSources(std::vector<TW_IDENTITY>& sources) {
    TW_IDENTITY identity = {};
    for (bool ok = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &identity); ok;
         ok = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &identity)) {
        sources.push_back(identity);
        identity = {};
    }
    return !sources.empty();
}

bool CTwain::SelectDefaultSource() {
    sourceSelected_ = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &sourceIdentity_);
    return sourceSelected_;
}

bool CTwain::PickSourceWithDsmDialog() {
    sourceIdentity_ = {};
    if (!sourceSelected_) SelectDefaultSource();
    if (CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &sourceIdentity_))
        sourceSelected_ = true;
    return sourceSelected_;
}

bool CTwain::OpenDataSource(const TW_IDENTITY* identity) {
    if (identity) {
        sourceIdentity_ = *identity;
        sourceSelected_ = true;
    } else if (!sourceSelected_) {
        SelectDefaultSource();
    }
    if (!dsmOpen_) return false;
    sourceOpen_ = CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceIdentity_);
    return dsmOpen_ && sourceOpen_;
}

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
    if (SetOneValue(TWTY_INT16, uint16_t(count))) {
        transferCount_ = count;
        return true;
    }
    if (lastReturnCode_ != TWRC_CHECKSTATUS) return false;
    // The source wants its own value: ask for it and set that.
    TW_CAPABILITY cap = {CAP_XFERCOUNT, TWON_DONTCARE16, nullptr};
    if (!CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap) || !cap.hContainer)
        return false;
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    uint32_t current = one->Item;
    GlobalUnlock(cap.hContainer);
    GlobalFree(cap.hContainer);
    if (!SetOneValue(TWTY_UINT16, current)) return false;
    transferCount_ = int16_t(current);
    return true;
}

bool CTwain::Acquire(int16_t pageCount) {
    if ((!dsmOpen_ || !sourceOpen_) && !OpenDataSource()) return false;
    if (!SetTransferCount(pageCount)) return false;
    if (sourceEnabled_) return false;
    TW_USERINTERFACE ui = {1, 0, messageWindow_};
    if (CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui)) {
        sourceEnabled_ = true;
        modalUI_ = ui.ModalUI != 0;
    }
    return sourceEnabled_;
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
    CallDsm(&appIdentity_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceIdentity_);
    sourceOpen_ = false;
}

void CTwain::ProcessEvent(const MSG& message) {
    if (!sourceEnabled_) return;
    MSG copy = {message.hwnd, message.message, message.wParam, message.lParam, 0, {}};
    TW_EVENT event = {&copy, MSG_NULL};
    CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    if (lastReturnCode_ == TWRC_NOTDSEVENT) return;
    if (event.TWMessage == MSG_XFERREADY) {
        TransferPages();
    } else if (event.TWMessage == MSG_CLOSEDSREQ && MayCloseSource()) {
        CloseDataSource();
        OnAcquireFinished();
    }
}

void CTwain::TransferPages() {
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
            if (!CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending))
                return;
            continue;
        }
        HANDLE dib = nullptr;
        CallDsm(&appIdentity_, &sourceIdentity_, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
        if (lastReturnCode_ == TWRC_FAILURE) {
            CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            return;
        }
        if (lastReturnCode_ == TWRC_XFERDONE && dib) StorePage(dib, info);
        if (dib) GlobalFree(dib);
        if (!CallDsm(&appIdentity_, &sourceIdentity_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending)) return;
    }
}
