// A data source manager with virtual scanners (see README.md). It keeps the
// session states of the interface (2 loaded, 3 manager open, 4 source open,
// 5 source enabled, 6 transfer ready, 7 transferring) and refuses every call
// made out of its state with a sequence error, so the tests see the order of
// the program's calls as a real manager would judge it. Only what
// acquisition uses is understood; everything else fails.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/twain/twain_types.h"

using namespace twain;

namespace {

struct State {
    int level = 2;  // the session state, 2..7
    std::vector<std::string> sources;
    size_t next = 0;  // enumeration position
    uint32_t openId = 0, lastOpened = 0;
    int pages = 1;
    std::string select = "0";
    std::string ui;  // "", "cancel" or "fail"
    int failAt = -1, cancelAt = -1, lieAt = -1;
    bool checkStatus = false;
    int transferCount = -1;
    int delivered = 0, deliverable = 0;
    HWND parent = nullptr;
    uint16_t condition = TWCC_SUCCESS;
    UINT wakeMessage = 0;
    int sequenceErrors = 0;
};
State state;

// A setting in the ANSI code page, as a manager hands names over. Read wide
// and converted here: Wine's narrow call cuts multi-byte values short.
std::string Env(const char* name, const char* fallback) {
    wchar_t wideName[64] = {}, value[512] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 64);
    SetLastError(0);
    DWORD n = GetEnvironmentVariableW(wideName, value, 512);
    if (n == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? fallback : "";
    if (n >= 512) return "";
    char narrow[1024] = {};
    WideCharToMultiByte(CP_ACP, 0, value, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

int EnvNumber(const char* name, int fallback) {
    std::string text = Env(name, "");
    return text.empty() ? fallback : std::atoi(text.c_str());
}

void Fill(TW_IDENTITY& id, size_t index) {
    std::memset(&id, 0, sizeof id);
    id.Id = uint32_t(index + 1);
    id.ProtocolMajor = 2;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strncpy(id.Manufacturer.text, "Kova Test", 33);
    std::strncpy(id.ProductFamily.text, "Virtual", 33);
    std::strncpy(id.ProductName.text, state.sources[index].c_str(), 33);
}

uint16_t Fail(uint16_t condition) {
    state.condition = condition;
    return TWRC_FAILURE;
}

// A call the current state does not allow.
uint16_t OutOfSequence() {
    ++state.sequenceErrors;
    return Fail(TWCC_SEQERROR);
}

bool In(int low, int high) { return state.level >= low && state.level <= high; }

HANDLE MakePage(int index) {
    const int width = 64, height = 48, row = width * 3;
    HANDLE dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + size_t(row) * height);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    header->biSize = sizeof *header;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    std::memset(header + 1, 40 + 60 * index, size_t(row) * height);
    GlobalUnlock(dib);
    return dib;
}

// The source's window tells its parent that something happened; the
// program hands that message back through the event call.
void Wake() {
    if (state.parent) PostMessageW(state.parent, state.wakeMessage, 0, 0);
}

void ReadSettings() {
    std::string list = Env("KOVA_TWAIN_SOURCES", "Flatbed One");
    for (size_t start = 0; !list.empty() && start <= list.size();) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        state.sources.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    state.pages = EnvNumber("KOVA_TWAIN_PAGES", 1);
    state.select = Env("KOVA_TWAIN_SELECT", "0");
    state.ui = Env("KOVA_TWAIN_UI", "");
    state.failAt = EnvNumber("KOVA_TWAIN_FAIL_PAGE", -1);
    state.cancelAt = EnvNumber("KOVA_TWAIN_CANCEL_PAGE", -1);
    state.lieAt = EnvNumber("KOVA_TWAIN_LYING_PAGE", -1);
    state.checkStatus = Env("KOVA_TWAIN_CHECKSTATUS", "0") == "1";
    state.wakeMessage = RegisterWindowMessageW(L"KovaTestDataSourceEvent");
}

uint16_t Parent(uint16_t message) {
    if (message == MSG_OPENDSM) {
        if (state.level != 2) return OutOfSequence();
        int errors = state.sequenceErrors;  // counted over the whole test
        state = State();
        state.sequenceErrors = errors;
        ReadSettings();
        state.level = 3;
        return TWRC_SUCCESS;
    }
    if (message == MSG_CLOSEDSM) {
        if (state.level != 3) return OutOfSequence();  // a source is still open
        state.level = 2;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADVALUE);
}

uint16_t Identity(uint16_t message, TW_IDENTITY* id) {
    if (!id) return Fail(TWCC_BADVALUE);
    switch (message) {
    case MSG_GETFIRST:
        state.next = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (state.next >= state.sources.size()) return TWRC_ENDOFLIST;
        Fill(*id, state.next++);
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
        if (state.sources.empty()) return Fail(TWCC_NODS);
        Fill(*id, 0);
        return TWRC_SUCCESS;
    case MSG_USERSELECT: {
        if (state.select == "cancel") return TWRC_CANCEL;
        size_t pick = size_t(std::atoi(state.select.c_str()));
        if (pick >= state.sources.size()) return Fail(TWCC_NODS);
        Fill(*id, pick);
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS:
        if (state.level != 3) return OutOfSequence();
        if (!id->Id || id->Id > state.sources.size()) return Fail(TWCC_NODS);
        state.openId = state.lastOpened = id->Id;
        state.transferCount = -1;
        state.level = 4;
        return TWRC_SUCCESS;
    case MSG_CLOSEDS:
        if (state.level != 4) return OutOfSequence();  // still enabled
        if (id->Id != state.openId) return Fail(TWCC_BADDEST);
        state.openId = 0;
        state.level = 3;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADVALUE);
}

uint16_t Capability(uint16_t message, TW_CAPABILITY* cap) {
    if (!cap || cap->Cap != CAP_XFERCOUNT) return Fail(TWCC_BADVALUE);
    if (message == MSG_GET || message == MSG_GETCURRENT) {
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
        auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
        one->ItemType = TWTY_INT16;
        one->Item = 3;
        GlobalUnlock(cap->hContainer);
        return TWRC_SUCCESS;
    }
    if (message != MSG_SET) return Fail(TWCC_BADVALUE);
    if (state.level != 4) return OutOfSequence();  // only before enabling
    if (!cap->hContainer) return Fail(TWCC_BADVALUE);
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    int16_t value = int16_t(one->Item & 0xFFFF);
    uint16_t type = one->ItemType;
    GlobalUnlock(cap->hContainer);
    if (state.checkStatus && type == TWTY_INT16) return TWRC_CHECKSTATUS;
    state.transferCount = value;
    return TWRC_SUCCESS;
}

uint16_t UserInterface(uint16_t message, TW_USERINTERFACE* ui) {
    if (!ui) return Fail(TWCC_BADVALUE);
    if (message == MSG_ENABLEDS) {
        if (state.level != 4) return OutOfSequence();
        if (state.ui == "fail") return Fail(TWCC_OPERATIONERROR);
        state.parent = static_cast<HWND>(ui->hParent);
        state.delivered = 0;
        state.deliverable = state.transferCount > 0 ? std::min(state.pages, state.transferCount) : state.pages;
        ui->ModalUI = 0;
        state.level = 5;
        Wake();
        return TWRC_SUCCESS;
    }
    if (message == MSG_DISABLEDS) {
        if (state.level != 5) return OutOfSequence();
        state.level = 4;
        return TWRC_SUCCESS;
    }
    return Fail(TWCC_BADVALUE);
}

uint16_t Event(TW_EVENT* event) {
    if (!event) return Fail(TWCC_BADVALUE);
    event->TWMessage = MSG_NULL;
    if (!In(5, 7)) return OutOfSequence();
    auto* msg = static_cast<MSG*>(event->pEvent);
    if (!msg || msg->message != state.wakeMessage || state.level != 5) return TWRC_NOTDSEVENT;
    if (state.ui != "cancel" && state.delivered < state.deliverable) {
        event->TWMessage = MSG_XFERREADY;
        state.level = 6;
    } else {
        // The user closed (or cancelled) the scanner's window.
        event->TWMessage = MSG_CLOSEDSREQ;
    }
    return TWRC_DSEVENT;
}

uint16_t PendingTransfers(uint16_t message, TW_PENDINGXFERS* pending) {
    if (!pending) return Fail(TWCC_BADVALUE);
    if (message == MSG_ENDXFER) {
        if (!In(6, 7)) return OutOfSequence();
        ++state.delivered;  // transferred, cancelled or failed: this page is done
    } else if (message == MSG_RESET) {
        if (state.level != 6) return OutOfSequence();
        state.delivered = state.deliverable;
    } else if (message == MSG_GET) {
        if (!In(4, 7)) return OutOfSequence();
        pending->Count = uint16_t(state.level >= 6 ? state.deliverable - state.delivered : 0);
        return TWRC_SUCCESS;
    } else {
        return Fail(TWCC_BADVALUE);
    }
    pending->Count = uint16_t(state.deliverable - state.delivered);
    state.level = pending->Count ? 6 : 5;
    if (pending->Count == 0) Wake();  // next: the request to close
    return TWRC_SUCCESS;
}

uint16_t NativeTransfer(HANDLE* dib) {
    if (!dib) return Fail(TWCC_BADVALUE);
    if (state.level != 6) return OutOfSequence();
    *dib = nullptr;
    if (state.delivered == state.failAt) return Fail(TWCC_PAPERJAM);  // stays in state 6
    state.level = 7;
    if (state.delivered == state.cancelAt) return TWRC_CANCEL;
    *dib = MakePage(state.delivered);
    if (state.delivered == state.lieAt) {
        // The header claims far more rows than the block holds.
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(*dib));
        header->biHeight = 30000;
        GlobalUnlock(*dib);
    }
    return TWRC_XFERDONE;
}

uint16_t Entry(TW_IDENTITY* destination, uint32_t group, uint16_t dat, uint16_t message, void* data) {
    if (group == DG_CONTROL && dat == DAT_STATUS) {
        if (!data) return Fail(TWCC_BADVALUE);
        // Reading the status clears it.
        static_cast<TW_STATUS*>(data)->ConditionCode = state.condition;
        state.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (group == DG_CONTROL && dat == DAT_PARENT) return Parent(message);
    if (state.level < 3) return OutOfSequence();
    if (group == DG_CONTROL && dat == DAT_IDENTITY) return Identity(message, static_cast<TW_IDENTITY*>(data));
    // Everything else goes to the open source.
    if (state.level < 4) return OutOfSequence();
    if (!destination || destination->Id != state.openId) return Fail(TWCC_BADDEST);
    if (group == DG_CONTROL && dat == DAT_CAPABILITY) return Capability(message, static_cast<TW_CAPABILITY*>(data));
    if (group == DG_CONTROL && dat == DAT_USERINTERFACE)
        return UserInterface(message, static_cast<TW_USERINTERFACE*>(data));
    if (group == DG_CONTROL && dat == DAT_EVENT && message == MSG_PROCESSEVENT)
        return Event(static_cast<TW_EVENT*>(data));
    if (group == DG_CONTROL && dat == DAT_PENDINGXFERS)
        return PendingTransfers(message, static_cast<TW_PENDINGXFERS*>(data));
    if (group == DG_IMAGE && dat == DAT_IMAGEINFO && message == MSG_GET) {
        if (!data) return Fail(TWCC_BADVALUE);
        if (!In(6, 7)) return OutOfSequence();
        auto* info = static_cast<TW_IMAGEINFO*>(data);
        std::memset(info, 0, sizeof *info);
        info->ImageWidth = 64;
        info->ImageLength = 48;
        info->SamplesPerPixel = 3;
        info->BitsPerPixel = 24;
        info->PixelType = 2;
        return TWRC_SUCCESS;
    }
    if (group == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && message == MSG_GET)
        return NativeTransfer(static_cast<HANDLE*>(data));
    return Fail(TWCC_BADVALUE);
}

}  // namespace

extern "C" __declspec(dllexport) uint16_t WINAPI DSM_Entry(TW_IDENTITY*, TW_IDENTITY* destination, uint32_t group,
                                                           uint16_t dat, uint16_t message, void* data) {
    return Entry(destination, group, dat, message, data);
}

// For the tests: the session state (2..7), how many calls were refused as
// out of sequence since the library was loaded, and the Id of the source
// opened last (1 for the first of the list; 0 for none).
extern "C" __declspec(dllexport) int KovaTestDsmState() { return state.level; }
extern "C" __declspec(dllexport) int KovaTestDsmLastOpened() { return int(state.lastOpened); }
extern "C" __declspec(dllexport) int KovaTestDsmSequenceErrors() { return state.sequenceErrors; }
