// The orientation tag read from a JPEG's EXIF block, in either byte order,
// and nothing read from broken or cut headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "local/jpeg_orientation.h"

using kova::local::JpegOrientation;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, unsigned v, bool little) {
    if (little) b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    else b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
}
void Put32(Bytes& b, uint32_t v, bool little) {
    if (little) Put16(b, v & 0xFFFF, true), Put16(b, v >> 16, true);
    else Put16(b, v >> 16, false), Put16(b, v & 0xFFFF, false);
}

// The TIFF structure of an EXIF block: a first directory holding a width
// entry and the orientation entry (`type` 3 is SHORT).
Bytes Tiff(unsigned orientation, bool little, unsigned type = 3, uint32_t directory = 8) {
    Bytes t = little ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    Put16(t, 42, little);
    Put32(t, directory, little);
    t.resize(directory, 0);
    Put16(t, 2, little);                                                 // two entries
    Put16(t, 0x0100, little), Put16(t, 4, little), Put32(t, 1, little), Put32(t, 640, little);  // width
    Put16(t, 0x0112, little), Put16(t, type, little), Put32(t, 1, little);
    Put16(t, orientation, little), Put16(t, 0, little);
    Put32(t, 0, little);  // no next directory
    return t;
}

Bytes Segment(uint8_t marker, const Bytes& payload) {
    Bytes s{0xFF, marker};
    Put16(s, unsigned(payload.size() + 2), false);
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

Bytes Exif(const Bytes& tiff) {
    Bytes payload{'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return Segment(0xE1, payload);
}

// A JPEG's headers: SOI, the given segments, then the start of its picture data.
Bytes Jpeg(std::initializer_list<Bytes> segments) {
    Bytes j{0xFF, 0xD8};
    for (const Bytes& s : segments) j.insert(j.end(), s.begin(), s.end());
    Bytes scan = Segment(0xDA, Bytes(10, 0));
    j.insert(j.end(), scan.begin(), scan.end());
    j.insert(j.end(), {0x12, 0x34, 0xFF, 0xD9});
    return j;
}

unsigned Read(const Bytes& b) { return JpegOrientation(b.data(), b.size()); }

}  // namespace

TEST(JpegOrientation, TagIsReadInEitherByteOrderAfterOtherHeaders) {
    const Bytes jfif = Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    for (unsigned tag = 1; tag <= 8; ++tag)
        for (bool little : {true, false}) {
            EXPECT_EQ(Read(Jpeg({Exif(Tiff(tag, little))})), tag) << tag << little;
            EXPECT_EQ(Read(Jpeg({jfif, Exif(Tiff(tag, little))})), tag) << tag << little;
        }
    // The directory further into the block, and fill bytes before a marker.
    EXPECT_EQ(Read(Jpeg({Exif(Tiff(6, true, 3, 40))})), 6u);
    Bytes filled = Jpeg({Exif(Tiff(8, false))});
    filled.insert(filled.begin() + 2, {0xFF, 0xFF});
    EXPECT_EQ(Read(filled), 8u);
}

TEST(JpegOrientation, NoTagBrokenTagOrBrokenHeadersGiveNone) {
    const Bytes good = Jpeg({Exif(Tiff(6, true))});
    const struct {
        const char* why;
        Bytes bytes;
    } cases[] = {
        {"no EXIF block", Jpeg({Segment(0xE0, {'J', 'F', 'I', 'F', 0})})},
        {"a value outside 1..8", Jpeg({Exif(Tiff(9, true))})},
        {"the value 0", Jpeg({Exif(Tiff(0, false))})},
        {"not a SHORT", Jpeg({Exif(Tiff(6, true, 4))})},
        {"the directory past the block", [] {
             Bytes tiff = Tiff(6, true);
             tiff[4] = 0xA0, tiff[5] = 0x0F;  // at 4000
             return Jpeg({Exif(tiff)});
         }()},
        {"an APP1 that is not EXIF", Jpeg({Segment(0xE1, {'h', 't', 't', 'p', 0, 0, 'I', 'I', 42, 0})})},
        {"EXIF after the picture data", [] {
             Bytes b = Jpeg({});
             Bytes exif = Exif(Tiff(6, true));
             b.insert(b.end() - 2, exif.begin(), exif.end());
             return b;
         }()},
        {"a segment longer than the file", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x'}},
        {"a segment length under 2", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9}},
        {"no marker where one belongs", Bytes{0xFF, 0xD8, 0x00, 0xE1, 0x00, 0x10}},
        {"a PNG", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        {"nothing", Bytes{}},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.bytes), 0u) << c.why;
    EXPECT_EQ(JpegOrientation(nullptr, 100), 0u);
    // Cut anywhere before its tag's value, the file says nothing (and is not read past).
    const size_t tagEnd = 2 + 4 + 6 + 8 + 2 + 12 + 10;
    for (size_t cut = 0; cut < tagEnd; ++cut) {
        const Bytes cutBytes(good.begin(), good.begin() + long(cut));
        EXPECT_EQ(Read(cutBytes), 0u) << cut;
    }
}
