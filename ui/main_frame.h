// CMainFrame: the program's main window. It holds the recognition mode, the
// pictures of the next run and the results of the last one, and drives the
// pages of "tabMain": home, intake, cards, app, single result, batch list.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ocr_runner.h"
#include "output_format.h"
#include "pdf_page_files_win.h"
#include "recognition_mode.h"
#include "result_document.h"
#include "toolkit/toolkit.h"

namespace Gdiplus { class Bitmap; }

// Posted by the capture overlay when a capture was saved.
constexpr UINT WM_SCREENCUT_SAVED = WM_USER + 7;
constexpr UINT kCaptureHotKeyId = 1;
constexpr UINT_PTR kAnimationTimerId = 10;

class CMainFrame : public toolkit::WindowImplBase {
public:
    CMainFrame();
    ~CMainFrame() override;

    // ---- state (the fields the workflow is built on) ----
    int mode = NoMode;
    std::vector<std::wstring> jobPaths;  // in list order
    std::wstring idCardFront, idCardBack;
    UINT_PTR animationTimer = 0;         // non-zero while a run is in progress
    int animationFrame = 0;
    bool mergeResults = false;
    std::wstring mergedText;
    std::wstring outputFolder;
    std::wstring lastResultText;
    std::map<size_t, std::wstring> fileTextMap;  // list row -> its saved result file
    // Texts of list rows that are not on disk: the file could not be written,
    // or an edit of it could not be saved. The row opens this text.
    std::map<size_t, std::wstring> unsavedTexts;
    OcrRunner runner;

    bool IsBusy() const { return animationTimer != 0; }
    int CurrentPage() const;
    // Shows a page; the intake page starts the local recognizer ahead.
    void ShowPage(int page);
    // A picture is about to come (the intake page, the capture overlay): in
    // local mode the recognizer starts and loads its models meanwhile.
    void StartLocalReaderAhead();
    // Opens the capture overlay (the recognizer starts meanwhile).
    void StartCapture();

    // ---- intake ----
    void AddImage(const std::wstring& path);
    // A scanned PDF's pages, each a picture of the list; what kept a page out
    // is told.
    void AddPdfPages(const std::wstring& pdfPath);
    // How a listed picture is named to the user: its file name, or a PDF
    // page's label.
    std::wstring PictureName(const std::wstring& picture) const;
    // The name of a listed picture's result file, without extension.
    std::wstring ResultName(const std::wstring& picture) const;
    // The result document of a listed picture, with its page of a PDF.
    kova::output::PictureDocument ListedDocument(const OcrResult& result, const std::wstring& picture,
                                                 const std::wstring& text) const;
    // The picture for a searchable PDF's page: a PDF's fax page as it was
    // coded, any other picture as its file gives it.
    bool ListedPagePicture(const std::wstring& picture, kova::output::PagePicture& out) const;
    // Adds pictures as if they had been opened: a folder brings the pictures
    // in it and below (see CollectFolderPictures), other paths are added when
    // their names are pictures. Tells the user how many a folder brought and
    // how many were left over the limit. The caller refreshes the page.
    void AddPictures(const std::vector<std::wstring>& paths);
    void OpenPictures();
    // "buttonAddFolder": the folder picker; the chosen folder is added like
    // a dropped one, after the pictures already listed.
    void OpenPictureFolder();
    void ChooseCardPicture(bool front);
    void OnDropFiles(HDROP drop);
    void RefreshIntakePage();
    void RefreshCardSlot(bool front);
    void AddListRow(const std::wstring& path);
    // Ctrl+V and the tray's "recognise clipboard picture": the copied picture
    // files, or the picture saved as a PNG in the user data folder, listed as
    // if opened; recognise also starts the run.
    void PasteClipboardPictures(bool recognise);
    static std::wstring PastedPicturesFolder();
    std::unique_ptr<Gdiplus::Bitmap> CombineCardImages(const std::wstring& front, const std::wstring& back);

    // ---- run and results ----
    void StartRecognition();
    LRESULT OnOcrResult(const OcrResult* result, const wchar_t* path);
    void EndRunEarly(const std::wstring& picture);
    std::wstring MakeOutputFolder();
    static bool SaveTextFile(const std::wstring& path, const std::wstring& text);
    void OpenOutputFolder();
    void ProofreadResult();
    void ProofreadListItem(toolkit::CControlUI* button);
    void CopyResult();
    // "CopyAllText" on the batch list: the texts of every row, in list order,
    // each followed by a line break as in a merged batch.
    void CopyAllTexts();

    // ---- tray, menus, hotkey, close ----
    void OnTrayNotify(LPARAM mouseMessage);
    void ShowMenu(const std::wstring& layout, const POINT* at);
    void OnMenuCommand(const std::wstring& item);
    void RegisterCaptureHotkey();
    void OnHotkey();
    void OnScreenCutSaved();
    // Around the result of a capture's run: the text goes on the clipboard
    // with a notice beside the tray (when CopyOnCapture is on).
    void BeginCaptureResult(bool failed);
    void EndCaptureResult(bool failed);
    void OnCloseButton();
    void OpenAddress(const std::wstring& address);
    toolkit::CMenuWnd* MenuWindow() const { return menuWindow_; }

