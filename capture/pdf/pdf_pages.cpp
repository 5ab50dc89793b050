#include "pdf_pages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "page_layout.h"
#include "page_picture_files.h"
#include "picture_streams.h"

namespace kova::pdf {

struct ScannedPdf::Library {
    QPDF pdf;
    std::vector<QPDFPageObjectHelper> pages;
};

namespace {

// The page's resolution from its width in points; 300 where it makes no sense.
int DotsPerInch(QPDFPageObjectHelper& page, int pictureWidth) {
    QPDFObjectHandle box = page.getMediaBox(false);
    if (!box.isRectangle()) return 300;
    QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    const double points = std::fabs(r.urx - r.llx);
    if (points < 1) return 300;
    const int dpi = static_cast<int>(std::lround(pictureWidth * 72.0 / points));
    return dpi >= 50 && dpi <= 2400 ? dpi : 300;
}

int QuarterTurnsOf(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isInteger()) return 0;
    return static_cast<int>(((rotate.getIntValue() / 90) % 4 + 4) % 4);
}

// The biggest picture the page shows, also from inside its forms.
QPDFObjectHandle LargestPicture(QPDFPageObjectHelper& page) {
    QPDFObjectHandle best;
    long long bestArea = 0;
    page.forEachXObject(
        true,
        [&](QPDFObjectHandle& obj, QPDFObjectHandle&, std::string const&) {
            QPDFObjectHandle dict = obj.getDict();
            const long long area = IntegerOf(dict, "/Width", 0) * IntegerOf(dict, "/Height", 0);
            if (area > bestArea) {
                bestArea = area;
                best = obj;
            }
        },
        [](QPDFObjectHandle obj) { return obj.isImage(false); });
    return best;
}

PagePictureFile Refused(PageProblem problem, std::string codingName = {}) {
    PagePictureFile file;
    file.problem = problem;
    file.codingName = std::move(codingName);
    return file;
}

PagePictureFile FaxPage(QPDFObjectHandle image, int width, int height, unsigned orientation) {
    QPDFObjectHandle dict = image.getDict(), parms = LastDecodeParms(dict);
    FaxCoding coding;
    coding.width = width;
    coding.height = height;
    coding.k = static_cast<int>(std::clamp<long long>(IntegerOf(parms, "/K", 0), -1, 1));
    coding.byteAligned = BoolOf(parms, "/EncodedByteAlign");
    coding.blackIs1 = BoolOf(parms, "/BlackIs1");
    coding.inverted = DecodeInverted(dict);
    PagePictureFile file;
    file.faxData = BytesOf(image.getRawStreamData());
    file.fax = coding;
    file.bytes = TiffOfFaxData(file.faxData, coding, orientation);
    file.extension = ".tif";
    return file;
}

// The size of the picture as shown and of the page, by the page's turn.
void SetPageGeometry(PagePictureFile& file, QPDFPageObjectHelper& page, int turns) {
    file.quarterTurns = turns;
    const bool across = turns % 2 == 1;
    file.shownWidth = across ? file.height : file.width;
    file.shownHeight = across ? file.width : file.height;
    QPDFObjectHandle box = page.getCropBox(false);
    if (box.isRectangle()) {
        const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
        file.pageWidth = std::fabs(across ? r.ury - r.lly : r.urx - r.llx);
        file.pageHeight = std::fabs(across ? r.urx - r.llx : r.ury - r.lly);
    }
}

// Decoded samples as a BMP, turned as the page is shown.
PagePictureFile SamplesPage(const SamplePicture& samples, QPDFPageObjectHelper& page, int turns) {
    PagePictureFile file;
    file.bytes = BmpOfSamples(Turned(samples, turns));
    file.extension = ".bmp";
    file.width = samples.width;
    file.height = samples.height;
    SetPageGeometry(file, page, turns);
    return file;
}

PagePictureFile PictureOf(QPDFObjectHandle image, QPDFPageObjectHelper& page) {
    QPDFObjectHandle dict = image.getDict();
    const long long width = IntegerOf(dict, "/Width", 0), height = IntegerOf(dict, "/Height", 0);
    if (width <= 0 || height <= 0) return Refused(PageProblem::Damaged);
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPagePixels)
        return Refused(PageProblem::PictureTooLarge);
    const int turns = QuarterTurnsOf(page);
    const unsigned orientation = OrientationTagOfTurns(turns);
    const std::vector<std::string> filters = FilterNames(dict);
    const std::string last = filters.empty() ? std::string() : filters.back();
    for (const std::string& f : filters) {
        if (f == "/JBIG2Decode") return Refused(PageProblem::UnreadableCoding, "JBIG2");
        if (f == "/JPXDecode") return Refused(PageProblem::UnreadableCoding, "JPEG 2000");
    }
    PagePictureFile file;
    if (last == "/DCTDecode" || last == "/DCT" || last == "/CCITTFaxDecode" || last == "/CCF") {
        if (filters.size() != 1) return Refused(PageProblem::UnreadableCoding, last.substr(1) + " inside other filters");
        if (last == "/CCITTFaxDecode" || last == "/CCF") {
            file = FaxPage(image, static_cast<int>(width), static_cast<int>(height), orientation);
        } else {
            file.bytes = JpegWithOrientation(BytesOf(image.getRawStreamData()), orientation);
            file.extension = ".jpg";
            if (file.bytes.empty()) return Refused(PageProblem::Damaged);
        }
        file.width = static_cast<int>(width);
        file.height = static_cast<int>(height);
        SetPageGeometry(file, page, turns);
        return file;
    }
    SamplePicture samples;
    std::string coding;
    if (!DecodePicture(image, samples, coding))
        return coding.empty() ? Refused(PageProblem::Damaged) : Refused(PageProblem::UnreadableCoding, coding);
    samples.dotsPerInch = DotsPerInch(page, samples.width);
    return SamplesPage(samples, page, turns);
}

