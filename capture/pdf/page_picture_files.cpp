/*
 * Turns picture data into complete files held in strings, and turns raw samples by quarter turns.
 * JPEG and fax data keep their compressed bytes: a JPEG gains an orientation segment and fax data
 * is wrapped as a TIFF, so a turn is only noted in a tag. Plain samples have no such tag in a BMP
 * and must be turned before they are written. The functions share no state, and byte order is
 * written out explicitly for each format.
 */
#include "page_picture_files.h"

namespace kova::pdf {
namespace {

// Writes the lowest byte first whatever the machine's own order: 42 in two bytes becomes 2A 00.
void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutBE16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

// One TIFF directory entry of type SHORT (3) or LONG (4) with one value.
void PutTiffEntry(std::string& out, unsigned tag, unsigned type, uint32_t value) {
    PutLE(out, tag, 2);
    PutLE(out, type, 2);
    PutLE(out, 1, 4);
    PutLE(out, value, 4);  // a SHORT sits in the first two bytes, little-endian
}

}  // namespace

unsigned OrientationTagOfTurns(int quarterTurns) {
    static const unsigned kTags[4] = {1, 6, 3, 8};
    // The remainder of a negative number is negative in C++, so 4 is added: -1 becomes 3 and gives
    // tag 8, the same as three turns forward.
    return kTags[((quarterTurns % 4) + 4) % 4];
}

std::string JpegWithOrientation(const std::string& jpeg, unsigned orientationTag) {
    // Returns an empty string for data that does not begin with the JPEG start marker.
    if (jpeg.size() < 4 || static_cast<uint8_t>(jpeg[0]) != 0xFF || static_cast<uint8_t>(jpeg[1]) != 0xD8)
        return {};
    if (orientationTag <= 1) return jpeg;
    // "Exif\0\0", then a big-endian TIFF header and one directory of one entry.
    std::string tiff = "MM";
    PutBE16(tiff, 42);
    // The directory begins 8 bytes after the start of the TIFF header, not of the file. The
    // explicit lengths keep the zero bytes, at which a plain literal would end.
    tiff += std::string("\0\0\0\x08", 4);
    PutBE16(tiff, 1);
    PutBE16(tiff, 0x0112);
    PutBE16(tiff, 3);
    tiff += std::string("\0\0\0\x01", 4);
    PutBE16(tiff, orientationTag);
    // In big-endian order a SHORT fills the first two bytes of the four-byte value field, so the
    // padding follows it.
    tiff += std::string("\0\0", 2);
    tiff += std::string("\0\0\0\0", 4);  // no next directory
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    // The segment length counts its own two bytes but not the marker: a payload of 32 bytes is
    // written as 34.
    PutBE16(segment, static_cast<unsigned>(payload.size() + 2));
    // The segment goes directly after the two-byte start marker, before everything else in the
    // picture.
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

std::string TiffOfFaxData(const std::string& data, const FaxCoding& coding, unsigned orientationTag) {
    const bool group4 = coding.k < 0;
    struct Entry { unsigned tag, type; uint32_t value; };
    const uint32_t dataOffset = 8;
    // TIFF wants directory entries in ascending tag order, so a new one must go in its place. The
    // rows per strip equal the height, which makes the data one single strip.
    std::vector<Entry> entries = {
        {256, 4, static_cast<uint32_t>(coding.width)},
        {257, 4, static_cast<uint32_t>(coding.height)},
        {258, 3, 1},
        {259, 3, group4 ? 4u : 3u},
        {262, 3, coding.BlackRunsShownWhite() ? 1u : 0u},
        {273, 4, dataOffset},
        {274, 3, orientationTag ? orientationTag : 1},
        {277, 3, 1},
        {278, 4, static_cast<uint32_t>(coding.height)},
        {279, 4, static_cast<uint32_t>(data.size())},
    };
    if (group4)
        entries.push_back({293, 4, 0});
    else
        entries.push_back({292, 4, (coding.k > 0 ? 1u : 0u) | (coding.byteAligned ? 4u : 0u)});

    std::string out = "II";
    PutLE(out, 42, 2);
    uint32_t directory = dataOffset + static_cast<uint32_t>(data.size());
    directory += directory & 1;  // directories start on a word
    PutLE(out, directory, 4);
    out += data;
    // Must match the rounding of the directory offset: 5 data bytes end at 13, so one zero byte is
    // added and the directory starts at 14.
    if (out.size() & 1) out.push_back('\0');
    PutLE(out, static_cast<uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) PutTiffEntry(out, e.tag, e.type, e.value);
    PutLE(out, 0, 4);
    return out;
}

// Positive turns go clockwise: after one turn the top left pixel of a picture 3 wide and 2 high is
// at x = 1, y = 0, in a picture 2 wide and 3 high.
SamplePicture Turned(const SamplePicture& picture, int quarterTurns) {
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0) return picture;
    const int w = picture.width, h = picture.height, c = picture.channels;
    SamplePicture out;
    out.channels = c;
    out.dotsPerInch = picture.dotsPerInch;
    out.width = turns == 2 ? w : h;
    out.height = turns == 2 ? h : w;
    out.samples.resize(picture.samples.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int nx, ny;
            if (turns == 1) { nx = h - 1 - y; ny = x; }
            else if (turns == 2) { nx = w - 1 - x; ny = h - 1 - y; }
            else { nx = y; ny = w - 1 - x; }
            const size_t from = (static_cast<size_t>(y) * w + x) * c;
            const size_t to = (static_cast<size_t>(ny) * out.width + nx) * c;
            for (int k = 0; k < c; ++k) out.samples[to + k] = picture.samples[from + k];
        }
    }
    return out;
}

