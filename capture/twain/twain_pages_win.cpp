// CMyTwain: the pages of an acquisition as JPEG pictures in the scan folder.
#include "twain_session.h"

#include <shlobj.h>

#include <cwctype>
#include <string>

#include "app/diagnostics.h"
#include "app/file_tree.h"
#include "jpeg_save.h"
#include "toolkit/core/packed_dib.h"
#include "toolkit/dib.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Compares just the last four characters in lower case, so "PIC.JPG" passes while "pic.jpeg"
// fails, its ending being "jpeg".
bool IsJpg(const std::wstring& name) {
    if (name.size() < 4) return false;
    std::wstring ext = name.substr(name.size() - 4);
    for (wchar_t& c : ext) c = wchar_t(towlower(c));
    return ext == L".jpg";
}

// The scanner's header is believed only as far as its block reaches: the
// same checks as a pasted picture's before any pixel is read.
bool PageFitsItsBlock(HANDLE dib) {
    const void* bytes = dib ? GlobalLock(dib) : nullptr;
    if (!bytes) return false;
    std::string bmp;
    // The converted picture is thrown away; the conversion runs for its verdict alone.
    DibProblem problem = PackedDibToBmpFile({static_cast<const char*>(bytes), GlobalSize(dib)}, bmp);
    GlobalUnlock(dib);
    if (problem != DibProblem::None) WriteLog(L"A scanned page was refused: its picture does not match its size");
    return problem == DibProblem::None;
}

}  // namespace

CMyTwain::CMyTwain() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends the folder with a backslash, so the name follows directly.
    scanFolder_ = std::wstring(temp) + L"kovaOCR\\Scanner";
}

CMyTwain::~CMyTwain() { EmptyScanFolder(); }

void CMyTwain::EmptyScanFolder() {
    DeleteFilesBelow(scanFolder_, IsJpg);
    storedPages.clear();
}

// The dib still belongs to TransferPages, which frees it after this call, so the pixels are copied
// out here.
void CMyTwain::StorePage(HANDLE dib, const twain::TW_IMAGEINFO&) {
    if (!Exists(scanFolder_)) SHCreateDirectoryExW(nullptr, scanFolder_.c_str(), nullptr);
    std::wstring path = scanFolder_ + L"\\pic.jpg";
    // Takes the first free name: with "pic.jpg" and "pic1.jpg" present, n stops at 2 and the page
    // becomes "pic2.jpg".
    for (int n = 1; Exists(path); ++n) path = scanFolder_ + L"\\pic" + std::to_wstring(n) + L".jpg";

    if (!PageFitsItsBlock(dib)) return;
    const int width = int(toolkit::DIBWidth(dib)), height = int(toolkit::DIBHeight(dib));
    if (width <= 0 || height <= 0) return;
    HDC windowDc = GetDC(messageWindow_);
    HDC memory = CreateCompatibleDC(windowDc);
    // Made from the window's DC, because a bitmap compatible with a fresh memory DC would be
    // monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all = {0, 0, width, height};
    RECT source = all;
    toolkit::PaintDIB(memory, &all, dib, &source, nullptr);
    // Deselected first, since DeleteObject fails on a bitmap still selected into a DC.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(messageWindow_, windowDc);

    const bool saved = capture::SaveBitmapAsJpeg(bitmap, path, 60);
    DeleteObject(bitmap);
    // A page that was refused or not saved leaves no entry, so the list holds saved pictures.
    if (saved) storedPages.push_back(path);
}
