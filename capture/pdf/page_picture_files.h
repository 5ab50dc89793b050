// Picture files made from a PDF page's image, so that every reader of the
// program takes the page like any other picture: a JPEG stream as it is
// (with an orientation tag for a turned page), CCITT fax data inside a TIFF,
// decoded samples as a BMP.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kova::pdf {

// Decoded samples, 8 bits each: one per pixel (gray) or three (RGB).
struct SamplePicture {
    int width = 0, height = 0;
    int channels = 1;  // 1 or 3
    int dotsPerInch = 300;
    std::vector<uint8_t> samples;  // rows top first, no padding
};

// Clockwise quarter turns (0..3) a page is shown with, as EXIF/TIFF's
// orientation tag: 1 upright, 6 a quarter, 3 a half, 8 three quarters.
unsigned OrientationTagOfTurns(int quarterTurns);

// The JPEG with an EXIF block holding only the orientation tag put after its
// start marker (an upright page's JPEG stays as it is). Empty when the bytes
// do not start as a JPEG.
std::string JpegWithOrientation(const std::string& jpeg, unsigned orientationTag);

// CCITT fax data as a PDF codes it.
struct FaxCoding {
    int width = 0, height = 0;
    int k = 0;                 // < 0 Group 4, 0 Group 3 1-D, > 0 Group 3 2-D
    bool byteAligned = false;  // rows start on a byte
    bool blackIs1 = false;     // CCITTFaxDecode's BlackIs1
    bool inverted = false;     // the picture's Decode array is [1 0]
    // Coded black shows black when BlackIs1 and the Decode array agree.
    bool BlackRunsShownWhite() const { return blackIs1 != inverted; }
};

// A little-endian TIFF of one strip holding the fax data as it is.
std::string TiffOfFaxData(const std::string& data, const FaxCoding& coding, unsigned orientationTag);

// The picture turned clockwise by quarter turns.
SamplePicture Turned(const SamplePicture& picture, int quarterTurns);

// A bottom-up BMP: 8-bit gray with a gray colour table, or 24-bit.
std::string BmpOfSamples(const SamplePicture& picture);

}  // namespace kova::pdf
