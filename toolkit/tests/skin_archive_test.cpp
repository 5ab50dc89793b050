/*
 * Checks the ZIP reader against archives built in memory, so no file on disk is needed. MakeZip
 * writes local entries, then the central directory, then the end record, and the tests open the
 * bytes with OpenZipArchive and read entries by name. One switch spoils the checksums to show
 * where damage is noticed.
 */
#include "toolkit/core/skin_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

using namespace toolkit::core;

namespace {

// Low byte first, because ZIP fields are little-endian.
void Put16(std::string& s, unsigned v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
void Put32(std::string& s, unsigned long v) { Put16(s, v & 0xFFFF); Put16(s, (v >> 16) & 0xFFFF); }

// A ZIP archive with stored (uncompressed) entries.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& files, bool breakCrc = false) {
    std::string zip, central;
    for (const auto& [name, data] : files) {
        unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), (uInt)data.size());
        // Flipping one bit makes the checksum wrong in both headers alike, so they agree with each
        // other and only the data contradicts them.
        if (breakCrc) crc ^= 1;
        // Taken before the local header is appended, since the central record must point at the
        // header's first byte.
        unsigned long offset = zip.size();
        Put32(zip, 0x04034b50); Put16(zip, 20); Put16(zip, 0); Put16(zip, 0); Put16(zip, 0); Put16(zip, 0x21);
        Put32(zip, crc); Put32(zip, data.size()); Put32(zip, data.size()); Put16(zip, name.size()); Put16(zip, 0);
        zip += name;
        zip += data;
        Put32(central, 0x02014b50); Put16(central, 20); Put16(central, 20); Put16(central, 0); Put16(central, 0);
        Put16(central, 0); Put16(central, 0x21); Put32(central, crc); Put32(central, data.size());
        Put32(central, data.size()); Put16(central, name.size()); Put16(central, 0); Put16(central, 0);
        Put16(central, 0); Put16(central, 0); Put32(central, 0); Put32(central, offset);
        central += name;
    }
    // Taken before the directory is appended, so that the end record points at its start.
    unsigned long centralOffset = zip.size();
    zip += central;
    // The entry count appears twice: for this disk and for the whole archive.
    Put32(zip, 0x06054b50); Put16(zip, 0); Put16(zip, 0); Put16(zip, files.size()); Put16(zip, files.size());
    Put32(zip, central.size()); Put32(zip, centralOffset); Put16(zip, 0);
    return zip;
}

}  // namespace

TEST(SkinArchive, ReadsEntriesInPlace) {
    std::string zip = MakeZip({{"skin/skin.xml", "<Window/>"}, {"default/gif/scan.png", std::string(1000, '\x7f')}});
    auto archive = OpenZipArchive(zip.data(), zip.size());
    ASSERT_TRUE(archive);
    std::string bytes;
    ASSERT_TRUE(archive->Read("skin/skin.xml", bytes));
    EXPECT_EQ(bytes, "<Window/>");
    ASSERT_TRUE(archive->Read("DEFAULT/GIF/Scan.PNG", bytes));   // names compare without case
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_FALSE(archive->Read("skin/missing.xml", bytes));
}

TEST(SkinArchive, RejectsDamagedData) {
    std::string zip = MakeZip({{"a.xml", "content"}});
    EXPECT_FALSE(OpenZipArchive(nullptr, 0));
    EXPECT_FALSE(OpenZipArchive("not a zip archive at all, just text", 35));
    EXPECT_FALSE(OpenZipArchive(zip.data(), zip.size() / 2));   // no end record

    std::string bad = MakeZip({{"a.xml", "content"}}, true);
    auto archive = OpenZipArchive(bad.data(), bad.size());
    // Opening succeeds despite the wrong checksum; the mismatch shows when the entry is read.
    ASSERT_TRUE(archive);
    std::string bytes;
    EXPECT_FALSE(archive->Read("a.xml", bytes));   // the checksum does not match
}
