// The folder picker of the common item dialog. It takes wide paths, so a
// folder whose name lies outside the ANSI code page comes back whole.
#include "folder_dialog.h"

#include <objbase.h>
#include <shobjidl.h>

#include "app/diagnostics.h"

namespace {

// COM for the dialog on this thread: the program has it already; a thread
// without it gets it for the call.
class ComForThisCall {
public:
    ComForThisCall() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComForThisCall() {
        if (initialised_) CoUninitialize();
    }
    ComForThisCall(const ComForThisCall&) = delete;
    ComForThisCall& operator=(const ComForThisCall&) = delete;

private:
    bool initialised_;
};

template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

}  // namespace

bool AskForFolder(HWND owner, const FolderDialogTexts& texts, std::wstring& folder) {
    ComForThisCall com;
    Released<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(&dialog.p));
    if (FAILED(hr)) {
        WriteLog(L"[AskForFolder] no folder dialog: 0x%08lx", static_cast<unsigned long>(hr));
        return false;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    if (!texts.title.empty()) dialog.p->SetTitle(texts.title.c_str());
    if (!texts.okLabel.empty()) dialog.p->SetOkButtonLabel(texts.okLabel.c_str());

    hr = dialog.p->Show(owner);
    if (FAILED(hr)) {
        if (hr != HRESULT_FROM_WIN32(ERROR_CANCELLED))
            WriteLog(L"[AskForFolder] the folder dialog failed: 0x%08lx", static_cast<unsigned long>(hr));
        return false;
    }
    Released<IShellItem> item;
    if (FAILED(dialog.p->GetResult(&item.p)) || !item.p) return false;
    wchar_t* path = nullptr;
    if (FAILED(item.p->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return false;
    folder = path;
    CoTaskMemFree(path);
    return !folder.empty();
}
