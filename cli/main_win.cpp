// kovaocr-cli.exe: runs pictures through the same runner, result message and
// text composition as the main window, for scripts. Standard output carries
// only the recognised text (UTF-8); messages go to standard error.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/diagnostics.h"
#include "app/dll_search_win.h"
#include "app/message_box.h"
#include "local/local_recognizer_bridge.h"
#include "pdf_page_files_win.h"
#include "batch_output_win.h"
#include "cli_options.h"
#include "cloud_settings.h"
#include "document_writers.h"
#include "ocr_runner.h"
#include "response_parser.h"
#include "result_documents.h"
#include "result_files_win.h"
#include "run_plan.h"
#include "text_encoding.h"

namespace {

void WriteBytes(DWORD stream, const std::string& bytes) {
    HANDLE h = GetStdHandle(stream);
    DWORD written = 0;
    if (h && h != INVALID_HANDLE_VALUE && !bytes.empty())
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// One line on standard error: key, colon, text without line breaks.
void ErrorLine(const std::wstring& key, std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n') c = L' ';
    WriteBytes(STD_ERROR_HANDLE, WideToUTF8(key + L": " + text + L"\n"));
}

// The pages of one scanned PDF of the run and what they gave so far.
struct PdfDocument {
    std::wstring pdfPath;
    int pageCount = 0;
    size_t pictures = 0;  // pages that went to the recognition
    size_t results = 0;
    std::vector<kova::output::PictureDocument> documents;
    std::vector<std::wstring> documentPictures;
    bool written = false;
};

// Where a picture of the run came from: a PDF's page, or the command line.
struct PictureOrigin {
    int pdf = -1;  // index into Run::pdfs
    kova::output::DocumentPage page;
};

// State of one run, as the main window keeps it.
struct Run {
    std::vector<std::wstring> paths;
    OcrRequestType type = GeneralText;
    bool batch = false;
    bool merge = false;
    std::wstring outputFolder;
    bool folderMade = false;
    std::wstring mergedText;
    size_t results = 0;
    bool failed = false;
    bool complete = false;
    bool saveFailed = false;  // a text file could not be written
    std::wstring failedPicture;  // the picture that stopped the run
    kova::output::OutputFormat format = kova::output::OutputFormat::Utf16Text;
    bool paragraphs = false;
    bool filePerPicture = false;  // one result file per picture into outputFolder
    bool mergedFile = false;      // one result file of the whole batch into outputFolder
    std::vector<kova::output::PictureDocument> documents;  // of the run so far, for merged outputs
    std::vector<std::wstring> documentPictures;            // the picture of each
    std::vector<PictureOrigin> origins;                    // of each path
    std::map<std::wstring, kova::output::PagePicture> faxPages;  // PDF pages kept as they were coded
    std::vector<PdfDocument> pdfs;
    bool perPage = false;  // a PDF's pages are written as pictures are
};

using kova::output::OutputFormat;

bool StructuredFormat(OutputFormat f) { return f == OutputFormat::Markdown || f == OutputFormat::Json; }

// The picture goes into the PDF's page; without it the page has the text alone.
void AddPagePicture(kova::output::PictureDocument& doc, const std::wstring& picturePath) {
    if (!LoadPagePicture(picturePath, doc.picture)) doc.picture = {};
}

// A fax-coded PDF page goes in as it was coded, any other picture as above.
void AddPagePicture(const Run& run, kova::output::PictureDocument& doc, const std::wstring& picturePath) {
    const auto fax = run.faxPages.find(picturePath);
    if (fax == run.faxPages.end()) AddPagePicture(doc, picturePath);
    else doc.picture = fax->second;
}

bool SaveFile(Run& run, const std::wstring& file, const std::vector<kova::output::PictureDocument>& docs) {
    if (SaveResultBytes(file, kova::output::WriteDocuments(docs, run.format))) return true;
    run.saveFailed = true;
    ErrorLine(L"SaveTextFailed", file + L" could not be written; its text is on standard output");
    return false;
}

// One file for a PDF's pages, named after the PDF: when its last page came
// back, or with the pages read when the run stopped.
void WritePdfDocument(Run& run, PdfDocument& pdf) {
    if (pdf.written || pdf.documents.empty() || run.outputFolder.empty()) return;
    pdf.written = true;
    if (run.format == OutputFormat::Pdf)
        for (size_t k = 0; k < pdf.documents.size(); ++k) AddPagePicture(run, pdf.documents[k], pdf.documentPictures[k]);
    const size_t number = static_cast<size_t>(&pdf - run.pdfs.data()) + 1;
    SaveFile(run, ResultFilePath(run.outputFolder, pdf.pdfPath, number, kova::output::FileExtension(run.format)),
             pdf.documents);
    pdf.documents.clear();
}

// Files for the pages of PDFs are written per document unless --per-page.
bool WritesPdfDocument(const Run& run, size_t i) {
    return run.filePerPicture && !run.perPage && run.origins[i].pdf >= 0;
}

// The merged text and file of a batch: at its end, or with what was gathered
// when a picture stopped it.
void WriteMergedResults(Run& run) {
    if (run.filePerPicture && !run.perPage)
        for (PdfDocument& pdf : run.pdfs) WritePdfDocument(run, pdf);
    if (run.batch && run.merge && !StructuredFormat(run.format)) WriteBytes(STD_OUTPUT_HANDLE, WideToUTF8(run.mergedText));
    if (run.mergedFile && !run.outputFolder.empty() && !run.documents.empty()) {
        if (run.format == OutputFormat::Pdf)
            for (size_t k = 0; k < run.documents.size(); ++k)
                AddPagePicture(run, run.documents[k], run.documentPictures[k]);
        SaveFile(run, ResultFilePath(run.outputFolder, run.paths.front(), 1, kova::output::FileExtension(run.format)),
                 run.documents);
    }
}

LRESULT CALLBACK ResultProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_OCR_RESULT) return DefWindowProcW(hwnd, msg, wp, lp);
    Run& run = *reinterpret_cast<Run*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const auto* result = reinterpret_cast<const OcrResult*>(wp);
    if (!result) {
        run.failed = true;
        if (lp) run.failedPicture = reinterpret_cast<const wchar_t*>(lp);
        return 0;
    }
    // Position of the picture in the run: results come in list order (a
    // picture listed twice counts twice); an ID-card run sends one message.
    const wchar_t* path = reinterpret_cast<const wchar_t*>(lp);
    size_t i = run.results < run.paths.size() && run.paths[run.results] == path ? run.results
                                                                                : FindJobIndex(run.paths, path);
    if (run.type == IdCardPair) i = run.paths.size() - 1;
    ++run.results;