    // ---- page set-up ----
    void SetUpIntakePage();
    void Back();
    // The one way off the result pages: the list, its rows and the texts they
    // open go together, then the page of the mode shows.
    void LeaveResultPages();
    // Pictures that are recognised as soon as they come (a capture, scanned
    // pages) replace the list: results still shown are left first.
    void StartNewList();
    void EmptyPictureList();
    void StartAnimation();
    void AnimationTick();
    void StopAnimation();

    // Controls by name; FindOnPage looks only inside one page of "tabMain"
    // (several pages carry a "Back" or "BackResultOK").
    toolkit::CControlUI* Find(const wchar_t* name) const;
    toolkit::CControlUI* FindOnPage(int page, const wchar_t* name) const;

    void Notify(toolkit::TNotifyUI& msg) override;
    void OnClick(toolkit::TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT ResponseDefaultKeyEvent(WPARAM) override { return 0; }

protected:
    const wchar_t* GetWindowClassName() const override;
    std::wstring GetSkinFolder() override;
    std::wstring GetSkinFile() override { return L"skin.xml"; }
    void OnFinalMessage(HWND hwnd) override;
    void Init() override;
    LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnSysCommand(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnTimer(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

private:
    void SetText(const wchar_t* name, const std::wstring& text);
    void SetVisible(const wchar_t* name, bool visible);
    void SetEnabled(const wchar_t* name, bool enabled);
    // The two add buttons below the intake page ("buttonAddPic" and
    // "buttonAddFolder") are shown and hidden together.
    void ShowAddButtons(bool shown);
    // Empties the list: its pictures, the rows of "listFiles" and the texts
    // they open.
    void ForgetPictures();
    // Names the dropped files that are not pictures the program reads.
    void TellRefusedFiles(const std::vector<std::wstring>& dropped);
    // Empties the rows of "listFiles" and the texts they open; the pictures stay.
    void ForgetResults();
    // Empties both identity-card slots and puts the intake page back to its
    // identity-card look.
    void EmptyCardSlots();
    void SetProgressText(size_t index, size_t total);
    std::wstring ResultText(const OcrResult& result, OcrRequestType runType);
    // In the format of the settings when the result is given, else as text.
    void SaveBatchText(size_t row, const std::wstring& picture, const std::wstring& text,
                       const OcrResult* result = nullptr);
    void EndRunNotStarted();
    // A batch that stopped at picture with some texts written to no file:
    // its finished pictures are listed as after a whole batch.
    void ListStoppedBatch();
    // Names the files of this run that could not be written.
    void ReportUnsavedFiles();
    void CopyText(const std::wstring& text);

    // ---- the rows of the batch list (batch_rows_win.cpp) ----
    // A row whose file is in another format than UTF-16 text: what the file
    // was written from, so that an edit is written again in that format.
    struct RowDocument {
        kova::output::OutputFormat format = kova::output::OutputFormat::Utf16Text;
        kova::output::PictureDocument recognised;  // without its picture
        std::wstring text;                          // the text the file holds
        bool withPicture = false;                   // a PDF page showing the picture
    };
    // A merged batch: the picture's text, labelled with its name, joins the
    // merged text, and its document the merged file.
    void AddMergedText(size_t row, const std::wstring& picture, const std::wstring& text, const OcrResult& result);
    // Writes the merged file of the batch into outputFolder in the chosen
    // format; one that cannot be written is named with the other unsaved files.
    void SaveMergedFile();
    std::vector<kova::output::PictureDocument> mergedDocuments_;  // of a merged batch, in picture order
    std::vector<std::wstring> mergedPictures_;                     // the picture of each

    // The text row opens: kept in memory, or read from its file (false,
    // after saying so, when the file cannot be read).
    bool RowText(size_t row, std::wstring& text);
    // Writes an edited text to the row's file in its format; false, after
    // saying so, when the file keeps what it held.
    bool SaveRowText(size_t row, const std::wstring& text);

    size_t resultsReceived_ = 0;            // results of this run handled so far
    std::vector<std::wstring> unsavedFiles_;  // text files of this run that could not be written
    std::map<size_t, RowDocument> rowDocuments_;  // list row -> its file's document

    OcrRequestType runType_ = GeneralText;
    bool captureRun_ = false;             // the run under way recognises a capture
    std::wstring resultBeforeCapture_;    // lastResultText kept while a capture's run ends
    toolkit::CMenuWnd* menuWindow_ = nullptr;
    toolkit::MenuCheckMap menuChecks_;
    toolkit::CDialogBuilder listItemBuilder_;
    // A listed picture that is a page of a scanned PDF.
    struct PdfPageOfList {
        std::wstring label;                // "scan.pdf page 3 of 12"
        std::wstring fileName;             // "scan_p03", for its result file
        kova::output::DocumentPage page;
        kova::output::PagePicture fax;     // an upright fax page as it was coded
    };
    std::unique_ptr<kova::pdf::PdfPageFolder> pdfPages_;  // the page pictures of listed PDFs
    std::map<std::wstring, PdfPageOfList> pdfPageOf_;    // by page picture
};
