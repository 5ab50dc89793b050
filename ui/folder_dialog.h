// The system's folder picker, for adding a folder of pictures.
#pragma once
#include <windows.h>

#include <string>

struct FolderDialogTexts {
    std::wstring title;    // empty: the system's own title
    std::wstring okLabel;  // empty: the system's own label
};

// Asks the user for a file-system folder. False when the dialog was
// cancelled or could not be shown; folder is set only on success.
bool AskForFolder(HWND owner, const FolderDialogTexts& texts, std::wstring& folder);
