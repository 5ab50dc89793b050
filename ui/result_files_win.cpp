#include "result_files_win.h"

#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>
#include <shlobj.h>

#include <memory>

#include "app/diagnostics.h"
#include "gdiplus_support.h"
#include "local/picture_upright_win.h"
#include "output_folder.h"
#include "output_format.h"
#include "pdf_writer.h"
#include "whole_file.h"

namespace {

std::wstring FolderOf(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? L"." : path.substr(0, cut);
}

bool WriteAll(HANDLE file, const void* data, DWORD bytes) {
    DWORD written = 0;
    return bytes == 0 || (WriteFile(file, data, bytes, &written, nullptr) && written == bytes);
}

// The temporary file's content, flushed to disk.
bool WriteTemporary(const std::wstring& temporary, const std::string& bytes) {
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = bytes.size() <= MAXDWORD && WriteAll(file, bytes.data(), DWORD(bytes.size())) && FlushFileBuffers(file);
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return ok;
}

}  // namespace

bool SaveResultText(const std::wstring& path, const std::wstring& text) {
    return SaveResultBytes(path, kova::output::ToUtf16Le(text, true));
}

bool SaveResultBytes(const std::wstring& path, const std::string& bytes) {
    wchar_t temporary[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(FolderOf(path).c_str(), L"kvt", 0, temporary)) {
        WriteLog(L"SaveTextToFile fail,err=%d", (int)GetLastError());
        return false;
    }
    bool ok = WriteTemporary(temporary, bytes);
    // One rename puts the whole new text in place of the old one. (Our own
    // result files carry no attributes or security worth what ReplaceFileW
    // keeps, and its helper copies can outlive a failure.)
    if (ok) ok = MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        DWORD error = GetLastError();
        DeleteFileW(temporary);
        WriteLog(L"SaveTextToFile fail,err=%d", (int)error);
    }
    return ok;
}

bool CreateOwnOutputFolder(const std::wstring& parent, const std::wstring& name, std::wstring& folder) {
    if (GetFileAttributesW(parent.c_str()) == INVALID_FILE_ATTRIBUTES)
        SHCreateDirectoryExW(nullptr, parent.c_str(), nullptr);
    // CreateDirectoryW succeeds for one caller only: that one owns the folder.
    DWORD error = ERROR_ALREADY_EXISTS;
    for (unsigned number = 0; number < 100000 && error == ERROR_ALREADY_EXISTS; ++number) {
        folder = OutputFolderCandidate(parent, name, number);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
        error = GetLastError();
    }
    WriteLog(L"Output folder could not be created: %ls (%d)", folder.c_str(), int(error));
    return false;
}

bool ReadResultText(const std::wstring& path, std::wstring& text) {
    std::string bytes;
    if (ReadWholeFile(path, bytes) != FileRead::kRead) return false;
    size_t start = bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE ? 2 : 0;
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + start), (bytes.size() - start) / 2);
    return true;
}

namespace {

// A picture as a JPEG of quality 85 in memory.
bool EncodeAsJpeg(Gdiplus::Bitmap& bitmap, kova::output::PagePicture& picture) {
    bool ok = false;
    CLSID clsid;
    IStream* stream = nullptr;
    // Save says whether the bitmap could be written (its last status may be
    // that of a property asked for and not found).
    if (FindPictureEncoder(L"image/jpeg", clsid) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        ULONG quality = 85;
        Gdiplus::EncoderParameters parameters;
        parameters.Count = 1;
        parameters.Parameter[0] = {Gdiplus::EncoderQuality, 1, Gdiplus::EncoderParameterValueTypeLong, &quality};
        HGLOBAL memory = nullptr;
        if (bitmap.Save(stream, &clsid, &parameters) == Gdiplus::Ok && SUCCEEDED(GetHGlobalFromStream(stream, &memory))) {
            STATSTG stat = {};
            const void* data = GlobalLock(memory);
            if (data && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
                picture.jpeg.assign(static_cast<const char*>(data), size_t(stat.cbSize.QuadPart));
                ok = true;
            }
            if (data) GlobalUnlock(memory);
        }
        stream->Release();
    }
    return ok;
}

}  // namespace

bool LoadPagePicture(const std::wstring& picturePath, kova::output::PagePicture& picture) {
    picture = {};
    GdiplusSession gdiplus;  // first in, last out
    Gdiplus::Bitmap file(picturePath.c_str());
    // The page shows the picture as a person sees it and as the recognizer
    // read it (upright, transparency on its background): the lines' boxes
    // are in its pixels.
    const unsigned storedTag = kova::local::StoredOrientation(picturePath);
    const bool asStored = file.GetLastStatus() != Gdiplus::Ok || kova::local::SeenAsStored(file, storedTag);
    kova::output::JpegInfo info;
    // A JPEG goes in as it is (DCTDecode takes it), unless its colours are
    // CMYK, which viewers disagree about.
    if (asStored && ReadWholeFile(picturePath, picture.jpeg) == FileRead::kRead && kova::output::ReadJpegInfo(picture.jpeg, info) &&
        info.components != 4) {
        picture.width = info.width, picture.height = info.height;
        return true;
    }
    picture.jpeg.clear();
    std::unique_ptr<Gdiplus::Bitmap> seen = asStored ? nullptr : kova::local::SeenCopy(file, storedTag);
    if (!gdiplus.ok() || !EncodeAsJpeg(seen ? *seen : file, picture) || !kova::output::ReadJpegInfo(picture.jpeg, info)) {
        picture = {};
        WriteLog(L"Page picture could not be made: %ls", picturePath.c_str());
        return false;
    }
    picture.width = info.width, picture.height = info.height;
    return true;
}
