// A recognition run seen from the main window: starting it, each finished
// picture, the batch's text files, copying, proof-reading and the output folder.
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlobj.h>

#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "app/message_box.h"
#include "app/text_table.h"
#include "jpeg_save.h"
#include "main_frame.h"
#include "navigation.h"
#include "output_folder.h"
#include "plugins.h"
#include "prompts.h"
#include "result_text.h"
#include "run_plan.h"
#include "text_format.h"

using namespace toolkit;

namespace {

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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

bool ReadUtf16File(const std::wstring& path, std::wstring& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    size_t start = bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE ? 2 : 0;
    text.assign(reinterpret_cast<const wchar_t*>(bytes.data() + start), (bytes.size() - start) / 2);
    return !bytes.empty();
}

}  // namespace

void CMainFrame::SetProgressText(size_t index, size_t total) {
    std::wstring text;
    if (mode == ScreenshotOcr) {
        text = LookupText(L"AddScreenCut");
    } else {
        std::wstring name = index < jobPaths.size() ? FileNamePart(WidenAnsi(jobPaths[index])) : L"";
        text = FormatText(LookupText(L"OCRScan"), {(long long)index + 1, (long long)total, name});
    }
    SetText(L"addFileText", text);
}

void CMainFrame::StartRecognition() {
    if (mode == IdCardOcr) {
        if (idCardFront.empty() || !FileExists(WidenAnsi(idCardFront))) {
            ShowMessage(L"NoIdcardFront", hwnd_, 64);
            return;
        }
        jobPaths.clear();
        fileTextMap.clear();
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
        if (!mergeResults) outputFolder = MakeOutputFolder();
    }
    runType_ = RequestTypeForMode(mode);

    SetEnabled(L"buttonOCR", false);
    SetVisible(L"cancleFiles", false);
    SetProgressText(0, mode == IdCardOcr ? 1 : jobPaths.size());
    DebugTrace(L"OnButtonOCR %d\n", mode);
    StartAnimation();
    // While an earlier worker still runs nothing starts; the window stays
    // busy until that worker's last message arrives.
    runner.StartRun(jobPaths, runType_);
}

std::wstring CMainFrame::ResultText(const OcrResult& result, OcrRequestType runType) {
    std::wstring text = ComposeResultText(result, runType, WidenAnsi);
    if (text.empty()) return LookupText(L"OCRNone");
    lastResultText = text;
    return text;
}

LRESULT CMainFrame::OnOcrResult(const OcrResult* result, const char* path) {
    std::string picture = path ? path : "";
    if (!result) {
        // The run ended early at this picture.
        StopAnimation();
        SetEnabled(L"buttonOCR", true);
        if (CControlUI* back = FindOnPage(IntakePage, L"Back")) back->SetEnabled(true);
        SetVisible(L"cancleFiles", true);
        jobPaths.clear();
        fileTextMap.clear();
        RefreshIntakePage();
        if (mode == IdCardOcr) {
            idCardFront.clear();
            idCardBack.clear();
            RefreshCardSlot(true);
            RefreshCardSlot(false);
            SetVisible(L"buttonAddPic", false);
            SetVisible(L"buttonOCR", true);
        }
        std::wstring key;
        key.swap(runner.errorKey);
        if (!key.empty()) ShowMessage(key.c_str(), hwnd_, 64);
        return 0;
    }

    ResultPlan plan = PlanResult(jobPaths, picture, mode, mergeResults);
    if (!plan.complete) SetProgressText(plan.finished, plan.total);
    if (plan.complete) {
        StopAnimation();
        SetEnabled(L"buttonOCR", true);
        SetVisible(L"cancleFiles", true);
        if (plan.showResultPage) {
            SetText(L"ocrText", ResultText(*result, runType_));
            ShowPage(ResultPage);
        } else if (plan.listBatch) {
            ShowPage(BatchPage);
            for (const std::string& p : jobPaths) AddListRow(WidenAnsi(p));
        }
        RefreshIntakePage();
    }
    if (!plan.batchText) return 0;

    std::wstring text = ResultText(*result, runType_);
    if (!text.empty()) {
        if (mergeResults) {
            mergedText += text + L"\r\n";
        } else {
            std::wstring name = TextFileName(WidenAnsi(picture), plan.finished);
            if (!outputFolder.empty() && PathExists(outputFolder)) {
                std::wstring file = outputFolder + L"\\" + name;
                if (SaveTextFile(file, text)) fileTextMap[picture] = file;
            }
        }
    }
    if (plan.finishMerged) {
        SetText(L"ocrText", mergedText);
        lastResultText = mergedText;
        mergedText.clear();
        ShowPage(ResultPage);
    }
    return 0;
}

