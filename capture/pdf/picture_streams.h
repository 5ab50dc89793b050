// Reading the picture streams of a PDF page with qpdf: their dictionaries,
// colour spaces and samples, bounded by the picture they describe.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "page_picture_files.h"

namespace kova::pdf {

long long IntegerOf(QPDFObjectHandle dict, const char* key, long long fallback);
bool BoolOf(QPDFObjectHandle dict, const char* key);
// The names of a stream's filters, first applied first.
std::vector<std::string> FilterNames(QPDFObjectHandle dict);
// The parameters of the stream's last filter.
QPDFObjectHandle LastDecodeParms(QPDFObjectHandle dict);
// Decode [1 0]: the samples are shown inverted.
bool DecodeInverted(QPDFObjectHandle dict);
std::string BytesOf(const std::shared_ptr<Buffer>& buffer);

struct ColourSpace {
    enum Kind { Gray, Rgb, Cmyk, Indexed, Unreadable } kind = Unreadable;
    std::string name;
    Kind baseKind = Gray;   // of an indexed space
    int hival = 0;
    std::string lookup;     // of an indexed space: base components per entry
};
ColourSpace ColourSpaceOf(QPDFObjectHandle dict);

// The bytes the picture's rows take, as ToSamplePicture reads them.
size_t SampleBytes(QPDFObjectHandle dict, const ColourSpace& cs, long long width, long long height);
// Converts decoded samples to 8-bit gray or RGB; false when the samples'
// layout is not one PDF allows.
bool ToSamplePicture(const std::string& data, QPDFObjectHandle dict, const ColourSpace& cs, int width, int height,
                     SamplePicture& out);
// The samples of a picture stream with its lossless filters undone; false
// when they cannot be decoded or run far past what the picture holds.
bool DecodedSamples(QPDFObjectHandle image, size_t expected, std::string& samples);

// Any picture stream decoded to 8-bit gray or RGB, whatever its coding (raw
// samples, JPEG, CCITT fax); false with unreadableCoding naming a coding we
// cannot read (JBIG2, JPEG 2000), or empty for a damaged stream.
bool DecodePicture(QPDFObjectHandle image, SamplePicture& out, std::string& unreadableCoding);

}  // namespace kova::pdf
