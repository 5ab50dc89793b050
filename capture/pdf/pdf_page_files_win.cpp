#include "pdf_page_files_win.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

#include "app/file_tree.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "text_pattern.h"

namespace kova::pdf {
namespace {

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring StemOf(const std::wstring& path) {
    std::wstring name = FileNameOf(path);
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

// "_p03" for page 3 of 12: the pictures sort in page order.
std::wstring PageSuffix(int page, int pageCount) {
    const int digits = static_cast<int>(std::to_wstring(pageCount).size());
    std::wstring number = std::to_wstring(page);
    return L"_p" + std::wstring(digits > static_cast<int>(number.size()) ? digits - number.size() : 0, L'0') + number;
}

std::wstring WideOf(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Writes a file that must not exist yet.
bool WriteNewFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    if (!ok) DeleteFileW(path.c_str());
    return ok;
}

// Page folders of programs that ended without removing them (a console run
// stopped with Ctrl+C): their process is gone.
void RemoveAbandonedFolders(const std::wstring& parent) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((parent + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == L'.') continue;
        const DWORD process = wcstoul(found.cFileName, nullptr, 10);
        if (process == 0 || process == GetCurrentProcessId()) continue;
        HANDLE running = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
        if (running) {
            CloseHandle(running);
            continue;
        }
        if (GetLastError() != ERROR_INVALID_PARAMETER) continue;  // there, but not ours to ask
        RemoveFolderTree(parent + L"\\" + found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// A new folder of this call's own: %TEMP%\kovaOCR\pdf\<process>-<call>.
std::wstring NewPageFolder() {
    static std::atomic<unsigned> calls{0};
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return L"";
    std::wstring folder = std::wstring(temp) + L"kovaOCR";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\pdf";
    CreateDirectoryW(folder.c_str(), nullptr);
    if (calls == 0) RemoveAbandonedFolders(folder);
    folder += L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++calls);
    return CreateDirectoryW(folder.c_str(), nullptr) ? folder : L"";
}

int Show(const wchar_t* key, std::initializer_list<TextArg> args, HWND_ owner) {
    ShowMessageText(key, FormatText(LookupMessage(key), args), owner, 48);
    return 1;
}

const wchar_t* DocumentProblemKey(DocumentProblem problem) {
    switch (problem) {
    case DocumentProblem::CannotOpen: return L"PdfCannotOpen";
    case DocumentProblem::NeedsPassword: return L"PdfNeedsPassword";
    case DocumentProblem::NoPages: return L"PdfNoPages";
    case DocumentProblem::TooManyPages: return L"PdfTooManyPages";
    default: return L"PdfDamaged";
    }
}

const wchar_t* PageProblemKey(PageProblem problem) {
    switch (problem) {
    case PageProblem::NoPicture: return L"PdfPageNoPicture";
    case PageProblem::UnreadableCoding: return L"PdfPageUnreadableCoding";
    case PageProblem::PictureTooLarge: return L"PdfPageTooLarge";
    default: return L"PdfPageDamaged";
    }
}

}  // namespace

bool IsPdfPath(const std::wstring& path) {
    return path.size() > 4 && _wcsicmp(path.c_str() + path.size() - 4, L".pdf") == 0;
}

PdfPageFolder::PdfPageFolder() = default;

PdfPageFolder::~PdfPageFolder() {
    if (!folder_.empty()) RemoveFolderTree(folder_);
}

PdfPages PdfPageFolder::WritePages(const std::wstring& pdfPath) {
    PdfPages pages;
    pages.pdfPath = pdfPath;
    ScannedPdf pdf;
    FILE* file = _wfopen(pdfPath.c_str(), L"rb");
    if (!pdf.OpenFile(file, "document")) {
        pages.problem = pdf.problem();
        return pages;
    }
    pages.repaired = pdf.repaired();
    pages.pageCount = pdf.pageCount();
    if (folder_.empty()) folder_ = NewPageFolder();
    const std::wstring stem = StemOf(pdfPath);
    for (int i = 0; i < pdf.pageCount(); ++i) {
        PagePictureFile picture = pdf.ReadPage(i);
        const int page = i + 1;
        std::wstring path = folder_ + L"\\" + stem + PageSuffix(page, pages.pageCount) + WideOf(picture.extension);
        for (int n = 2; GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)  // the same PDF twice
            path = folder_ + L"\\" + stem + L"(" + std::to_wstring(n) + L")" + PageSuffix(page, pages.pageCount) +
                   WideOf(picture.extension);
        if (picture.problem == PageProblem::None && (folder_.empty() || !WriteNewFile(path, picture.bytes)))
            picture.problem = PageProblem::Damaged;
        if (picture.problem == PageProblem::None)
            pages.pictures.push_back({path, page, picture.pageWidth, picture.pageHeight, picture.shownWidth,
                                      picture.shownHeight, picture.quarterTurns == 0 ? picture.faxData : "",
                                      picture.fax});
        else
            pages.skipped.push_back({page, picture.problem, picture.codingName});
    }
    return pages;
}

std::wstring PdfPageLabel(const std::wstring& pdfPath, int page, int pageCount) {
    return FormatText(LookupMessage(L"PdfPageLabel"),
                      {FileNameOf(pdfPath), static_cast<long long>(page), static_cast<long long>(pageCount)});
}

int ReportPdfProblems(const PdfPages& pages, HWND_ owner) {
    const std::wstring name = FileNameOf(pages.pdfPath);
    if (pages.problem != DocumentProblem::None) {
        if (pages.problem == DocumentProblem::TooManyPages)
            return Show(L"PdfTooManyPages", {name, static_cast<long long>(kMaxPages)}, owner);
        return Show(DocumentProblemKey(pages.problem), {name}, owner);
    }
    int shown = 0;
    if (pages.repaired) shown += Show(L"PdfRepaired", {name}, owner);
    for (const PdfPageSkipped& skipped : pages.skipped) {
        const long long page = skipped.page;
        if (skipped.problem == PageProblem::UnreadableCoding)
            shown += Show(PageProblemKey(skipped.problem), {name, page, WideOf(skipped.codingName)}, owner);
        else
            shown += Show(PageProblemKey(skipped.problem), {name, page}, owner);
    }
    return shown;
}

}  // namespace kova::pdf