std::string BmpOfSamples(const SamplePicture& picture) {
    const int c = picture.channels;
    // BMP rows end on a multiple of four bytes: 5 colour pixels take 15 bytes and are stored in
    // 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * c + 3) & ~3u;
    // One-channel pictures are stored as 8-bit indexes and need a table of 256 colours; others are
    // written as 24-bit colour and must have three channels.
    const uint32_t tableBytes = c == 1 ? 256 * 4 : 0;
    const uint32_t pixelOffset = 14 + 40 + tableBytes;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(picture.height);
    std::string out = "BM";
    out.reserve(pixelOffset + imageBytes);
    PutLE(out, pixelOffset + imageBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, pixelOffset, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(picture.width), 4);
    // A positive height means the rows are stored from the bottom up, which the pixel loop below
    // follows.
    PutLE(out, static_cast<uint32_t>(picture.height), 4);
    PutLE(out, 1, 2);
    PutLE(out, c == 1 ? 8 : 24, 2);
    PutLE(out, 0, 4);
    PutLE(out, imageBytes, 4);
    // An inch is 0.0254 metres, so 300 dots per inch become 11811 per metre.
    const uint32_t perMetre = static_cast<uint32_t>(picture.dotsPerInch * 10000 / 254);
    PutLE(out, perMetre, 4);
    PutLE(out, perMetre, 4);
    PutLE(out, c == 1 ? 256 : 0, 4);
    PutLE(out, 0, 4);
    for (uint32_t i = 0; i < tableBytes / 4; ++i) {
        // Entry i is the grey of value i, so samples can be written unchanged as indexes.
        for (int k = 0; k < 3; ++k) out.push_back(static_cast<char>(i));
        out.push_back('\0');
    }
    const size_t stride = static_cast<size_t>(picture.width) * c;
    for (int y = picture.height - 1; y >= 0; --y) {
        const uint8_t* row = picture.samples.data() + stride * y;
        if (c == 1) {
            out.append(reinterpret_cast<const char*>(row), stride);
        } else {
            for (int x = 0; x < picture.width; ++x) {  // BMP keeps blue, green, red
                out.push_back(static_cast<char>(row[3 * x + 2]));
                out.push_back(static_cast<char>(row[3 * x + 1]));
                out.push_back(static_cast<char>(row[3 * x]));
            }
        }
        // Fills the row up to rowBytes; without it every following row would be read shifted.
        out.append(rowBytes - stride, '\0');
    }
    return out;
}

}  // namespace kova::pdf
