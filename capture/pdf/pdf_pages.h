// The pages of a scanned PDF document as picture files: for each page the
// picture that covers it, in a form every picture reader of the program
// takes (see page_picture_files.h). A page without a picture, a picture coded
// in a way we cannot read, a damaged or password-protected file: each gets a
// reason the caller can name to the user; nothing throws.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "page_picture_files.h"

namespace kova::pdf {

enum class DocumentProblem { None, CannotOpen, NeedsPassword, Damaged, NoPages, TooManyPages };

enum class PageProblem {
    None,
    NoPicture,          // a page of text and drawings, not a scan
    UnreadableCoding,   // coded as codingName says (JBIG2, JPEG 2000, ...)
    PictureTooLarge,
    Damaged,
};

struct PagePictureFile {
    PageProblem problem = PageProblem::None;
    std::string codingName;  // with UnreadableCoding
    std::string bytes;       // a whole picture file
    std::string extension;   // ".jpg", ".tif" or ".bmp"
    int width = 0, height = 0;  // of the picture as stored
    // The page as it is shown (turned by its rotation): its size in points
    // and the picture's size in pixels on it.
    double pageWidth = 0, pageHeight = 0;
    int shownWidth = 0, shownHeight = 0;
    int quarterTurns = 0;  // clockwise, as the page is shown
    // A fax-coded page's data as the document holds it, to be written again
    // unchanged (empty for other codings).
    std::string faxData;
    FaxCoding fax;
};

// Limits that keep a hostile file from taking the machine.
inline constexpr int kMaxPages = 5000;
inline constexpr long long kMaxPagePixels = 200'000'000;
inline constexpr int kMaxPictureSide = 65535;

class ScannedPdf {
public:
    ScannedPdf();
    ~ScannedPdf();
    ScannedPdf(const ScannedPdf&) = delete;
    ScannedPdf& operator=(const ScannedPdf&) = delete;

    // Reads the document from an open file (taken over and closed here) or
    // from bytes that stay alive as long as this object. False with
    // problem() set when it cannot be read; damaged files are repaired where
    // the PDF library can.
    bool OpenFile(FILE* file, const std::string& name);
    bool OpenBytes(const std::string& bytes, const std::string& name);

    DocumentProblem problem() const { return problem_; }
    int pageCount() const { return pageCount_; }
    // The file was damaged and has been read as far as it could be repaired.
    bool repaired() const { return repaired_; }

    // Page index counts from 0.
    PagePictureFile ReadPage(int index);

private:
    bool Opened(const std::function<void()>& process);
    struct Library;
    std::unique_ptr<Library> library_;
    DocumentProblem problem_ = DocumentProblem::None;
    int pageCount_ = 0;
    bool repaired_ = false;
};

}  // namespace kova::pdf