std::wstring CMainFrame::MakeOutputFolder() {
    std::wstring name = LookupText(L"OutFolderName");
    if (name.empty()) name = L"kovaOCR";
    std::wstring folder = FirstFreeOutputFolder(Settings().savePath, name, PathExists);
    SHCreateDirectoryExW(hwnd_, folder.c_str(), nullptr);
    return folder;
}

bool CMainFrame::SaveTextFile(const std::wstring& path, const std::wstring& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        WriteLog(L"SaveTextToFile fail,err=%d", (int)GetLastError());
        return false;
    }
    static const unsigned char bom[2] = {0xFF, 0xFE};
    DWORD written = 0;
    bool ok = WriteFile(file, bom, 2, &written, nullptr) && written == 2;
    DWORD bytes = DWORD(text.size() * sizeof(wchar_t));
    if (ok && bytes) ok = WriteFile(file, text.data(), bytes, &written, nullptr) && written == bytes;
    CloseHandle(file);
    if (!ok) WriteLog(L"SaveTextToFile fail,err=%d", (int)GetLastError());
    return ok;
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
    std::wstring picture = WidenAnsi(jobPaths.front());
    CControlUI* box = Find(L"ocrText");
    std::wstring text = box ? box->GetText() : L"";
    if (mode == IdCardOcr && jobPaths.size() == 2) {
        std::unique_ptr<Gdiplus::Bitmap> combined = CombineCardImages(jobPaths[0], jobPaths[1]);
        picture = SaveCardPicture(combined.get());
    }
    std::wstring edited = Plugins().proofread(hwnd_, picture, text);
    if (!edited.empty() && edited != text) {
        SetText(L"ocrText", edited);
        lastResultText = edited;
    }
}

void CMainFrame::ProofreadListItem(CControlUI* button) {
    auto* list = static_cast<CListUI*>(Find(L"listFiles") ? Find(L"listFiles")->GetInterface(L"List") : nullptr);
    CControlUI* row = button;
    while (row && !row->GetInterface(L"ListContainerElement")) row = row->GetParent();
    if (!list || !row) return;
    int index = list->GetItemIndex(row);
    if (index < 0 || size_t(index) >= jobPaths.size()) return;
    const std::string& picture = jobPaths[index];
    auto found = fileTextMap.find(picture);
    std::wstring file = found == fileTextMap.end() ? L"" : found->second;
    if (file.empty()) {
        ShowMessage(L"OCRNotResult", hwnd_, 64);
        return;
    }
    if (!Plugins().proofread) {
        ShowNotInThisBuild(hwnd_);
        return;
    }
    std::wstring text;
    if (!ReadUtf16File(file, text)) {
        WriteLog(L"[OnListButtonDiff] GetStringFromFile fail.");
        text.clear();
    }
    std::wstring edited = Plugins().proofread(hwnd_, WidenAnsi(picture), text);
    if (!edited.empty() && edited != text) SaveTextFile(file, edited);
}

void CMainFrame::CopyResult() {
    if (!OpenClipboard(hwnd_)) return;
    EmptyClipboard();
    bool placed = false;
    size_t bytes = (lastResultText.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes)) {
        if (void* target = GlobalLock(memory)) {
            memcpy(target, lastResultText.c_str(), bytes);
            GlobalUnlock(memory);
            placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!placed) GlobalFree(memory);
    }
    CloseClipboard();
    if (placed && Settings().remindWhenCopy == 1) RunCopyNotice(hwnd_);
}
