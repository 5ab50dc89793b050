// Where a program of ours loads DLLs from: its own folder, the system folder
// and folders added with AddDllDirectory — never the current folder (which
// the open dialog moves to a picture's folder) nor PATH. Called first thing.
#pragma once
#include <windows.h>

inline void RestrictDllSearch() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                             LOAD_LIBRARY_SEARCH_USER_DIRS);
}
