/*
 * Checks the sizes a packed DIB claims against the bytes present, then puts a BMP file header in
 * front of it. PackedDibToBmpFile reads the header, works out where the pixels start and how many
 * bytes they need, and writes to the output only after these checks pass. U16, U32 and PutU32
 * handle little-endian fields and do no bounds checks, so a length check has to come before their
 * use.
 */
#include "packed_dib.h"

namespace {

// Compression values of a DIB header.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

constexpr size_t kFileHeaderBytes = 14;

uint16_t U16(std::string_view b, size_t at) {
    // The cast to uint8_t keeps bytes of 0x80 and above from being sign-extended over the other
    // byte.
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint32_t U32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

void PutU32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

bool IsKnownHeaderSize(uint32_t size) {
    // core, info, the two bit-field variants, version 4 and version 5
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// True when some pixel of a 32-bit picture has a bit of alphaMask set.
bool AnyAlpha(std::string_view pixels, uint64_t count, uint32_t alphaMask) {
    // Needs count * 4 bytes in pixels. Rows of 32-bit pixels need no padding, so the picture can
    // be read as one unbroken sequence.
    for (uint64_t i = 0; i < count; ++i)
        if (U32(pixels, size_t(i * 4)) & alphaMask) return true;
    return false;
}

}  // namespace

DibProblem PackedDibToBmpFile(std::string_view dib, std::string& bmp) {
    bmp.clear();
    if (dib.size() < 4) return DibProblem::TooShort;
    const uint32_t headerSize = U32(dib, 0);
    if (!IsKnownHeaderSize(headerSize)) return DibProblem::BadHeader;
    // From here on each header field read below lies inside the data: the core fields end at byte
    // 12, the others at byte 36 of at least 40.
    if (dib.size() < headerSize) return DibProblem::TooShort;

    const bool core = headerSize == 12;
    int64_t width, height;
    uint16_t planes, bitCount;
    uint32_t compression = kRgb, sizeImage = 0, colorsUsed = 0;
    if (core) {
        width = U16(dib, 4);
        height = U16(dib, 6);
        planes = U16(dib, 8);
        bitCount = U16(dib, 10);
    } else {
        width = int32_t(U32(dib, 4));
        height = int32_t(U32(dib, 8));
        planes = U16(dib, 12);
        bitCount = U16(dib, 14);
        compression = U32(dib, 16);
        sizeImage = U32(dib, 20);
        colorsUsed = U32(dib, 32);
    }
    if (planes != 1) return DibProblem::BadHeader;
    // A negative height marks a top-down picture. In 64 bits even the smallest int32_t can be
    // negated.
    const int64_t rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > kMaxPastedSide || rows > kMaxPastedSide ||
        uint64_t(width) * uint64_t(rows) > kMaxPastedPixels)
        return DibProblem::BadSize;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return DibProblem::Unsupported;

    size_t maskBytes = 0;
    const bool rle = compression == kRle8 || compression == kRle4;
    if (compression == kBitFields) {
        if (bitCount != 16 && bitCount != 32) return DibProblem::Unsupported;
        // Longer headers hold the masks within themselves, so nothing is added for them.
        if (headerSize == 40) maskBytes = 12;  // red, green, blue after the header
    } else if (rle) {
        // Run-length pictures are stored bottom-up only.
        if ((compression == kRle8) != (bitCount == 8) || (compression == kRle4) != (bitCount == 4) || height < 0)
            return DibProblem::Unsupported;
        // The length of run-length data cannot be derived from width and height, so the header has
        // to give it.
        if (sizeImage == 0) return DibProblem::BadHeader;
    } else if (compression != kRgb) {
        return DibProblem::Unsupported;
    }

    uint64_t colors = colorsUsed;
    if (bitCount <= 8) {
        const uint64_t most = uint64_t(1) << bitCount;
        if (colors > most) return DibProblem::BadHeader;
        // Zero means a full table: 256 entries at 8 bits.
        if (colors == 0) colors = most;
    } else if (colors > 256) {
        return DibProblem::BadHeader;
    }
    // Core tables have 3 bytes per colour, the others 4. A 40-byte header with 256 colours puts
    // the pixels at 40 + 1024 = 1064, or 1078 in the file.
    const uint64_t pixelOffset = uint64_t(headerSize) + maskBytes + colors * (core ? 3 : 4);
    if (pixelOffset > dib.size()) return DibProblem::TooShort;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, and 271 / 32 * 4 gives 32
    // bytes.
    const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
    const uint64_t pixelBytes = rle ? sizeImage : stride * uint64_t(rows);
    if (dib.size() - pixelOffset < pixelBytes) return DibProblem::TooShort;
    if (dib.size() > UINT32_MAX - kFileHeaderBytes) return DibProblem::BadSize;

    bmp.reserve(kFileHeaderBytes + dib.size());
    bmp.append("BM");
    // Room for the file size at 2, the reserved fields, which stay zero, and the pixel offset at
    // 10.
    bmp.append(12, '\0');
    PutU32(bmp, 2, uint32_t(kFileHeaderBytes + dib.size()));
    PutU32(bmp, 10, uint32_t(kFileHeaderBytes + pixelOffset));
    bmp.append(dib.data(), dib.size());

    if (bitCount == 32 && compression == kBitFields && headerSize >= 56) {
        // The alpha mask ends at byte 56 of the header, hence the size condition above. Only the
        // copy in bmp is changed.
        const uint32_t alphaMask = U32(dib, 52);
        if (alphaMask && !AnyAlpha(dib.substr(size_t(pixelOffset)), uint64_t(width) * uint64_t(rows), alphaMask))
            PutU32(bmp, kFileHeaderBytes + 52, 0);
    }
    return DibProblem::None;
}
