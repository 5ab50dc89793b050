// A scanned PDF brought in where pictures come in: its pages are written as
// picture files into a folder of their own under the temporary folder, one
// page in memory at a time, and everything that kept a page out is told to
// the user through the message texts.
#pragma once
#include <string>
#include <vector>

#include "app/message_box.h"
#include "pdf_pages.h"

namespace kova::pdf {

struct PdfPagePicture {
    std::wstring path;  // the page's picture file
    int page = 0;       // counted from 1
    double pageWidth = 0, pageHeight = 0;  // points, as the page is shown
    int shownWidth = 0, shownHeight = 0;   // the picture's pixels on it
    // An upright fax-coded page's data, for a searchable PDF that keeps it
    // as it was coded (empty otherwise).
    std::string faxData;
    FaxCoding fax;
};

struct PdfPageSkipped {
    int page = 0;
    PageProblem problem = PageProblem::None;
    std::string codingName;
};

struct PdfPages {
    std::wstring pdfPath;
    DocumentProblem problem = DocumentProblem::None;
    bool repaired = false;
    int pageCount = 0;
    std::vector<PdfPagePicture> pictures;  // in page order
    std::vector<PdfPageSkipped> skipped;
};

// True for a path the PDF intake takes (by its extension, as the picture
// intake goes by the picture extensions).
bool IsPdfPath(const std::wstring& path);

// Owns the folder the page pictures are written to; removes it with them.
class PdfPageFolder {
public:
    PdfPageFolder();
    ~PdfPageFolder();
    PdfPageFolder(const PdfPageFolder&) = delete;
    PdfPageFolder& operator=(const PdfPageFolder&) = delete;

    // Writes every readable page of the file; the pictures are named after
    // the PDF and the page ("contract_p03.jpg").
    PdfPages WritePages(const std::wstring& pdfPath);

private:
    std::wstring folder_;
};

// "contract.pdf page 3 of 12", in the interface's language.
std::wstring PdfPageLabel(const std::wstring& pdfPath, int page, int pageCount);

// Tells the user, one message each, why the file or some of its pages were
// not read (and that a damaged file was repaired). Returns how many
// messages were shown.
int ReportPdfProblems(const PdfPages& pages, HWND_ ownerWindow);

}  // namespace kova::pdf