    const PictureOrigin origin = i < run.origins.size() ? run.origins[i] : PictureOrigin{};
    std::wstring name = FileNamePart(path);
    if (origin.pdf >= 0) {
        const PdfDocument& pdf = run.pdfs[static_cast<size_t>(origin.pdf)];
        name = kova::pdf::PdfPageLabel(pdf.pdfPath, origin.page.number, pdf.pageCount);
        ErrorLine(L"PdfPageRead", name);
    }
    kova::output::PictureDocument doc =
        ResultDocument(*result, run.type, ResultText(*result, run.type), run.paragraphs, name);
    doc.page = origin.page;
    if (run.format == OutputFormat::Pdf && run.filePerPicture && !WritesPdfDocument(run, i))
        AddPagePicture(run, doc, path);
    const std::wstring text = doc.text;
    if (run.batch && run.merge) {
        if (!text.empty()) run.mergedText += text + L"\r\n";
    } else if (!StructuredFormat(run.format)) {
        WriteBytes(STD_OUTPUT_HANDLE, WideToUTF8(text));
    }
    if (WritesPdfDocument(run, i)) {
        PdfDocument& pdf = run.pdfs[static_cast<size_t>(origin.pdf)];
        pdf.documents.push_back(doc);
        pdf.documentPictures.push_back(path);
        if (++pdf.results == pdf.pictures) WritePdfDocument(run, pdf);
    } else if (run.filePerPicture && !run.outputFolder.empty() && !text.empty()) {
        // A PDF's page is named after the document and the page ("contract_p03.txt").
        const std::wstring named = origin.pdf >= 0 ? std::wstring(path).substr(0, std::wstring(path).rfind(L'.')) : path;
        std::wstring file = ResultFilePath(run.outputFolder, named, i + 1, kova::output::FileExtension(run.format));
        SaveFile(run, file, {doc});
    }
    if (!text.empty() || StructuredFormat(run.format)) {
        doc.picture = {};  // a merged PDF reads its pictures again when it is written
        run.documents.push_back(std::move(doc));
        run.documentPictures.push_back(path);
    }
    if (i + 1 >= run.paths.size()) {
        run.complete = true;
        WriteMergedResults(run);
    }
    return 0;
}

HWND CreateResultWindow(Run& run) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ResultProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KovaOCRConsoleResults";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&run));
    return hwnd;
}

