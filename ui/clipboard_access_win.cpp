/*
 * Moves text onto the Windows clipboard and turns what is copied there into file paths. Text is
 * prepared in global memory before the clipboard is opened, and ownership passes to the system on
 * success. For pictures, the clipboard is held open only while its data is copied; decoding,
 * saving as PNG and clearing out older pasted pictures follow after it is closed. The candidates
 * are tried in turn against one free path until one is saved, and the failures seen on the way
 * decide which result the caller gets.
 */
#include "clipboard_access.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <memory>

#include "clipboard_picture.h"
#include "gdiplus_support.h"

namespace {

constexpr size_t kPastedPicturesKept = 20;
// Ten tries with a 20 ms pause after each failure give up after roughly 200 ms, during which the
// calling thread is blocked.
constexpr int kOpenTries = 10;
constexpr DWORD kOpenWaitMs = 20;

// Another program may hold the clipboard for a moment.
bool OpenClipboardPatiently(HWND owner) {
    for (int i = 0; i < kOpenTries; ++i) {
        if (OpenClipboard(owner)) return true;
        Sleep(kOpenWaitMs);
    }
    return false;
}

// The clipboard must be open. The handle stays the clipboard's property, so the bytes are copied
// and the handle is not freed. GlobalSize may be a little larger than the data put in.
std::string ClipboardBytes(UINT format) {
    HANDLE data = GetClipboardData(format);
    if (!data) return {};
    const SIZE_T size = GlobalSize(data);
    const void* bytes = size ? GlobalLock(data) : nullptr;
    if (!bytes) return {};
    std::string copy(static_cast<const char*>(bytes), size);
    GlobalUnlock(data);
    return copy;
}

std::vector<std::wstring> DroppedFiles(HDROP drop) {
    std::vector<std::wstring> files;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        // The reported length leaves out the terminator, but the call writes one: "a.png" reports
        // 5, needs room for 6, and the resize cuts the string back to 5.
        std::wstring name(length + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
        if (!name.empty()) files.push_back(name);
    }
    return files;
}

// Unreadable means the data gave no picture, WriteFailed that a picture was there but no file came
// of it. TakeClipboardPictures turns them into Nothing and SaveFailed.
enum class Saving { Saved, Unreadable, WriteFailed };

Saving SaveAsPng(Gdiplus::Bitmap& picture, const std::wstring& path) {
    if (picture.GetLastStatus() != Gdiplus::Ok || picture.GetWidth() == 0 || picture.GetHeight() == 0)
        return Saving::Unreadable;
    CLSID png;
    if (!FindPictureEncoder(L"image/png", png)) return Saving::WriteFailed;
    if (picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok) return Saving::Saved;
    // Removes a partly written file, so that it is not left behind as a picture and the path is
    // free for the next candidate.
    DeleteFileW(path.c_str());
    return Saving::WriteFailed;
}

// Picture file bytes (PNG or BMP) decoded and written as a PNG file.
Saving SavePictureBytes(const std::string& bytes, const std::wstring& path) {
    if (bytes.empty()) return Saving::Unreadable;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* target = memory ? GlobalLock(memory) : nullptr;
    if (!target) {
        if (memory) GlobalFree(memory);
        return Saving::Unreadable;
    }
    memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    // TRUE makes the stream own the memory, which its Release then frees. Only when the creation
    // fails must it be freed here.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
        GlobalFree(memory);
        return Saving::Unreadable;
    }
    Saving result;
    {
        // The picture reads from the stream while it lives.
        Gdiplus::Bitmap picture(stream);
        result = SaveAsPng(picture, path);
    }
    stream->Release();
    return result;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Cuts at the last separator of either kind: "C:\in\a.png" gives "a.png", and a bare name comes
// back whole.
std::wstring NamePart(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring FreePastedPath(const std::wstring& folder) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The number n tells apart pictures pasted within the same second. When all 1000 names are
    // taken, the empty result makes the caller report SaveFailed.
    for (unsigned n = 0; n < 1000; ++n) {
        std::wstring path = folder + L"\\" +
                            PastedPictureName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, n);
        if (!Exists(path)) return path;
    }
    return L"";
}

