/*
 * Walks the segments of a JPEG to its EXIF block and reads the orientation, 1 to 8, from the first
 * TIFF directory there. The result is 0 when the tag is absent or the data is malformed. Offsets
 * inside the block count from the TIFF header, and Open must succeed before other reads because it
 * sets the byte order.
 */
#include "local/jpeg_orientation.h"

#include <cstring>

namespace kova::local {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// The TIFF structure inside the EXIF block: byte order, then the first
// directory's entries of 12 bytes each.
class TiffBytes {
public:
    TiffBytes(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool Open() {
        if (size_ < 8) return false;
        if (bytes_[0] == 'I' && bytes_[1] == 'I') little_ = true;
        else if (bytes_[0] == 'M' && bytes_[1] == 'M') little_ = false;
        else return false;
        uint16_t magic = 0;
        return Short(2, magic) && magic == 42;
    }
    bool Short(size_t at, uint16_t& value) const {
        // Comparing by subtraction keeps a huge offset from wrapping around, as at + 2 could.
        if (at > size_ || size_ - at < 2) return false;
        value = little_ ? uint16_t(bytes_[at] | bytes_[at + 1] << 8) : uint16_t(bytes_[at] << 8 | bytes_[at + 1]);
        return true;
    }
    bool Long(size_t at, uint32_t& value) const {
        uint16_t a = 0, b = 0;
        if (!Short(at, a) || !Short(at + 2, b)) return false;
        value = little_ ? uint32_t(b) << 16 | a : uint32_t(a) << 16 | b;
        return true;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    bool little_ = true;
};

unsigned TiffOrientation(const uint8_t* bytes, size_t size) {
    TiffBytes tiff(bytes, size);
    uint32_t directory = 0;
    uint16_t entries = 0;
    if (!tiff.Open() || !tiff.Long(4, directory) || !tiff.Short(directory, entries)) return 0;
    for (uint32_t i = 0; i < entries; ++i) {
        // Entries follow the two-byte count: a directory at 8 has them at 10, 22, 34.
        const size_t entry = size_t(directory) + 2 + 12 * size_t(i);
        uint16_t tag = 0, type = 0, value = 0;
        uint32_t count = 0;
        if (!tiff.Short(entry, tag) || !tiff.Short(entry + 2, type) || !tiff.Long(entry + 4, count)) return 0;
        if (tag != kOrientationTag) continue;
        // A single short sits in the first two bytes of the four-byte value field, in either byte
        // order.
        if (type != kTypeShort || count != 1 || !tiff.Short(entry + 8, value)) return 0;
        return value >= 1 && value <= 8 ? value : 0;
    }
    return 0;
}

}  // namespace

unsigned JpegOrientation(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 0;
    // The position never passes size, so the subtraction cannot wrap; the length check below
    // preserves this.
    for (size_t at = 2; size - at >= 4;) {
        if (bytes[at] != 0xFF) return 0;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return 0;  // the end, or the picture data: no header follows
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        const size_t length = size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        // The length counts its own two bytes but not the marker's.
        if (length < 2 || size - at - 2 < length) return 0;
        // Other data can share this marker, so the signature decides. A length of 34 leaves 26
        // TIFF bytes after the length field and the six signature bytes.
        if (marker == 0xE1 && length >= 8 && std::memcmp(bytes + at + 4, "Exif\0\0", 6) == 0)
            return TiffOrientation(bytes + at + 10, length - 8);
        at += 2 + length;
    }
    return 0;
}

}  // namespace kova::local
