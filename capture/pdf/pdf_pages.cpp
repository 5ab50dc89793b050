#include "pdf_pages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "page_picture_files.h"

namespace kova::pdf {

struct ScannedPdf::Library {
    QPDF pdf;
    std::vector<QPDFPageObjectHelper> pages;
};

namespace {

long long IntegerOf(QPDFObjectHandle dict, const char* key, long long fallback) {
    QPDFObjectHandle value = dict.getKey(key);
    return value.isInteger() ? value.getIntValue() : fallback;
}

bool BoolOf(QPDFObjectHandle dict, const char* key) {
    QPDFObjectHandle value = dict.getKey(key);
    return value.isBool() && value.getBoolValue();
}

// The names of a stream's filters, first applied first.
std::vector<std::string> FilterNames(QPDFObjectHandle dict) {
    std::vector<std::string> names;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isName()) names.push_back(filter.getName());
    if (filter.isArray())
        for (QPDFObjectHandle item : filter.getArrayAsVector())
            names.push_back(item.isName() ? item.getName() : std::string("?"));
    return names;
}

// The parameters of the stream's last filter.
QPDFObjectHandle LastDecodeParms(QPDFObjectHandle dict) {
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (parms.isArray() && parms.getArrayNItems() > 0) parms = parms.getArrayItem(parms.getArrayNItems() - 1);
    return parms.isDictionary() ? parms : QPDFObjectHandle::newDictionary();
}

// Decode [1 0]: the samples are shown inverted.
bool DecodeInverted(QPDFObjectHandle dict) {
    QPDFObjectHandle decode = dict.getKey("/Decode");
    if (!decode.isArray() || decode.getArrayNItems() < 2) return false;
    QPDFObjectHandle first = decode.getArrayItem(0), second = decode.getArrayItem(1);
    return first.isNumber() && second.isNumber() && first.getNumericValue() > second.getNumericValue();
}

struct ColourSpace {
    enum Kind { Gray, Rgb, Cmyk, Indexed, Unreadable } kind = Unreadable;
    std::string name;
    Kind baseKind = Gray;   // of an indexed space
    int hival = 0;
    std::string lookup;     // of an indexed space: base components per entry
};

ColourSpace::Kind KindOfName(const std::string& name) {
    if (name == "/DeviceGray" || name == "/CalGray" || name == "/G") return ColourSpace::Gray;
    if (name == "/DeviceRGB" || name == "/CalRGB" || name == "/RGB") return ColourSpace::Rgb;
    if (name == "/DeviceCMYK" || name == "/CMYK") return ColourSpace::Cmyk;
    return ColourSpace::Unreadable;
}

ColourSpace::Kind KindOf(QPDFObjectHandle space, std::string& name) {
    if (space.isName()) {
        name = space.getName();
        return KindOfName(name);
    }
    if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return ColourSpace::Unreadable;
    name = space.getArrayItem(0).getName();
    if (name == "/ICCBased" && space.getArrayNItems() > 1 && space.getArrayItem(1).isStream()) {
        switch (IntegerOf(space.getArrayItem(1).getDict(), "/N", 0)) {
        case 1: return ColourSpace::Gray;
        case 3: return ColourSpace::Rgb;
        case 4: return ColourSpace::Cmyk;
        default: return ColourSpace::Unreadable;
        }
    }
    return KindOfName(name);
}

int ComponentsOf(ColourSpace::Kind kind) {
    return kind == ColourSpace::Rgb ? 3 : kind == ColourSpace::Cmyk ? 4 : 1;
}

ColourSpace ColourSpaceOf(QPDFObjectHandle dict) {
    ColourSpace cs;
    if (BoolOf(dict, "/ImageMask")) {
        cs.kind = ColourSpace::Gray;
        return cs;
    }
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    if (space.isArray() && space.getArrayNItems() == 4 && space.getArrayItem(0).isName() &&
        (space.getArrayItem(0).getName() == "/Indexed" || space.getArrayItem(0).getName() == "/I")) {
        std::string baseName;
        cs.baseKind = KindOf(space.getArrayItem(1), baseName);
        QPDFObjectHandle hival = space.getArrayItem(2), lookup = space.getArrayItem(3);
        cs.hival = hival.isInteger() ? static_cast<int>(std::clamp<long long>(hival.getIntValue(), 0, 255)) : 0;
        if (lookup.isString()) cs.lookup = lookup.getStringValue();
        if (lookup.isStream()) {
            std::shared_ptr<Buffer> data = lookup.getStreamData(qpdf_dl_specialized);
            cs.lookup.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
        cs.kind = cs.baseKind == ColourSpace::Unreadable ? ColourSpace::Unreadable : ColourSpace::Indexed;
        cs.name = "/Indexed " + baseName;
        return cs;
    }
    cs.kind = space.isNull() ? ColourSpace::Gray : KindOf(space, cs.name);
    return cs;
}

// Reads bit-packed samples of rows that start on a byte.
class SampleReader {
public:
    SampleReader(const uint8_t* data, size_t size, int bits) : data_(data), size_(size), bits_(bits) {}
    void StartRow(size_t byteOffset) { bit_ = byteOffset * 8; }
    unsigned Next() {
        if (bits_ >= 8) {
            unsigned value = 0;
            for (int i = 0; i < bits_ / 8; ++i, bit_ += 8) value = (value << 8) | ByteAt(bit_ / 8);
            return value;
        }
        const int shift = 8 - bits_ - static_cast<int>(bit_ % 8);
        const unsigned value = (ByteAt(bit_ / 8) >> shift) & ((1u << bits_) - 1);
        bit_ += bits_;
        return value;
    }

private:
    // Data missing at the end reads as white.
    unsigned ByteAt(size_t i) const { return i < size_ ? data_[i] : 0xFF; }

    const uint8_t* data_;
    size_t size_;
    int bits_;
    size_t bit_ = 0;
};

void PutCmykAsRgb(const unsigned cmyk[4], uint8_t* rgb) {
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(255 - std::min(255u, cmyk[k] + cmyk[3]));
}

// Converts decoded samples to 8-bit gray or RGB; false when the samples'
// layout is not one PDF allows.
bool ToSamplePicture(const std::string& data, QPDFObjectHandle dict, const ColourSpace& cs, int width, int height,
                     SamplePicture& out) {
    const bool mask = BoolOf(dict, "/ImageMask");
    const int bits = mask ? 1 : static_cast<int>(IntegerOf(dict, "/BitsPerComponent", 8));
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
    if (cs.kind == ColourSpace::Indexed && bits == 16) return false;
    const int inComponents = cs.kind == ColourSpace::Indexed ? 1 : ComponentsOf(cs.kind);
    const ColourSpace::Kind shown = cs.kind == ColourSpace::Indexed ? cs.baseKind : cs.kind;
    out.width = width;
    out.height = height;
    out.channels = shown == ColourSpace::Gray ? 1 : 3;
    out.samples.assign(static_cast<size_t>(width) * height * out.channels, 0);
    const unsigned maxValue = bits == 16 ? 65535u : (1u << bits) - 1;
    const bool inverted = DecodeInverted(dict) && cs.kind != ColourSpace::Indexed;
    const size_t stride = (static_cast<size_t>(width) * inComponents * bits + 7) / 8;
    const int baseComponents = ComponentsOf(cs.baseKind);
    SampleReader reader(reinterpret_cast<const uint8_t*>(data.data()), data.size(), bits);
    uint8_t* target = out.samples.data();
    for (int y = 0; y < height; ++y) {
        reader.StartRow(stride * y);
        for (int x = 0; x < width; ++x, target += out.channels) {
            unsigned v[4] = {0, 0, 0, 0};
            if (cs.kind == ColourSpace::Indexed) {
                const unsigned index = std::min<unsigned>(reader.Next(), cs.hival);
                for (int k = 0; k < baseComponents; ++k) {
                    const size_t at = static_cast<size_t>(index) * baseComponents + k;
                    v[k] = at < cs.lookup.size() ? static_cast<uint8_t>(cs.lookup[at]) : 0;
                }
            } else {
                for (int k = 0; k < inComponents; ++k) {
                    unsigned s = reader.Next() * 255 / maxValue;
                    v[k] = inverted ? 255 - s : s;
                }
            }
            if (shown == ColourSpace::Cmyk)
                PutCmykAsRgb(v, target);
            else
                for (int k = 0; k < out.channels; ++k) target[k] = static_cast<uint8_t>(v[k]);
        }
    }
    return true;
}

std::string BytesOf(const std::shared_ptr<Buffer>& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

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
    // Coded black shows black when BlackIs1 and the Decode array agree.
    coding.blackRunsShownWhite = BoolOf(parms, "/BlackIs1") != DecodeInverted(dict);
    PagePictureFile file;
    file.bytes = TiffOfFaxData(BytesOf(image.getRawStreamData()), coding, orientation);
    file.extension = ".tif";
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
    } else {
        const ColourSpace cs = ColourSpaceOf(dict);
        if (cs.kind == ColourSpace::Unreadable)
            return Refused(PageProblem::UnreadableCoding, "colour space " + cs.name.substr(cs.name.empty() ? 0 : 1));
        SamplePicture samples;
        if (!ToSamplePicture(BytesOf(image.getStreamData(qpdf_dl_specialized)), dict, cs, static_cast<int>(width),
                             static_cast<int>(height), samples))
            return Refused(PageProblem::Damaged);
        samples.dotsPerInch = DotsPerInch(page, samples.width);
        file.bytes = BmpOfSamples(Turned(samples, turns));
        file.extension = ".bmp";
    }
    file.width = static_cast<int>(width);
    file.height = static_cast<int>(height);
    return file;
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
        QPDFObjectHandle image = LargestPicture(page);
        // In a repaired file a missing picture is more likely lost than never there.
        if (!image.isStream()) return Refused(repaired_ ? PageProblem::Damaged : PageProblem::NoPicture);
        return PictureOf(image, page);
    } catch (const std::exception&) {
        return Refused(PageProblem::Damaged);
    }
}

}  // namespace kova::pdf
