/*
 * Finds the skin embedded in the program and returns a pointer into the loaded module, so the
 * caller has nothing to free.
 */
#include "ui_platform.h"

bool FindSkinResource(HINSTANCE instance, const void*& data, DWORD& size) {
    HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(201), L"DATA");
    if (!info) return false;
    size = SizeofResource(instance, info);
    HGLOBAL handle = LoadResource(instance, info);
    data = handle ? LockResource(handle) : nullptr;
    return data != nullptr && size > 0;
}
