// The rows of the batch list: each picture's result file written in the
// chosen format, the text a row opens for proof-reading and its edit written
// back in the same format, and the texts of all rows copied at once.
#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "app/message_box.h"
#include "document_writers.h"
#include "main_frame.h"
#include "output_folder.h"
#include "plugins.h"
#include "result_documents.h"
#include "result_files_win.h"
#include "run_plan.h"
#include "app/text_table.h"
#include "text_pattern.h"

using namespace toolkit;
using kova::output::OutputFormat;

namespace {

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Builds the document for one row without loading its picture. A picture listed in pdfPageOf_
// takes its page number from there; others keep what ResultDocument set.
kova::output::PictureDocument CMainFrame::ListedDocument(const OcrResult& result, const std::wstring& picture,
                                                         const std::wstring& text) const {
    kova::output::PictureDocument document = ResultDocument(result, runType_, text, false, PictureName(picture));
    if (const auto page = pdfPageOf_.find(picture); page != pdfPageOf_.end()) document.page = page->second.page;
    return document;
}

bool CMainFrame::ListedPagePicture(const std::wstring& picture, kova::output::PagePicture& out) const {
    const auto page = pdfPageOf_.find(picture);
    // Page data already held in memory is copied out without reading the picture from disk; an
    // entry with empty data falls through to LoadPagePicture.
    if (page != pdfPageOf_.end() && !page->second.fax.fax.data.empty()) {
        out = page->second.fax;
        return true;
    }
    return LoadPagePicture(picture, out);
}

// Leaves the row in one of two states that RowText can read: its file in fileTextMap, with a
// RowDocument for formats other than UTF-16 text, or its text in unsavedTexts when nothing could
// be written.
void CMainFrame::SaveBatchText(size_t row, const std::wstring& picture, const std::wstring& text,
                               const OcrResult* result) {
    std::wstring name = ResultName(picture);
    // Rows count from 0 but names from 1, so row 0 without a name becomes "1".
    if (name.empty()) name = std::to_wstring(row + 1);
    // Without a result there is nothing to build a document from, so plain text is forced. The
    // other branch relies on this when it dereferences result.
    const OutputFormat format = result ? kova::output::OutputFormatFromSetting(Settings().outputFormat)
                                       : OutputFormat::Utf16Text;
    std::wstring file;
    if (format == OutputFormat::Utf16Text) {
        file = FirstFreeTextFile(outputFolder, name, PathExists);
        if (!outputFolder.empty() && SaveTextFile(file, text)) {
            fileTextMap[row] = file;
            return;
        }
    } else {
        file = FirstFreeResultFile(outputFolder, name, kova::output::FileExtension(format), PathExists);
        RowDocument document{format, ListedDocument(*result, picture, text), text};
        // The picture is loaded into this copy only, so the RowDocument kept for the row does not
        // hold the image. withPicture tells SaveRowText to load it again.
        kova::output::PictureDocument written = document.recognised;
        // A picture that cannot be read gives a page of text alone.
        document.withPicture = format == OutputFormat::Pdf && ListedPagePicture(picture, written.picture);
        if (!outputFolder.empty() && SaveResultBytes(file, kova::output::WriteDocuments({written}, format))) {
            fileTextMap[row] = file;
            rowDocuments_[row] = std::move(document);
            return;
        }
    }
    // Reached when no output folder is set or the write failed. The text stays in memory, so the
    // row can still be opened and copied.
    unsavedTexts[row] = text;
    unsavedFiles_.push_back(file);
}

// Collects one picture for SaveMergedFile, both as labelled text and as a document, since the
// chosen format decides which of the two is written.
void CMainFrame::AddMergedText(size_t row, const std::wstring& picture, const std::wstring& text,
                               const OcrResult& result) {
    std::wstring name = PictureName(picture);
    if (name.empty()) name = std::to_wstring(row + 1);
    std::wstring label = LookupText(L"MergedPictureLabel");
    // The fallback label for a name "scan1" gives the name between the two brackets, on a line
    // above its text.
    if (label.empty()) label = L"\u3010%s\u3011";
    mergedText += FormatText(label, {name}) + L"\r\n" + text + L"\r\n";
    mergedDocuments_.push_back(ListedDocument(result, picture, text));
    // Pushed together with the document, so that index k means the same picture in both lists when
    // SaveMergedFile loads the PDF pages.
    mergedPictures_.push_back(picture);
}

void CMainFrame::SaveMergedFile() {
    std::vector<kova::output::PictureDocument> documents;
    // Swapping empties the members before anything can fail, so a second call finds no documents
    // and returns without writing a second file.
    documents.swap(mergedDocuments_);
    std::vector<std::wstring> pictures;
    pictures.swap(mergedPictures_);
    if (documents.empty()) return;
    const OutputFormat format = kova::output::OutputFormatFromSetting(Settings().outputFormat);
    std::wstring name = LookupText(L"MergedFileName");
    if (name.empty()) name = L"merged";
    const std::wstring file = FirstFreeResultFile(outputFolder, name, kova::output::FileExtension(format), PathExists);
    // Three pictures become one document in a text format, but stay three in the others.
    if (format == OutputFormat::Utf16Text || format == OutputFormat::Utf8Text) {
        // The texts as the result page shows them, each under its picture's name.
        documents = {kova::output::PictureDocument{name, mergedText, {}, {}}};
    } else if (format == OutputFormat::Pdf) {
        // A picture that cannot be read gives a page of text alone.
        for (size_t k = 0; k < documents.size(); ++k)
            if (!ListedPagePicture(pictures[k], documents[k].picture)) documents[k].picture = {};
    }
    if (outputFolder.empty() || !SaveResultBytes(file, kova::output::WriteDocuments(documents, format)))
        unsavedFiles_.push_back(file);
}

// The sources are tried from newest to oldest. An edit that could not be saved sits in
// unsavedTexts while the file still holds the earlier text, so that map must come first.
bool CMainFrame::RowText(size_t row, std::wstring& text) {
    if (auto unsaved = unsavedTexts.find(row); unsaved != unsavedTexts.end()) {
        text = unsaved->second;
        return true;
    }
    // Markdown, JSON and PDF do not give the text back as it was.
    if (auto document = rowDocuments_.find(row); document != rowDocuments_.end()) {
        text = document->second.text;
        return true;
    }
    auto file = fileTextMap.find(row);
    // No text exists for this row, which is reported without a message, unlike a file that cannot
    // be read.
    if (file == fileTextMap.end()) return false;
    // Rows that SaveBatchText wrote as UTF-16 text have no RowDocument, so their text is read back
    // from the file and includes changes made there since.
    if (ReadResultText(file->second, text)) return true;
    // An empty text here would let an edit replace the recognised one.
    WriteLog(L"[OnListButtonDiff] GetStringFromFile fail.");
    ShowMessageFormatted(L"ReadTextFailed", file->second.c_str(), hwnd_, 16);
    return false;
}

// Needs a row that is already in fileTextMap, because the lookup would otherwise insert an empty
// path. ProofreadListItem checks this through its saved flag.
bool CMainFrame::SaveRowText(size_t row, const std::wstring& text) {
    const std::wstring& file = fileTextMap[row];
    auto found = rowDocuments_.find(row);
    if (found == rowDocuments_.end()) {
        if (SaveTextFile(file, text)) return true;
        ShowMessageFormatted(L"EditNotSaved", file.c_str(), hwnd_, 16);
        return false;
    }
    RowDocument& document = found->second;
    // Each edit is applied to the document as first recognised, which is never overwritten here,
    // and not to the result of the edit before.
    kova::output::PictureDocument edited = EditedDocument(document.recognised, text);
    // The page is written again with its picture, never without it.
    if (document.withPicture && !ListedPagePicture(jobPaths[row], edited.picture)) {
        ShowMessageFormatted(L"EditNeedsPicture", file.c_str(), hwnd_, 16);
        return false;
    }
    if (!SaveResultBytes(file, kova::output::WriteDocuments({edited}, document.format))) {
        ShowMessageFormatted(L"EditNotSaved", file.c_str(), hwnd_, 16);
        return false;
    }
    // Updated only after the write succeeded, so RowText keeps returning what the file really
    // contains.
    document.text = text;
    return true;
}

// Opens the text of the row that holds the clicked button, lets the proofread plugin edit it, and
// stores the edit in the row's file or, failing that, in memory.
void CMainFrame::ProofreadListItem(CControlUI* button) {
    auto* list = static_cast<CListUI*>(Find(L"listFiles") ? Find(L"listFiles")->GetInterface(L"List") : nullptr);
    // The button lies somewhere inside the row, so the parents are climbed until the list element
    // itself is found, or none is left.
    CControlUI* row = button;
    while (row && !row->GetInterface(L"ListContainerElement")) row = row->GetParent();
    if (!list || !row) return;
    int index = list->GetItemIndex(row);
    // The list index serves as the key for jobPaths and the text maps, so it must lie within
    // jobPaths.
    if (index < 0 || size_t(index) >= jobPaths.size()) return;
    const size_t r = size_t(index);
    const bool saved = fileTextMap.count(r) != 0;
    if (!saved && unsavedTexts.count(r) == 0) {
        ShowMessage(L"OCRNotResult", hwnd_, 64);
        return;
    }
    if (!Plugins().proofread) {
        ShowNotInThisBuild(hwnd_);
        return;
    }
    std::wstring text;
    if (!RowText(r, text)) return;
    std::wstring edited = Plugins().proofread(hwnd_, jobPaths[r], text);
    // An empty return counts as no edit, just like an unchanged text, so nothing is written.
    if (edited.empty() || edited == text) return;
    // After a successful save the unsaved copy has to go, or RowText would go on preferring it to
    // the file.
    if (saved && SaveRowText(r, edited)) {
        unsavedTexts.erase(r);
        return;
    }
    unsavedTexts[r] = edited;  // kept for the next opening of this row
}

// Joins the texts in row order, each followed by a line break. Rows without a text yet are
// skipped, and the clipboard is left alone when there are none at all.
void CMainFrame::CopyAllTexts() {
    std::wstring all;
    for (size_t row = 0; row < jobPaths.size(); ++row) {
        if (fileTextMap.count(row) == 0 && unsavedTexts.count(row) == 0) continue;
        std::wstring text;
        if (!RowText(row, text)) return;  // named to the user; nothing is copied in part
        all += text + L"\r\n";
    }
    if (!all.empty()) CopyText(all);
}
