// A data source manager with virtual scanners (see README.md). Only what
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
    std::vector<std::string> sources;
    size_t next = 0;  // enumeration position
    int pages = 1;
    std::string select = "0";
    bool checkStatus = false;
    int transferCount = -1;
    int delivered = 0, deliverable = 0;
    bool open = false, sourceOpen = false, enabled = false, closeRequested = false;
    HWND parent = nullptr;
    uint16_t condition = 0;
    UINT wakeMessage = 0;
};
State state;

std::string Env(const char* name, const char* fallback) {
    char value[512];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND ? fallback : "");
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

uint16_t Fail(uint16_t condition = 1) {
    state.condition = condition;
    return TWRC_FAILURE;
}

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

uint16_t Identity(uint16_t message, TW_IDENTITY* id) {
    switch (message) {
    case MSG_GETFIRST:
        state.next = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        if (state.next >= state.sources.size()) return TWRC_ENDOFLIST;
        Fill(*id, state.next++);
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
        if (state.sources.empty()) return Fail();
        Fill(*id, 0);
        return TWRC_SUCCESS;
    case MSG_USERSELECT: {
        if (state.select == "cancel") return TWRC_CANCEL;
        size_t pick = size_t(std::atoi(state.select.c_str()));
        if (pick >= state.sources.size()) return Fail();
        Fill(*id, pick);
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS:
        if (!id->Id || id->Id > state.sources.size()) return Fail();
        state.sourceOpen = true;
        return TWRC_SUCCESS;
    case MSG_CLOSEDS:
        state.sourceOpen = state.enabled = false;
        return TWRC_SUCCESS;
    }
    return Fail();
}

uint16_t Capability(uint16_t message, TW_CAPABILITY* cap) {
    if (!state.sourceOpen || cap->Cap != CAP_XFERCOUNT) return Fail();
    if (message == MSG_GET) {
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
        auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
        one->ItemType = TWTY_INT16;
        one->Item = 3;
        GlobalUnlock(cap->hContainer);
        return TWRC_SUCCESS;
    }
    if (message != MSG_SET || !cap->hContainer) return Fail();
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    int16_t value = int16_t(one->Item & 0xFFFF);
    uint16_t type = one->ItemType;
    GlobalUnlock(cap->hContainer);
    if (state.checkStatus && type == TWTY_INT16) return TWRC_CHECKSTATUS;
    state.transferCount = value;
    return TWRC_SUCCESS;
}

void Wake() {
    if (state.parent) PostMessageW(state.parent, state.wakeMessage, 0, 0);
}

uint16_t Entry(TW_IDENTITY* destination, uint32_t group, uint16_t dat, uint16_t message, void* data) {
    if (group == DG_CONTROL && dat == DAT_STATUS) {
        static_cast<TW_STATUS*>(data)->ConditionCode = state.condition;
        return TWRC_SUCCESS;
    }
    if (group == DG_CONTROL && dat == DAT_PARENT) {
        if (message == MSG_OPENDSM) {
            state = State();
            std::string list = Env("KOVA_TWAIN_SOURCES", "Flatbed One");
            for (size_t start = 0; !list.empty() && start <= list.size();) {
                size_t bar = list.find('|', start);
                if (bar == std::string::npos) bar = list.size();
                state.sources.push_back(list.substr(start, bar - start));
                start = bar + 1;
            }
            state.pages = std::atoi(Env("KOVA_TWAIN_PAGES", "1").c_str());
            state.select = Env("KOVA_TWAIN_SELECT", "0");
            state.checkStatus = Env("KOVA_TWAIN_CHECKSTATUS", "0") == "1";
            state.wakeMessage = RegisterWindowMessageW(L"KovaTestDataSourceEvent");
            state.open = true;
            return TWRC_SUCCESS;
        }
        if (message == MSG_CLOSEDSM) {
            state.open = false;
            return TWRC_SUCCESS;
        }
        return Fail();
    }
    if (!state.open) return Fail();
    if (group == DG_CONTROL && dat == DAT_IDENTITY) return Identity(message, static_cast<TW_IDENTITY*>(data));
    if (!destination || !state.sourceOpen) return Fail();
    if (group == DG_CONTROL && dat == DAT_CAPABILITY) return Capability(message, static_cast<TW_CAPABILITY*>(data));
    if (group == DG_CONTROL && dat == DAT_USERINTERFACE) {
        if (message == MSG_ENABLEDS) {
            auto* ui = static_cast<TW_USERINTERFACE*>(data);
            state.parent = static_cast<HWND>(ui->hParent);
            state.enabled = true;
            state.closeRequested = false;
            state.delivered = 0;
            state.deliverable = state.transferCount > 0 ? std::min(state.pages, state.transferCount) : state.pages;
            ui->ModalUI = 0;
            Wake();
            return TWRC_SUCCESS;
        }
        if (message == MSG_DISABLEDS) {
            state.enabled = false;
            return TWRC_SUCCESS;
        }
        return Fail();
    }
    if (group == DG_CONTROL && dat == DAT_EVENT && message == MSG_PROCESSEVENT) {
        auto* event = static_cast<TW_EVENT*>(data);
        auto* msg = static_cast<MSG*>(event->pEvent);
        event->TWMessage = MSG_NULL;
        if (!state.enabled || !msg || msg->message != state.wakeMessage) return TWRC_NOTDSEVENT;
        if (state.delivered < state.deliverable) {
            event->TWMessage = MSG_XFERREADY;
        } else {
            // The user closed the scanner's window.
            event->TWMessage = MSG_CLOSEDSREQ;
            state.closeRequested = true;
        }
        return TWRC_DSEVENT;
    }
    if (group == DG_IMAGE && dat == DAT_IMAGEINFO && message == MSG_GET) {
        if (state.delivered >= state.deliverable) return Fail();
        auto* info = static_cast<TW_IMAGEINFO*>(data);
        std::memset(info, 0, sizeof *info);
        info->ImageWidth = 64;
        info->ImageLength = 48;
        info->SamplesPerPixel = 3;
        info->BitsPerPixel = 24;
        info->PixelType = 2;
        return TWRC_SUCCESS;
    }
    if (group == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && message == MSG_GET) {
        if (state.delivered >= state.deliverable) return Fail();
        *static_cast<HANDLE*>(data) = MakePage(state.delivered);
        return TWRC_XFERDONE;
    }
    if (group == DG_CONTROL && dat == DAT_PENDINGXFERS) {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        if (message == MSG_ENDXFER) {
            ++state.delivered;
        } else if (message == MSG_RESET) {
            state.delivered = state.deliverable;
        } else {
            return Fail();
        }
        pending->Count = uint16_t(state.deliverable - state.delivered);
        if (pending->Count == 0) Wake();  // next: the request to close
        return TWRC_SUCCESS;
    }
    return Fail();
}

}  // namespace

extern "C" __declspec(dllexport) uint16_t WINAPI DSM_Entry(TW_IDENTITY*, TW_IDENTITY* destination, uint32_t group,
                                                           uint16_t dat, uint16_t message, void* data) {
    return Entry(destination, group, dat, message, data);
}
