// The data structures, groups, messages and codes of the TWAIN interface
// that scanner acquisition uses, laid out as the interface defines them
// (2-byte packing). Shared by the program and our test data source manager.
#pragma once
#include <windows.h>

#include <cstdint>

namespace twain {

#pragma pack(push, 2)
struct TW_STR32 {
    char text[34];
};
struct TW_VERSION {
    uint16_t MajorNum, MinorNum, Language, Country;
    TW_STR32 Info;
};
// Names both sides of a call: the program as origin, the source as destination.
struct TW_IDENTITY {
    uint32_t Id;
    TW_VERSION Version;
    uint16_t ProtocolMajor, ProtocolMinor;
    uint32_t SupportedGroups;
    TW_STR32 Manufacturer, ProductFamily, ProductName;
};
struct TW_STATUS {
    uint16_t ConditionCode, Reserved;
};
// With 2-byte packing the handle starts at offset 4, even where handles are 8 bytes wide.
struct TW_USERINTERFACE {
    uint16_t ShowUI, ModalUI;
    HANDLE hParent;
};
// pEvent goes in and points to a MSG; TWMessage comes back with the source's notice, or MSG_NULL.
struct TW_EVENT {
    void* pEvent;
    uint16_t TWMessage;
};
// hContainer is a global memory handle that must be locked before reading; ConType tells which
// structure lies in it.
struct TW_CAPABILITY {
    uint16_t Cap, ConType;
    HANDLE hContainer;
};
struct TW_ONEVALUE {
    uint16_t ItemType;
    uint32_t Item;
};
// The source rewrites Count when a transfer ends, and TransferPages loops on it.
struct TW_PENDINGXFERS {
    uint16_t Count;
    uint32_t Reserved;
};
// A fixed-point number, Whole + Frac / 65536: 300.5 is 300 and 32768.
struct TW_FIX32 {
    int16_t Whole;
    uint16_t Frac;
};
struct TW_IMAGEINFO {
    TW_FIX32 XResolution, YResolution;
    int32_t ImageWidth, ImageLength;
    int16_t SamplesPerPixel;
    int16_t BitsPerSample[8];
    int16_t BitsPerPixel;
    uint16_t Planar;
    int16_t PixelType;
    uint16_t Compression;
};
#pragma pack(pop)

// 4 + 42 + 2 + 2 + 4 + 3 * 34 = 156; default alignment would add padding before SupportedGroups.
static_assert(sizeof(TW_IDENTITY) == 156, "TW_IDENTITY layout");
// 2 + 4 bytes; without the packing Item would move from offset 2 to 4.
static_assert(sizeof(TW_ONEVALUE) == 6, "TW_ONEVALUE layout");

using DsmEntryFn = uint16_t(WINAPI*)(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group,
                                     uint16_t dataType, uint16_t message, void* data);

// Single bits, so that SupportedGroups can combine them.
enum : uint32_t { DG_CONTROL = 0x0001, DG_IMAGE = 0x0002 };
// The two image entries are sent with DG_IMAGE, the others with DG_CONTROL.
enum : uint16_t {
    DAT_CAPABILITY = 0x0001,
    DAT_EVENT = 0x0002,
    DAT_IDENTITY = 0x0003,
    DAT_PARENT = 0x0004,
    DAT_PENDINGXFERS = 0x0005,
    DAT_STATUS = 0x0008,
    DAT_USERINTERFACE = 0x0009,
    DAT_IMAGEINFO = 0x0101,
    DAT_IMAGENATIVEXFER = 0x0104,
};
// MSG_XFERREADY and MSG_CLOSEDSREQ arrive from the source in TW_EVENT.TWMessage; the program does
// not send them.
enum : uint16_t {
    MSG_NULL = 0x0000,
    MSG_GET = 0x0001,
    MSG_GETCURRENT = 0x0002,
    MSG_GETDEFAULT = 0x0003,
    MSG_GETFIRST = 0x0004,
    MSG_GETNEXT = 0x0005,
    MSG_SET = 0x0006,
    MSG_RESET = 0x0007,
    MSG_XFERREADY = 0x0101,
    MSG_CLOSEDSREQ = 0x0102,
    MSG_OPENDSM = 0x0301,
    MSG_CLOSEDSM = 0x0302,
    MSG_OPENDS = 0x0401,
    MSG_CLOSEDS = 0x0402,
    MSG_USERSELECT = 0x0403,
    MSG_DISABLEDS = 0x0501,
    MSG_ENABLEDS = 0x0502,
    MSG_PROCESSEVENT = 0x0601,
    MSG_ENDXFER = 0x0701,
};
// Nonzero does not always mean an error: TWRC_XFERDONE reports a page delivered.
enum : uint16_t {
    TWRC_SUCCESS = 0,
    TWRC_FAILURE = 1,
    TWRC_CHECKSTATUS = 2,
    TWRC_CANCEL = 3,
    TWRC_DSEVENT = 4,
    TWRC_NOTDSEVENT = 5,
    TWRC_XFERDONE = 6,
    TWRC_ENDOFLIST = 7,
};
// Condition codes (TW_STATUS.ConditionCode).
enum : uint16_t {
    TWCC_SUCCESS = 0,
    TWCC_BUMMER = 1,
    TWCC_NODS = 3,
    TWCC_OPERATIONERROR = 5,
    TWCC_BADVALUE = 10,
    TWCC_SEQERROR = 11,
    TWCC_BADDEST = 12,
    TWCC_PAPERJAM = 20,
};
enum : uint16_t { CAP_XFERCOUNT = 0x0001 };
// TWON_DONTCARE16 stands in a request where the source fills in the container type.
enum : uint16_t { TWON_ONEVALUE = 5, TWON_DONTCARE16 = 0xFFFF };
enum : uint16_t { TWTY_INT16 = 0x0001, TWTY_UINT16 = 0x0004 };
enum : uint16_t { TWLG_USA = 13, TWCY_USA = 1 };

}  // namespace twain