// The page objects in file order, for a file whose page tree is lost (a
// download cut short keeps its first pages but not the tree at its end).
std::vector<QPDFPageObjectHelper> LoosePages(QPDF& pdf) {
    std::vector<QPDFPageObjectHelper> pages;
    for (QPDFObjectHandle obj : pdf.getAllObjects())
        if (obj.isDictionary() && obj.getKey("/Type").isNameAndEquals("/Page")) pages.emplace_back(obj);
    return pages;
}

}  // namespace

ScannedPdf::ScannedPdf() : library_(std::make_unique<Library>()) {}
ScannedPdf::~ScannedPdf() = default;

bool ScannedPdf::Opened(const std::function<void()>& process) {
    library_->pdf.setSuppressWarnings(true);
    library_->pdf.setAttemptRecovery(true);
    try {
        process();
        library_->pages = QPDFPageDocumentHelper(library_->pdf).getAllPages();
        if (library_->pages.empty()) library_->pages = LoosePages(library_->pdf);
        repaired_ = library_->pdf.anyWarnings();
    } catch (const QPDFExc& e) {
        problem_ = e.getErrorCode() == qpdf_e_password ? DocumentProblem::NeedsPassword : DocumentProblem::Damaged;
        return false;
    } catch (const std::exception&) {
        problem_ = DocumentProblem::Damaged;
        return false;
    }
    if (library_->pages.empty()) problem_ = DocumentProblem::NoPages;
    if (library_->pages.size() > static_cast<size_t>(kMaxPages)) problem_ = DocumentProblem::TooManyPages;
    if (problem_ != DocumentProblem::None) {
        library_->pages.clear();
        return false;
    }
    pageCount_ = static_cast<int>(library_->pages.size());
    return true;
}

bool ScannedPdf::OpenFile(FILE* file, const std::string& name) {
    if (!file) {
        problem_ = DocumentProblem::CannotOpen;
        return false;
    }
    return Opened([&] { library_->pdf.processFile(name.c_str(), file, true); });
}

bool ScannedPdf::OpenBytes(const std::string& bytes, const std::string& name) {
    return Opened([&] { library_->pdf.processMemoryFile(name.c_str(), bytes.data(), bytes.size()); });
}

PagePictureFile ScannedPdf::ReadPage(int index) {
    if (index < 0 || index >= pageCount_) return Refused(PageProblem::Damaged);
    try {
        QPDFPageObjectHelper& page = library_->pages[static_cast<size_t>(index)];
        // A scan stored as strips or tiles is put together again.
        QPDFObjectHandle box = page.getCropBox(false);
        if (box.isRectangle()) {
            const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
            const std::vector<PlacedPicture> placed = PicturesOnPage(page);
            SamplePicture composed;
            std::string coding;
            if (NeedsComposing(placed, r)) {
                if (ComposePage(placed, r, composed, coding)) return SamplesPage(composed, page, QuarterTurnsOf(page));
                if (!coding.empty()) return Refused(PageProblem::UnreadableCoding, coding);
            }
        }
        QPDFObjectHandle image = LargestPicture(page);
        // In a repaired file a missing picture is more likely lost than never there.
        if (!image.isStream()) return Refused(repaired_ ? PageProblem::Damaged : PageProblem::NoPicture);
        return PictureOf(image, page);
    } catch (const std::exception&) {
        return Refused(PageProblem::Damaged);
    }
}

}  // namespace kova::pdf
