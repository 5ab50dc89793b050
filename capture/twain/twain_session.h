// CTwain: the application side of a TWAIN session (data source manager,
// data source, page transfers); CMyTwain stores the pages as JPEG pictures.
// Everything runs on the main window's thread.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "twain_types.h"

class CTwain {
public:
    CTwain();
    virtual ~CTwain();
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;

    // Loads and opens the data source manager for the window: "TWAINDSM.dll"
    // from the program folder when it is there, else the system's (by full
    // path, see SystemDsmCandidates).
    bool LoadDsm(HWND window, const std::wstring& programFolder);
    void UnloadDsm();
    bool DsmLoaded() const { return dsmLibrary_ && dsmEntry_; }
    bool dsmOpen() const { return dsmOpen_; }
    bool sourceOpen() const { return sourceOpen_; }

    bool CallDsm(twain::TW_IDENTITY* origin, twain::TW_IDENTITY* destination, uint32_t group, uint16_t dataType,
                 uint16_t message, void* data);
    bool EnumerateSources(std::vector<twain::TW_IDENTITY>& sources);
    bool SelectDefaultSource();
    virtual bool PickSourceWithDsmDialog();
    virtual bool OpenDataSource(const twain::TW_IDENTITY* identity = nullptr);
    bool Acquire(int16_t pageCount);
    virtual void DisableDataSource();
    void CloseDataSource();
    // Every message of the window while a source is selected.
    void ProcessEvent(const MSG& message);

    bool ownDsm() const { return ownDsm_; }
    bool sourceSelected() const { return sourceSelected_; }
    bool sourceEnabled() const { return sourceEnabled_; }
    int16_t transferCount() const { return transferCount_; }
    uint16_t lastReturnCode() const { return lastReturnCode_; }
    const twain::TW_STATUS& status() const { return status_; }

    // Full paths of the system's data source manager, tried in order. Only
    // tests put another list here; nothing outside the program changes it.
    std::vector<std::wstring> systemDsmPaths = SystemDsmCandidates();

    // Where the system keeps its data source manager: the 64-bit
    // "TWAINDSM.dll" of the system folder for a 64-bit program; for a 32-bit
    // one the 32-bit "TWAINDSM.dll" of its system folder, then the old
    // "TWAIN_32.DLL" of the Windows folder. Always full paths: a manager is
    // never looked up by bare name.
    static std::vector<std::wstring> SystemDsmCandidates();

protected:
    virtual void FillAppIdentity();
    // 0 transfer the page, 1 skip it, 2 cancel every page.
    virtual int ApprovePage(const twain::TW_IMAGEINFO&) { return 0; }
    virtual bool MayCloseSource() { return true; }
    virtual void StorePage(HANDLE dib, const twain::TW_IMAGEINFO& info) = 0;
    virtual void OnAcquireFinished() = 0;

    HWND messageWindow_ = nullptr;

private:
    bool OpenDsm();
    void CloseDsm();
    bool SetTransferCount(int16_t count);
    bool SetOneValue(uint16_t itemType, uint32_t value);
    void TransferPages();

    HMODULE dsmLibrary_ = nullptr;
    twain::DsmEntryFn dsmEntry_ = nullptr;
    twain::TW_IDENTITY appIdentity_ = {};
    twain::TW_IDENTITY sourceIdentity_ = {};
    twain::TW_STATUS status_ = {};
    uint16_t lastReturnCode_ = twain::TWRC_FAILURE;
    bool sourceSelected_ = false;
    bool dsmOpen_ = false;
    bool sourceOpen_ = false;
    bool sourceEnabled_ = false;
    bool modalUI_ = true;
    bool ownDsm_ = false;
    int16_t transferCount_ = -1;
};

// Stores every transferred page as "pic.jpg", "pic1.jpg", ... in the scan
// folder (temporary folder + "kovaOCR\Scanner").
class CMyTwain : public CTwain {
public:
    CMyTwain();
    ~CMyTwain() override;

    std::vector<std::wstring> storedPages;
    const std::wstring& scanFolder() const { return scanFolder_; }
    // Deletes the stored pictures (".jpg" files of the folder and below).
    void EmptyScanFolder();

protected:
    void StorePage(HANDLE dib, const twain::TW_IMAGEINFO& info) override;

private:
    std::wstring scanFolder_;
};