// Runs the message loop until the worker thread has ended; the results
// arrive as sent messages meanwhile.
void PumpUntilDone(HANDLE worker) {
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (r != WAIT_OBJECT_0 + 1) return;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    RestrictDllSearch();
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) SetConsoleOutputCP(CP_UTF8);

    std::vector<std::wstring> args(argv + 1, argv + argc);
    CliOptions options;
    std::wstring error;
    if (!ParseCliOptions(args, options, error)) {
        WriteBytes(STD_ERROR_HANDLE, WideToUTF8(L"kovaocr-cli: " + error + L"\n" + kCliUsage));
        return 2;
    }

    // Every message of a run reports a picture without result (an ID-card
    // back side that failed included), so any message fails the exit code.
    static int messagesShown = 0;
    static std::wstring lastMessage;  // the reason a picture gave no text
    SetMessageSink([](const std::wstring& key, const std::wstring& text, unsigned) {
        ++messagesShown;
        lastMessage = text.empty() ? key : text;
        ErrorLine(key, text);
        return 7;
    });
    // The window program's settings files: config.ini, and oem.ini with the
    // operator's service host and CA; the log beside config.ini.
    BuildAppEnvironment();
    ReadOemSettings();
    LoadAppSettings();
    if (!Environment().userDataFolder.empty())
        SetLogFilePath((Environment().userDataFolder + L"\\run.log").c_str());
    LoadCloudSettings();
    // For this run only; config.ini keeps its value.
    Settings().useHighQuality = options.cloud ? 1 : 0;
    if (!options.host.empty()) CloudSettings().host = NarrowAnsi(options.host);
    if (!options.caBundle.empty()) CloudSettings().caBundle = NarrowAnsi(options.caBundle);
    const LocalReaderFactory localReader = [] { return std::make_unique<LocalRecognizerBridge>(); };
    if (options.type == GeneralText && !options.cloud && !localReader()->IsRecognizerInstalled())
        ErrorLine(L"LocalRecognizerMissing", L"local recognizer not installed; general text goes to the cloud service");

    Run run;
    run.type = static_cast<OcrRequestType>(options.type);
    // A scanned PDF gives its pages as pictures; what kept a page (or the
    // whole file) out is told on standard error and fails the exit code.
    kova::pdf::PdfPageFolder pdfPageFolder;
    for (const std::wstring& picture : options.pictures) {
        if (!kova::pdf::IsPdfPath(picture)) {
            run.paths.push_back(picture);
            run.origins.push_back({});
            continue;
        }
        const kova::pdf::PdfPages pages = pdfPageFolder.WritePages(picture);
        kova::pdf::ReportPdfProblems(pages, nullptr);
        if (pages.pictures.empty()) continue;
        PdfDocument pdf;
        pdf.pdfPath = picture;
        pdf.pageCount = pages.pageCount;
        pdf.pictures = pages.pictures.size();
        run.pdfs.push_back(std::move(pdf));
        for (const kova::pdf::PdfPagePicture& page : pages.pictures) {
            run.paths.push_back(page.path);
            run.origins.push_back({static_cast<int>(run.pdfs.size() - 1),
                                   {page.page, page.pageWidth, page.pageHeight, page.shownWidth, page.shownHeight}});
            if (!page.faxData.empty()) {
                kova::output::PagePicture& fax = run.faxPages[page.path];
                fax.fax = {page.faxData, page.fax.k, page.fax.byteAligned, page.fax.blackIs1, page.fax.inverted};
                fax.width = page.shownWidth;
                fax.height = page.shownHeight;
            }
        }
    }
    if (run.paths.empty()) return 1;
    run.perPage = options.perPage;
    run.batch = run.type != IdCardPair && (run.paths.size() > 1 || !run.pdfs.empty());
    run.merge = options.merge;
    run.format = options.format;
    run.paragraphs = options.paragraphs;
    // Without --format, only a batch that is not merged writes files, as the
    // window does; a named format writes the result of any run with --out.
    if (!options.outFolder.empty()) {
        run.filePerPicture = (run.batch && !run.merge) || (options.formatGiven && !run.batch);
        run.mergedFile = options.formatGiven && run.batch && run.merge;
    }
    if (run.filePerPicture || run.mergedFile) {
        run.folderMade = MakeOutputFolder(options.outFolder, run.outputFolder);
        if (!run.folderMade) WriteLog(L"Output folder could not be created: %ls", run.outputFolder.c_str());
    }

    HWND window = CreateResultWindow(run);
    size_t expected = run.type == IdCardPair ? 1 : run.paths.size();
    {
        OcrRunner runner;
        runner.resultWindow = window;
        runner.localReader = localReader;
        if (!window || !runner.StartRun(run.paths, run.type)) {
            ErrorLine(L"StartRun", L"the recognition could not be started");
            return 1;
        }
        PumpUntilDone(runner.runThread);
        if (run.batch && !run.failedPicture.empty())
            ErrorLine(L"PictureFailed", run.failedPicture + L" gave no text" +
                                            (lastMessage.empty() ? L"" : L": " + lastMessage) +
                                            L"; the pictures after it were not read");
        // A batch stopped by a picture keeps the text of those before it.
        if (!run.complete) WriteMergedResults(run);
        // Markdown and JSON are one document of every picture that gave a
        // result, also when the run stopped early.
        if (StructuredFormat(run.format))
            WriteBytes(STD_OUTPUT_HANDLE, kova::output::WriteDocuments(run.documents, run.format));
        if (run.failed && !runner.errorKey.empty()) {
            std::wstring key = runner.errorKey;
            runner.errorKey.clear();
            ShowMessage(key.c_str(), window, 64);
        }
    }
    DestroyWindow(window);
    return !run.failed && !run.saveFailed && run.complete && run.results == expected && messagesShown == 0 ? 0 : 1;
}
