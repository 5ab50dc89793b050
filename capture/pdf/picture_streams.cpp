#include "picture_streams.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <qpdf/Pipeline.hh>

#include "ccitt.h"
#include "pdf_pages.h"

namespace kova::pdf {
namespace {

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

// Collects a stream's decoded bytes up to a limit: a small stream that
// inflates to far more than its picture needs is refused, not unpacked.
class BoundedSink : public Pipeline {
public:
    BoundedSink(std::string& out, size_t limit) : Pipeline("bounded sink", nullptr), out_(out), limit_(limit) {}
    void write(unsigned char const* data, size_t len) override {
        if (len > limit_ - out_.size()) {
            overflowed_ = true;
            throw std::length_error("stream larger than its picture");
        }
        out_.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    bool overflowed() const { return overflowed_; }

private:
    std::string& out_;
    size_t limit_;
    bool overflowed_ = false;
};

struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void OnJpegMessage(j_common_ptr) {}

bool FitsLimits(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPagePixels;
}

// A JPEG stream decoded to gray or RGB (CMYK as a PDF viewer shows it).
// Nothing with a destructor is made between setjmp and the decoder's end.
bool DecodeJpeg(const std::string& bytes, SamplePicture& out) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnJpegError;
    errors.pub.output_message = OnJpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const int components = info.num_components;
    if (!FitsLimits(info.image_width, info.image_height) || (components != 1 && components != 3 && components != 4)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    out.width = static_cast<int>(info.image_width);
    out.height = static_cast<int>(info.image_height);
    out.channels = components == 1 ? 1 : 3;
    out.samples.assign(static_cast<size_t>(out.width) * out.height * out.channels, 255);
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    const bool adobeInverted = components == 4 && info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        uint8_t* target = out.samples.data() + static_cast<size_t>(info.output_scanline) * out.width * out.channels;
        if (jpeg_read_scanlines(&info, row, 1) != 1) break;
        if (components != 4) {
            std::copy(row[0], row[0] + static_cast<size_t>(out.width) * out.channels, target);
            continue;
        }
        for (int x = 0; x < out.width; ++x, target += 3) {
            unsigned cmyk[4];
            for (int k = 0; k < 4; ++k) {
                const unsigned v = row[0][4 * x + k];
                cmyk[k] = adobeInverted ? 255 - v : v;
            }
            PutCmykAsRgb(cmyk, target);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// CCITT fax data decoded to gray: coded black black, unless the picture
// shows it white.
bool DecodeFaxPicture(const std::string& data, QPDFObjectHandle dict, int width, int height, SamplePicture& out) {
    QPDFObjectHandle parms = LastDecodeParms(dict);
    const long long k = IntegerOf(parms, "/K", 0);
    const imaging::FaxCoding coding = k < 0   ? imaging::FaxCoding::kT6
                                      : k > 0 ? imaging::FaxCoding::kT4TwoDimensional
                                              : imaging::FaxCoding::kT4;
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> bits(rowBytes * height, 0);
    const imaging::FaxResult result =
        imaging::DecodeFax(coding, reinterpret_cast<const uint8_t*>(data.data()), data.size(), bits.data(), rowBytes,
                           static_cast<uint32_t>(height), static_cast<uint32_t>(width));
    if (result == imaging::FaxResult::kBadCode) return false;
    const bool shownWhite = BoolOf(parms, "/BlackIs1") != DecodeInverted(dict);
    const uint8_t black = shownWhite ? 255 : 0, white = shownWhite ? 0 : 255;
    out.width = width;
    out.height = height;
    out.channels = 1;
    out.samples.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.samples[static_cast<size_t>(y) * width + x] = (bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? black : white;
    return true;
}

}  // namespace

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

// The bytes the picture's rows take, as ToSamplePicture reads them.
size_t SampleBytes(QPDFObjectHandle dict, const ColourSpace& cs, long long width, long long height) {
    const long long bits = BoolOf(dict, "/ImageMask") ? 1 : std::clamp<long long>(IntegerOf(dict, "/BitsPerComponent", 8), 1, 16);
    const long long components = cs.kind == ColourSpace::Indexed ? 1 : ComponentsOf(cs.kind);
    return static_cast<size_t>((width * components * bits + 7) / 8 * height);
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

// The samples of a picture stream with its lossless filters undone; false
// when they cannot be decoded or run far past what the picture holds.
bool DecodedSamples(QPDFObjectHandle image, size_t expected, std::string& samples) {
    const size_t limit = expected + expected / 2 + 4096;
    BoundedSink sink(samples, limit);
    bool attempted = false;
    bool ok = false;
    try {
        ok = image.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true);
    } catch (const std::length_error&) {
        ok = false;
    }
    return ok && attempted && !sink.overflowed();
}

std::string BytesOf(const std::shared_ptr<Buffer>& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

bool DecodePicture(QPDFObjectHandle image, SamplePicture& out, std::string& unreadableCoding) {
    unreadableCoding.clear();
    QPDFObjectHandle dict = image.getDict();
    const long long width = IntegerOf(dict, "/Width", 0), height = IntegerOf(dict, "/Height", 0);
    if (!FitsLimits(width, height)) return false;
    const std::vector<std::string> filters = FilterNames(dict);
    for (const std::string& f : filters) {
        if (f == "/JBIG2Decode") unreadableCoding = "JBIG2";
        if (f == "/JPXDecode") unreadableCoding = "JPEG 2000";
    }
    if (!unreadableCoding.empty()) return false;
    const std::string last = filters.empty() ? std::string() : filters.back();
    const bool jpeg = last == "/DCTDecode" || last == "/DCT", fax = last == "/CCITTFaxDecode" || last == "/CCF";
    if ((jpeg || fax) && filters.size() != 1) {
        unreadableCoding = last.substr(1) + " inside other filters";
        return false;
    }
    if (jpeg) return DecodeJpeg(BytesOf(image.getRawStreamData()), out);
    if (fax)
        return DecodeFaxPicture(BytesOf(image.getRawStreamData()), dict, static_cast<int>(width),
                                static_cast<int>(height), out);
    const ColourSpace cs = ColourSpaceOf(dict);
    if (cs.kind == ColourSpace::Unreadable) {
        unreadableCoding = "colour space " + cs.name.substr(cs.name.empty() ? 0 : 1);
        return false;
    }
    std::string data;
    return DecodedSamples(image, SampleBytes(dict, cs, width, height), data) &&
           ToSamplePicture(data, dict, cs, static_cast<int>(width), static_cast<int>(height), out);
}

}  // namespace kova::pdf
