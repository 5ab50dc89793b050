// Bringing pictures in: open-file dialogs, drops, the identity-card slots,
// the intake page, the batch list rows and the combined card picture.
#include <objidl.h>
#include <gdiplus.h>
#include <commdlg.h>
#include <shellapi.h>

#include <vector>

#include "app/app_settings.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "folder_dialog.h"
#include "image_shrink.h"
#include "intake_rules.h"
#include "main_frame.h"
#include "navigation.h"
#include "pdf_page_files_win.h"
#include "run_plan.h"
#include "text_pattern.h"

using namespace toolkit;

namespace {

// Pairs of label and pattern list, each ended by a null. The null the compiler adds after the
// literal is the second one in a row, which ends the whole filter.
const wchar_t kPictureFilter[] =
    L"图片文件和 PDF 文档(PNG/JPG/JPEG/BMP/PDF)\0*.png;*.jpg;*.jpeg;*.bmp;*.pdf\0"
    L"图片文件(PNG/JPG/JPEG/BMP)\0*.png;*.jpg;*.jpeg;*.bmp\0"
    L"扫描的 PDF 文档(PDF)\0*.pdf\0";
// A card slot takes one picture.
const wchar_t kCardFilter[] = L"图片文件(PNG/JPG/JPEG/BMP)\0*.png;*.jpg;*.jpeg;*.bmp\0";
// Counted in characters, not bytes. With multiple selection the folder and all chosen names share
// this buffer; a selection that does not fit makes the dialog call fail, and then nothing is
// added.
constexpr DWORD kPicturesBuffer = 40960;
constexpr DWORD kCardBuffer = 4096;

// Runs the open-file dialog; false when it was cancelled or failed.
bool AskForFiles(HWND owner, const wchar_t* filter, std::vector<wchar_t>& buffer, bool multiple, WORD& fileOffset) {
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    // The dialog reads this buffer as the initial file name before writing to it, so callers pass
    // it filled with nulls.
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(buffer.size());
    ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | (multiple ? OFN_ALLOWMULTISELECT : 0);
    if (!GetOpenFileNameW(&ofn)) return false;
    // Index of the first file name in the buffer. For one file the buffer holds the full path, so
    // C:\a\b.png gives 5; for several, the folder ends in a null and the names follow it.
    fileOffset = ofn.nFileOffset;
    return true;
}

// A folder of that name does not count, nor does a path whose attributes cannot be read.
bool FileExists(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The entries of one folder. Links and junctions to folders are not
// followed (they could lead back up the tree); hidden and system entries
// are left out, as the file dialogs do.
bool ListFolder(const std::wstring& folder, std::vector<FolderEntry>& entries) {
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    // False means the folder could not be listed; a folder whose entries are all skipped below
    // still returns true.
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        DWORD a = found.dwFileAttributes;
        // In a do-while loop, continue jumps to the FindNextFileW condition, so a skipped entry
        // still moves the search on.
        if (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        bool folderEntry = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Only folders are tested for this, so a link to a file stays among the entries.
        if (folderEntry && (a & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        entries.push_back({found.cFileName, folderEntry});
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

}  // namespace

// One side over the limit is enough to shrink: with a limit of 2048, 3000 x 1000 is shrunk and
// 2048 x 2048 is not. The shrunk copy's path then takes the original's place in jobPaths. A
// picture that cannot be decoded or shrunk is listed under its own path, not dropped.
void CMainFrame::AddImage(const std::wstring& path) {
    std::wstring listed = path;
    if (Settings().compressedSizeLimit == 1) {
        Gdiplus::Image picture(path.c_str());
        if (picture.GetLastStatus() == Gdiplus::Ok) {
            auto limit = unsigned(Settings().maxImageSize);
            if (picture.GetWidth() > limit || picture.GetHeight() > limit) {
                std::wstring shrunk = ShrinkImageForUpload(picture, path);
                if (!shrunk.empty()) listed = shrunk;
            }
        }
    }
    jobPaths.push_back(listed);
}

void CMainFrame::AddPictures(const std::vector<std::wstring>& paths) {
    size_t fromFolders = 0, leftOut = 0;
    bool anyFolder = false, walkCut = false;
    for (const std::wstring& path : paths) {
        if (IsFolder(path)) {
            anyFolder = true;
            // The limit counts the pictures of this drop or opening, not
            // those already listed.
            FolderPictures found = CollectFolderPictures(path, ListFolder, fromFolders);
            for (const std::wstring& picture : found.pictures) {
                if (IsAcceptedDocumentName(picture)) AddPdfPages(picture);
                else AddImage(picture);
            }
            // A PDF counts as one here, however many pages it puts in the list.
            fromFolders += found.pictures.size();
            leftOut += found.leftOut;
            walkCut = walkCut || found.walkCut;
        } else if (IsAcceptedPictureName(path)) {
            AddImage(path);
        } else if (IsAcceptedDocumentName(path)) {
            AddPdfPages(path);
        }
    }
    // Files picked or dropped singly need no summary; only a folder's content is unknown to the
    // user beforehand.
    if (!anyFolder) return;
    // Brought 0 and left out 0 gives the first key, 12 and 0 the second, 12 and 5 the third.
    // Anything left out selects the third key, even when nothing was brought.
    const wchar_t* key = fromFolders == 0 && leftOut == 0 ? L"FolderNoPictures"
                         : leftOut == 0                    ? L"FolderPicturesAdded"
                                                           : L"FolderPicturesLeftOut";
    std::wstring text = FormatText(LookupMessage(key), {(long long)fromFolders, (long long)leftOut,
                                                        (long long)kFolderLimits.maxPictures});
    if (walkCut) text += L"\n" + FormatText(LookupMessage(L"FolderNotAllSearched"), {(long long)kFolderLimits.maxDepth});
    ShowMessageText(key, text, hwnd_, 64);
}

// Each page picture's path goes into jobPaths and is also the key in pdfPageOf_. PictureName,
// ResultName and AddListRow recognise a PDF page by that exact path, so the two must be filled
// with the same string.
void CMainFrame::AddPdfPages(const std::wstring& pdfPath) {
    // Made with the first PDF and kept by the window, so later PDFs use the same object.
    if (!pdfPages_) pdfPages_ = std::make_unique<kova::pdf::PdfPageFolder>();
    const kova::pdf::PdfPages pages = pdfPages_->WritePages(pdfPath);
    // Problems are told first; the pages that did come out are listed all the same.
    kova::pdf::ReportPdfProblems(pages, hwnd_);
    for (const kova::pdf::PdfPagePicture& page : pages.pictures) {
        jobPaths.push_back(page.path);
        PdfPageOfList& listed = pdfPageOf_[page.path];
        listed.label = kova::pdf::PdfPageLabel(pdfPath, page.page, pages.pageCount);
        const std::wstring file = FileNamePart(page.path);
        // scan_p03.png becomes scan_p03. Without a dot, rfind returns npos and substr keeps the
        // whole name.
        listed.fileName = file.substr(0, file.rfind(L'.'));
        listed.page = {page.page, page.pageWidth, page.pageHeight, page.shownWidth, page.shownHeight};
        if (!page.faxData.empty()) {
            listed.fax.fax = {page.faxData, page.fax.k, page.fax.byteAligned, page.fax.blackIs1, page.fax.inverted};
            listed.fax.width = page.shownWidth;
            listed.fax.height = page.shownHeight;
        }
    }
}

std::wstring CMainFrame::PictureName(const std::wstring& picture) const {
    const auto page = pdfPageOf_.find(picture);
    return page == pdfPageOf_.end() ? FileNamePart(picture) : page->second.label;
}

// An ordinary picture keeps its extension, a.png staying a.png, while a PDF page gives the name
// already stripped in AddPdfPages.
std::wstring CMainFrame::ResultName(const std::wstring& picture) const {
    const auto page = pdfPageOf_.find(picture);
    return page == pdfPageOf_.end() ? FileNamePart(picture) : page->second.fileName;
}

void CMainFrame::OpenPictures() {
    std::vector<wchar_t> buffer(kPicturesBuffer, L'\0');
    WORD offset = 0;
    if (AskForFiles(hwnd_, kPictureFilter, buffer, true, offset)) {
        AddPictures(SelectedFiles(buffer.data(), buffer.size(), offset));
    }
    RefreshIntakePage();
}

void CMainFrame::OpenPictureFolder() {
    std::wstring folder;
    // The picker runs its own message loop, so the window goes on handling messages until it
    // closes.
    bool chosen = AskForFolder(hwnd_, {LookupText(L"AddFolderTitle"), LookupText(L"AddFolderOk")}, folder);
    // The hotkey or the tray can start a run while the dialog is open; its
    // results are matched against the list, which must stay as it is.
    if (IsBusy()) {
        if (chosen) ShakeWindow(3);
        return;
    }
    if (chosen) AddPictures({folder});
    RefreshIntakePage();
}

// Cancelling leaves the slot's earlier picture in place. With single selection the buffer holds
// one full path up to its first null, so it can be assigned as a string.
void CMainFrame::ChooseCardPicture(bool front) {
    std::vector<wchar_t> buffer(kCardBuffer, L'\0');
    WORD offset = 0;
    if (!AskForFiles(hwnd_, kCardFilter, buffer, false, offset)) return;
    (front ? idCardFront : idCardBack) = buffer.data();
    RefreshCardSlot(front);
}

// Each way out calls DragFinish exactly once, which frees the drop handle; a new early return must
// do the same.
void CMainFrame::OnDropFiles(HDROP drop) {
    int page = CurrentPage();
    // A drop must not disturb a run: its results are matched against the list.
    if (IsBusy() && (page == HomePage || page == IntakePage)) {
        DragFinish(drop);
        ShakeWindow(3);
        return;
    }
    if (page != HomePage && page != IntakePage) {
        DragFinish(drop);
        return;
    }
    // A drop replaces the list instead of adding to it. Starting from an empty list also lets the
    // later test of jobPaths tell whether this drop brought anything.
    ForgetPictures();
    // The identity-card page takes its pictures through its two slots; the
    // home page always takes a drop as pictures to read.
    if (mode == IdCardOcr && page == IntakePage) {
        DragFinish(drop);
        ShakeWindow(3);
        return;
    }
    // The index 0xFFFFFFFF asks for the number of dropped items instead of a name.
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count == 0) {
        DragFinish(drop);
        return;
    }
    std::vector<std::wstring> dropped;
    for (UINT i = 0; i < count; ++i) {
        // The whole name, however long: a short buffer would cut it into
        // another path.
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        // The length excludes the closing null, hence one more character. For C:\a.png it is 8,
        // the buffer holds 9, and the resize to the copied count cuts the null off again.
        std::wstring name(size_t(length) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
        if (!name.empty()) dropped.push_back(std::move(name));
    }
    // The names are copied by now, so the handle can go before AddPictures and TellRefusedFiles,
    // which may hold things up with a message box.
    DragFinish(drop);
    AddPictures(dropped);
    TellRefusedFiles(dropped);
    if (!jobPaths.empty()) {
        if (page == HomePage) {
            mode = PicOcr;
            SetUpIntakePage();
            ShowPage(IntakePage);
        }
        // With pictures listed this makes buttonOCR visible, before the click on it is sent below.
        RefreshIntakePage();
        // The home page says a drop there starts the recognition at once.
        if (page == HomePage)
            if (CControlUI* start = Find(L"buttonOCR")) pm_.SendNotify(start, notify::kClick);
        return;
    }
    ShakeWindow(3);
}

void CMainFrame::TellRefusedFiles(const std::vector<std::wstring>& dropped) {
    // Files (not folders) that are no picture the program reads, by name.
    const size_t shown = 10;
    size_t refused = 0;
    std::wstring names;
    for (const std::wstring& path : dropped) {
        if (IsFolder(path) || IsAcceptedPictureName(path) || IsAcceptedDocumentName(path)) continue;
        // The counter rises past the limit while the names stop at it. With 12 refused files, ten
        // are named and an ellipsis follows; with exactly ten there is no ellipsis.
        if (refused++ < shown) names += (names.empty() ? L"" : L"\n") + FileNamePart(path);
    }
    if (refused == 0) return;
    if (refused > shown) names += L"\n\u2026";
    ShowMessageFormatted(L"DropNotPictures", names.c_str(), hwnd_, 64);
}

void CMainFrame::RefreshCardSlot(bool front) {
    const std::wstring& path = front ? idCardFront : idCardBack;
    // The file is looked up at each refresh, so a picture deleted since it was chosen shows as an
    // empty slot, though its path is kept.
    bool chosen = !path.empty() && FileExists(path);
    SetVisible(front ? L"IdcardFrontOk" : L"IdcardBackOk", chosen);
    const wchar_t* key = chosen ? L"AddPic2" : (front ? L"LicenseTitleIdcardFront" : L"LicenseTitleIdcardBack");
    SetText(front ? L"titleIdcardFront" : L"titleIdcardBack", LookupText(key));
}

void CMainFrame::RefreshIntakePage() {
    size_t n = jobPaths.size();
    // Listed pictures decide the look before the mode does; the mode matters only for an empty
    // list.
    if (n > 0) {
        SetVisible(L"LayoutAddPic1", false);
        SetVisible(L"LayoutAddPic2", true);
        if (CControlUI* icon = Find(L"addFileIcon")) icon->SetBkImage(FileIconImage(n));
        if (n == 1) SetText(L"addFileText", FormatText(LookupText(L"AddPic1"), {FileNamePart(jobPaths[0])}));
        else SetText(L"addFileText", FormatText(LookupText(L"AddPicM"), {(long long)n}));
        ShowAddButtons(false);
        SetVisible(L"buttonOCR", true);
        return;
    }
    SetVisible(L"LayoutAddPic1", true);
    SetVisible(L"LayoutAddPic2", false);
    // Card pictures sit in the two slots and not in jobPaths, so the start button stays available
    // with an empty list. In other modes an empty list offers the add buttons instead.
    if (mode == IdCardOcr) {
        ShowAddButtons(false);
        SetVisible(L"buttonOCR", true);
        SetEnabled(L"buttonOCR", true);
    } else {
        ShowAddButtons(true);
        SetVisible(L"buttonOCR", false);
    }
}

void CMainFrame::AddListRow(const std::wstring& path) {
    auto* list = static_cast<CListUI*>(Find(L"listFiles") ? Find(L"listFiles")->GetInterface(L"List") : nullptr);
    if (!list) return;
    // The first row loads the layout from its XML file; later rows are built from the layout
    // already loaded.
    CControlUI* row = listItemBuilder_.IsLoaded() ? listItemBuilder_.Create(this, &pm_)
                                                  : listItemBuilder_.Create(L"file_list_item.xml", nullptr, this, &pm_);
    if (!row) return;
    // Stays empty when the file cannot be opened or measured; the row is added even so.
    std::wstring size;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER bytes{};
        if (GetFileSizeEx(file, &bytes)) size = FileSizeText(uint64_t(bytes.QuadPart), LookupText(L"SizeBytes"));
        CloseHandle(file);
    }
    list->Add(row);
    const auto page = pdfPageOf_.find(path);
    // An ordinary picture shows its whole path, which tells apart files of the same name in
    // different folders.
    if (CControlUI* name = pm_.FindSubControlByName(row, L"fileName"))
        name->SetText(page == pdfPageOf_.end() ? path : page->second.label);
    if (CControlUI* label = pm_.FindSubControlByName(row, L"fileSize")) label->SetText(size);
}

// Stacks front above back at their own sizes: 800 x 500 and 600 x 400 give 800 x 900, the back
// starting at y = 500 with 200 transparent columns to its right. A picture that cannot be read
// counts as 0 x 0, so the other one fills the result alone; null comes back when neither can be
// read or the bitmap cannot be made.
std::unique_ptr<Gdiplus::Bitmap> CMainFrame::CombineCardImages(const std::wstring& front, const std::wstring& back) {
    Gdiplus::Image first(front.c_str()), second(back.c_str());
    auto sizeOf = [](Gdiplus::Image& image) {
        bool ok = image.GetLastStatus() == Gdiplus::Ok;
        return SIZE{ok ? LONG(image.GetWidth()) : 0, ok ? LONG(image.GetHeight()) : 0};
    };
    SIZE a = sizeOf(first), b = sizeOf(second);
    int width = std::max(a.cx, b.cx), height = a.cy + b.cy;
    if (width <= 0 || height <= 0) return nullptr;
    auto combined = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
    if (combined->GetLastStatus() != Gdiplus::Ok) return nullptr;
    Gdiplus::Graphics g(combined.get());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    // Width and height are given because GDI+ would otherwise scale the picture by its stored
    // resolution, and it would no longer fit the space measured for it.
    if (a.cx > 0) g.DrawImage(&first, 0, 0, a.cx, a.cy);
    if (b.cx > 0) g.DrawImage(&second, 0, int(a.cy), b.cx, b.cy);
    return combined;
}