void RemoveOldPastedPictures(const std::wstring& folder, const std::vector<std::wstring>& keep) {
    std::vector<std::wstring> names, inUse;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*.png").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    // The folder listing gives bare names, so the paths to keep are cut down to names as well
    // before they are compared.
    for (const std::wstring& path : keep) inUse.push_back(NamePart(path));
    for (const std::wstring& name : PastedPicturesToRemove(names, kPastedPicturesKept, inUse))
        DeleteFileW((folder + L"\\" + name).c_str());
}

}  // namespace

bool PutClipboardText(HWND owner, const std::wstring& text) {
    // One more character for the terminator that CF_UNICODETEXT needs: "abc" takes 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    void* target = memory ? GlobalLock(memory) : nullptr;
    if (!target) {
        if (memory) GlobalFree(memory);
        return false;
    }
    memcpy(target, text.c_str(), bytes);
    GlobalUnlock(memory);
    // Emptied only once the text is ready, so that a failure leaves it as it was.
    bool placed = false;
    if (OpenClipboardPatiently(owner)) {
        placed = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        CloseClipboard();
    }
    // Once SetClipboardData succeeds the system owns the memory, and freeing it here would damage
    // the clipboard. In every other case it is still ours.
    if (!placed) GlobalFree(memory);
    return placed;
}

ClipboardPictures TakeClipboardPictures(HWND owner, const std::wstring& folder, const std::vector<std::wstring>& keep,
                                        std::vector<std::wstring>& paths) {
    paths.clear();
    if (!OpenClipboardPatiently(owner)) return ClipboardPictures::Busy;
    // Copied files settle the result: even when the list turns out empty, no picture format is
    // tried after it.
    if (HANDLE drop = IsClipboardFormatAvailable(CF_HDROP) ? GetClipboardData(CF_HDROP) : nullptr) {
        paths = DroppedFiles(static_cast<HDROP>(drop));
        CloseClipboard();
        return paths.empty() ? ClipboardPictures::Nothing : ClipboardPictures::Files;
    }
    // Picture files in the order they are tried; the bytes are copied so that
    // the clipboard is free again before the slower decoding.
    std::vector<std::string> pictures;
    const UINT pngFormat = RegisterClipboardFormatW(L"PNG");
    if (pngFormat && IsClipboardFormatAvailable(pngFormat)) pictures.push_back(ClipboardBytes(pngFormat));
    for (UINT format : {UINT(CF_DIB), UINT(CF_DIBV5)}) {
        if (!IsClipboardFormatAvailable(format)) continue;
        std::string bmp;
        if (PackedDibToBmpFile(ClipboardBytes(format), bmp) == DibProblem::None) pictures.push_back(std::move(bmp));
    }
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    if (HANDLE handle = IsClipboardFormatAvailable(CF_BITMAP) ? GetClipboardData(CF_BITMAP) : nullptr) {
        // A copy: the clipboard owns the bitmap.
        bitmap.reset(Gdiplus::Bitmap::FromHBITMAP(static_cast<HBITMAP>(handle), nullptr));
    }
    CloseClipboard();
    if (pictures.empty() && !bitmap) return ClipboardPictures::Nothing;

    // Creates just the last folder of the path, so its parent must exist. A folder that is already
    // there is the normal case and no error.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return ClipboardPictures::SaveFailed;
    const std::wstring path = FreePastedPath(folder);
    if (path.empty()) return ClipboardPictures::SaveFailed;
    bool writeFailed = false;
    Saving saved = Saving::Unreadable;
    for (const std::string& bytes : pictures) {
        saved = SavePictureBytes(bytes, path);
        if (saved == Saving::Saved) break;
        // Remembers a failed write across the candidates. If the PNG cannot be written and a later
        // format is unreadable, the result is still SaveFailed and not Nothing.
        writeFailed = writeFailed || saved == Saving::WriteFailed;
    }
    // The bitmap handle is the last resort, used when none of the byte formats gave a file.
    if (saved != Saving::Saved && bitmap) {
        saved = SaveAsPng(*bitmap, path);
        writeFailed = writeFailed || saved == Saving::WriteFailed;
    }
    if (saved != Saving::Saved) return writeFailed ? ClipboardPictures::SaveFailed : ClipboardPictures::Nothing;
    std::vector<std::wstring> kept = keep;
    // The new picture joins the names to keep, so that the clean-up cannot delete the file whose
    // path is about to be returned.
    kept.push_back(path);
    RemoveOldPastedPictures(folder, kept);
    paths.push_back(path);
    return ClipboardPictures::Saved;
}
