// A recognition run seen from the main window: starting it, each finished
// picture, a run that ends early, copying, proof-reading the result page and
// the output folder. The batch list's rows are in batch_rows_win.cpp.
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlobj.h>

#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "clipboard_access.h"
#include "jpeg_save.h"
#include "main_frame.h"
#include "navigation.h"
#include "plugins.h"
#include "prompts.h"
#include "result_documents.h"
#include "result_files_win.h"
#include "response_parser.h"  // WidenAnsi for the text of card fields
#include "result_text.h"
#include "run_plan.h"
#include "table_font.h"
#include "text_pattern.h"

using namespace toolkit;

namespace {

bool FileExists(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The combined identity card as a JPEG (quality 90) in the IdCards folder;
// empty when it could not be written.
std::wstring SaveCardPicture(Gdiplus::Bitmap* picture) {
    wchar_t temp[MAX_PATH + 1] = {};
    if (!picture || !GetTempPathW(MAX_PATH, temp)) return L"";
    std::wstring folder = std::wstring(temp) + L"kovaOCR\\IdCards\\";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    wchar_t file[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(folder.c_str(), L"idc", 0, file)) return L"";
    if (!capture::SaveImageAsJpeg(*picture, file, 90)) {
        DeleteFileW(file);
        return L"";
    }
    return file;
}

// The files named in a message: the first few, one per line.
std::wstring FileList(const std::vector<std::wstring>& files) {
    const size_t shown = 10;
    std::wstring list;
    for (size_t i = 0; i < files.size() && i < shown; ++i) list += (i ? L"\n" : L"") + files[i];
    if (files.size() > shown) list += L"\n…";
    return list;
}

}  // namespace

void CMainFrame::SetProgressText(size_t index, size_t total) {
    std::wstring text;
    if (mode == ScreenshotOcr) {
        text = LookupText(L"AddScreenCut");
    } else {
        std::wstring name = index < jobPaths.size() ? PictureName(jobPaths[index]) : L"";
        text = FormatText(LookupText(L"OCRScan"), {(long long)index + 1, (long long)total, name});
    }
    SetText(L"addFileText", text);
}

void CMainFrame::StartRecognition() {
    if (mode == IdCardOcr) {
        if (idCardFront.empty() || !FileExists(idCardFront)) {
            ShowMessage(L"NoIdcardFront", hwnd_, 64);
            return;
        }
        ForgetPictures();
        AddImage(idCardFront);
        if (!idCardBack.empty()) AddImage(idCardBack);
        RefreshIntakePage();
    }
    if (jobPaths.empty()) return;

    bool batch = IsBatch(jobPaths.size(), mode);
    mergeResults = false;
    if (batch) {
        if (Settings().remindMergeBatch == 1 && RunMergePrompt(hwnd_)) {
            mergeResults = true;
            mergedText.clear();
        }
        // A merged batch writes its one file there, as a batch its files.
        outputFolder = MakeOutputFolder();
    }
    mergedDocuments_.clear();
    mergedPictures_.clear();
    runType_ = RequestTypeForMode(mode);
    resultsReceived_ = 0;
    unsavedFiles_.clear();

    SetEnabled(L"buttonOCR", false);
    SetVisible(L"cancleFiles", false);
    SetProgressText(0, mode == IdCardOcr ? 1 : jobPaths.size());
    DebugTrace(L"OnButtonOCR %d\n", mode);
    StartAnimation();
    // A run that does not start ends at once: no message would ever come to
    // end it.
    if (!runner.StartRun(jobPaths, runType_)) EndRunNotStarted();
}

void CMainFrame::EndRunNotStarted() {
    StopAnimation();
    SetEnabled(L"buttonOCR", true);
    SetVisible(L"cancleFiles", true);
    ShowMessage(L"RunNotStarted", hwnd_, 64);
}

std::wstring CMainFrame::ResultText(const OcrResult& result, OcrRequestType runType) {
    std::wstring text = ComposeResultText(result, runType, WidenAnsi);
    if (text.empty()) return LookupText(L"OCRNone");
    if (Settings().joinParagraphs == 1) text = ResultDocument(result, runType, text, true, L"").text;
    lastResultText = text;
    return text;
}

LRESULT CMainFrame::OnOcrResult(const OcrResult* result, const wchar_t* path) {
    std::wstring picture = path ? path : L"";
    if (!result) {
        EndRunEarly(picture);
        return 0;
    }

    ResultPlan plan = PlanResult(jobPaths, picture, mode, mergeResults, resultsReceived_++);
    if (plan.batchText) {
        std::wstring text = ResultText(*result, runType_);
        if (!text.empty()) {
            if (mergeResults) AddMergedText(plan.finished - 1, picture, text, *result);
            else SaveBatchText(plan.finished - 1, picture, text, result);
        }
    }
    if (!plan.complete) {
        SetProgressText(plan.finished, plan.total);
        return 0;
    }

    StopAnimation();
    SetEnabled(L"buttonOCR", true);
    SetVisible(L"cancleFiles", true);
    if (plan.showResultPage) {
        ShowTextWithTables(pm_, Find(L"ocrText"), ResultText(*result, runType_));
        ShowPage(ResultPage);
    } else if (plan.listBatch) {
        ShowPage(BatchPage);
        for (const std::wstring& p : jobPaths) AddListRow(p);
    }
    RefreshIntakePage();
    if (plan.finishMerged) {
        SaveMergedFile();
        ShowTextWithTables(pm_, Find(L"ocrText"), mergedText);
        lastResultText = mergedText;
        mergedText.clear();
        ShowPage(ResultPage);
    }
    ReportUnsavedFiles();
    return 0;
}

void CMainFrame::ReportUnsavedFiles() {
    if (unsavedFiles_.empty()) return;
    // The rows of these pictures still open their texts.
    ShowMessageFormatted(L"SaveTextFailed", FileList(unsavedFiles_).c_str(), hwnd_, 16);
    unsavedFiles_.clear();
}

void CMainFrame::EndRunEarly(const std::wstring& picture) {
    // The run ended at this picture.
    StopAnimation();
    SetEnabled(L"buttonOCR", true);
    if (CControlUI* back = FindOnPage(IntakePage, L"Back")) back->SetEnabled(true);
    SetVisible(L"cancleFiles", true);
    const bool batchFiles = !mergeResults && IsBatch(jobPaths.size(), mode);
    const bool anySaved = !fileTextMap.empty();
    // Texts that reached no file stay in their rows until the list is left.
    if (batchFiles && !unsavedTexts.empty()) {
        ListStoppedBatch();
    } else if (mode == IdCardOcr) {
        // The card slots keep their pictures: the run can be started again.
        ForgetPictures();
        RefreshIntakePage();
    } else {
        // The pictures stay listed: the run can be started again.
        ForgetResults();
        RefreshIntakePage();
    }
    std::wstring key;
    key.swap(runner.errorKey);
    if (!key.empty()) ShowMessage(key.c_str(), hwnd_, 64);
    if (mergeResults && !mergedText.empty()) {
        // What the earlier pictures gave stays: shown as the merged result,
        // and written as the merged file.
        SaveMergedFile();
        ReportUnsavedFiles();
        ShowTextWithTables(pm_, Find(L"ocrText"), mergedText);
        lastResultText = mergedText;
        mergedText.clear();
        ShowPage(ResultPage);
        ShowMessageFormatted(L"MergeStopped", PictureName(picture).c_str(), hwnd_, 64);
    }
    if (!batchFiles) return;
    ReportUnsavedFiles();
    if (anySaved)
        ShowMessageText(L"BatchStopped", FormatText(LookupMessage(L"BatchStopped"), {outputFolder, PictureName(picture)}),
                        hwnd_, 64);
}

void CMainFrame::ListStoppedBatch() {
    // The runner answers in list order: the pictures before this one are done.
    if (resultsReceived_ < jobPaths.size()) jobPaths.resize(resultsReceived_);
    ShowPage(BatchPage);
    for (const std::wstring& p : jobPaths) AddListRow(p);
    RefreshIntakePage();
}

std::wstring CMainFrame::MakeOutputFolder() {
    std::wstring name = LookupText(L"OutFolderName");
    if (name.empty()) name = L"kovaOCR";
    std::wstring folder;
    CreateOwnOutputFolder(Settings().savePath, name, folder);
    return folder;
}

bool CMainFrame::SaveTextFile(const std::wstring& path, const std::wstring& text) {
    return SaveResultText(path, text);
}

void CMainFrame::OpenOutputFolder() {
    std::wstring first;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((outputFolder + L"\\*.*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            first = entry.cFileName;
            break;
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    std::wstring parameters = first.empty() ? outputFolder + L"\\" : L" /select," + outputFolder + L"\\" + first;
    Plugins().shellOpen(hwnd_, L"open", L"Explorer.exe", parameters.c_str(), SW_SHOWDEFAULT);
}

void CMainFrame::ProofreadResult() {
    if (mergeResults) {
        ShowMessage(L"MergeBatchCannotDiff", hwnd_, 64);
        return;
    }
    if (jobPaths.empty()) return;
    if (!Plugins().proofread) {
        ShowNotInThisBuild(hwnd_);
        return;
    }
    std::wstring picture = jobPaths.front();
    CControlUI* box = Find(L"ocrText");
    std::wstring text = box ? box->GetText() : L"";
    if (mode == IdCardOcr && jobPaths.size() == 2) {
        std::unique_ptr<Gdiplus::Bitmap> combined = CombineCardImages(jobPaths[0], jobPaths[1]);
        picture = SaveCardPicture(combined.get());
    }
    std::wstring edited = Plugins().proofread(hwnd_, picture, text);
    if (!edited.empty() && edited != text) {
        ShowTextWithTables(pm_, Find(L"ocrText"), edited);
        lastResultText = edited;
    }
}

void CMainFrame::CopyResult() { CopyText(lastResultText); }

void CMainFrame::CopyText(const std::wstring& text) {
    if (PutClipboardText(hwnd_, text) && Settings().remindWhenCopy == 1) RunCopyNotice(hwnd_);
}
