/*
 * Lays out a complete compound file in memory and returns it as one string. BuildCompoundFile
 * checks the names, links them into a search tree, packs small streams into the mini stream and
 * counts the sectors of each region before it assigns any sector number. Numbers are then handed
 * out in a fixed order: allocation table, directory, mini allocation table, mini stream, large
 * streams. Entry 0 of dir is the root and entry i belongs to streams[i - 1], so dir must never be
 * reordered.
 */
#include "compound_file_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace texttable {
namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
// The header lists at most 109 allocation-table sectors. At 128 entries each they describe 13952
// sectors, about 7 MB, which bounds the whole file.
constexpr uint32_t kHeaderFatSlots = 109;

// Stores the low byte first whatever the host's byte order. The string is not grown, so at + 1
// must already lie inside it.
void Put16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Rounds up: 65 bytes in units of 64 give 2, and 0 bytes give 0. The 64-bit parameter keeps the
// addition from wrapping.
uint32_t SectorsFor(uint64_t bytes, uint32_t unit) { return uint32_t((bytes + unit - 1) / unit); }

// Sibling order of directory entries: shorter names first, then by the
// upper-cased code units.
bool NameLess(const std::string& a, const std::string& b) {
    // Length decides before any letter does, so "Z" sorts ahead of "AA". Readers search by this
    // same order and would miss entries linked in plain alphabetical order.
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        int ca = std::toupper(static_cast<unsigned char>(a[i]));
        int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    // Names that differ only in case are not less in either direction, which is what the duplicate
    // check relies on.
    return false;
}

struct DirEntry {
    std::string name;
    uint8_t type = 0;  // 2 stream, 5 root
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    // A regular sector number for the root and for streams of at least 4096 bytes, but a mini
    // sector number for smaller ones. Empty streams keep the end-of-chain mark.
    uint32_t start = kEndOfChain;
    uint32_t size = 0;
};

// Builds a balanced binary tree over entries [lo, hi) of the sorted order and
// returns its root's directory id. All nodes are black: a perfectly balanced
// tree is not required by readers, only the ordering.
uint32_t BuildTree(std::vector<DirEntry>& dir, const std::vector<uint32_t>& order, size_t lo, size_t hi) {
    if (lo >= hi) return kNoStream;
    // The middle entry becomes the parent, which keeps the recursion shallow. For three sorted
    // entries, index 1 is the root with 0 on its left and 2 on its right.
    size_t mid = lo + (hi - lo) / 2;
    uint32_t id = order[mid];
    dir[id].left = BuildTree(dir, order, lo, mid);
    dir[id].right = BuildTree(dir, order, mid + 1, hi);
    return id;
}

}  // namespace

std::string BuildCompoundFile(const std::vector<StreamData>& streams, std::string& error) {
    std::vector<DirEntry> dir(1);
    dir[0].name = "Root Entry";
    dir[0].type = 5;
    for (const auto& s : streams) {
        if (s.name.empty() || s.name.size() > 31) { error = "stream name must have 1 to 31 characters"; return {}; }
        for (char c : s.name)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E || c == '/' || c == '\\' ||
                c == ':' || c == '!') {
                error = "stream name holds a character the format does not allow: " + s.name;
                return {};
            }
        // The bound makes the narrowing to the 32-bit size field lossless.
        if (s.bytes.size() > 0x7FFFFFFF) { error = "stream too large"; return {}; }
        DirEntry e;
        e.name = s.name;
        e.type = 2;
        e.size = uint32_t(s.bytes.size());
        dir.push_back(e);
    }
    std::vector<uint32_t> order;
    for (uint32_t i = 1; i < dir.size(); ++i) order.push_back(i);
    // Sorts ids instead of the entries themselves, so dir stays parallel to streams.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return NameLess(dir[a].name, dir[b].name); });
    // Equal names end up next to each other after sorting, so comparing neighbours finds every
    // duplicate, including "Text" beside "text".
    for (size_t i = 1; i < order.size(); ++i)
        if (!NameLess(dir[order[i - 1]].name, dir[order[i]].name)) {
            error = "duplicate stream name: " + dir[order[i]].name;
            return {};
        }
    dir[0].child = BuildTree(dir, order, 0, order.size());

    // Mini sectors of the small streams, in directory order.
    std::vector<uint32_t> miniFat;
    std::string miniStream;
    for (size_t i = 1; i < dir.size(); ++i) {
        const std::string& bytes = streams[i - 1].bytes;
        if (bytes.empty() || bytes.size() >= kMiniStreamCutoff) continue;
        uint32_t first = uint32_t(miniFat.size());
        uint32_t count = SectorsFor(bytes.size(), kMiniSectorSize);
        // Each slot names the following mini sector. A 65-byte stream starting at mini sector 5
        // stores 6 in slot 5 and the end mark in slot 6.
        for (uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? first + k + 1 : kEndOfChain);
        dir[i].start = first;
        miniStream += bytes;
        // Padding to a full mini sector keeps mini sector n at byte 64 * n, where the next
        // stream's start expects it.
        miniStream.resize(size_t(miniFat.size()) * kMiniSectorSize, '\0');
    }

    // Sector counts of each region; the allocation table must cover itself.
    uint32_t dirSectors = SectorsFor(uint64_t(dir.size()) * 128, kSectorSize);
    uint32_t miniFatSectors = SectorsFor(uint64_t(miniFat.size()) * 4, kSectorSize);
    uint32_t miniStreamSectors = SectorsFor(miniStream.size(), kSectorSize);
    uint64_t bigSectors = 0;
    for (const auto& s : streams)
        if (s.bytes.size() >= kMiniStreamCutoff) bigSectors += SectorsFor(s.bytes.size(), kSectorSize);
    uint64_t others = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
    // The table needs entries for its own sectors too, so the count grows until it fits. With 127
    // other sectors one table sector is enough; with 128 it takes two.
    uint32_t fatSectors = 1;
    while (uint64_t(fatSectors) * (kSectorSize / 4) < others + fatSectors) ++fatSectors;
    if (fatSectors > kHeaderFatSlots) { error = "streams too large for this writer"; return {}; }
    uint32_t total = uint32_t(others + fatSectors);

    std::vector<uint32_t> fat(size_t(fatSectors) * (kSectorSize / 4), kFreeSector);
    uint32_t next = 0;
    // Reserves count consecutive sectors and links them. With next at 2 and count 3, slots 2 and 3
    // hold 3 and 4, slot 4 holds the end mark, and 2 is returned.
    auto chain = [&](uint32_t count) -> uint32_t {
        if (count == 0) return kEndOfChain;
        uint32_t first = next;
        for (uint32_t k = 0; k < count; ++k) fat[next + k] = k + 1 < count ? next + k + 1 : kEndOfChain;
        next += count;
        return first;
    };
    // The table must take the first sectors, because the header slots and the table's write
    // position below both assume it starts at sector 0.
    for (uint32_t k = 0; k < fatSectors; ++k) fat[next++] = kFatSector;
    uint32_t dirStart = chain(dirSectors);
    uint32_t miniFatStart = chain(miniFatSectors);
    uint32_t miniStreamStart = chain(miniStreamSectors);
    // The root entry carries the location and padded length of the mini stream; readers reach
    // every small stream through it.
    dir[0].start = miniStreamStart;
    dir[0].size = uint32_t(miniStream.size());
    for (size_t i = 1; i < dir.size(); ++i) {
        const std::string& bytes = streams[i - 1].bytes;
        if (bytes.size() >= kMiniStreamCutoff) dir[i].start = chain(SectorsFor(bytes.size(), kSectorSize));
    }

    // The extra sector is the header. Zero fill also supplies the padding after each region and
    // the fields not written below.
    std::string out(kSectorSize + size_t(total) * kSectorSize, '\0');
    // Header.
    const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i) out[i] = char(signature[i]);
    Put16(out, 24, 0x003E);
    Put16(out, 26, 0x0003);
    Put16(out, 28, 0xFFFE);
    // These are powers of two: 1 << 9 is kSectorSize and 1 << 6 is kMiniSectorSize, so they must
    // change together with those constants.
    Put16(out, 30, 9);
    Put16(out, 32, 6);
    Put32(out, 44, fatSectors);
    Put32(out, 48, dirStart);
    Put32(out, 56, kMiniStreamCutoff);
    Put32(out, 60, miniFatStart);
    Put32(out, 64, miniFatSectors);
    Put32(out, 68, kEndOfChain);
    Put32(out, 72, 0);
    for (uint32_t k = 0; k < kHeaderFatSlots; ++k) Put32(out, 76 + 4 * k, k < fatSectors ? k : kFreeSector);

    // Sector 0 begins right after the header, so sector 2 lies at byte 1536.
    auto sectorOffset = [](uint32_t sector) { return size_t(kSectorSize) * (sector + 1); };
    for (size_t k = 0; k < fat.size(); ++k) Put32(out, sectorOffset(0) + 4 * k, fat[k]);

    size_t dirOffset = sectorOffset(dirStart);
    // The directory fills whole sectors of four entries. With 5 entries there are 8 slots, and the
    // 3 spare ones still need their links set, since a zero would point to the root.
    for (uint32_t k = 0; k < dirSectors * (kSectorSize / 128); ++k) {
        size_t at = dirOffset + size_t(k) * 128;
        if (k >= dir.size()) {
            Put32(out, at + 68, kNoStream);
            Put32(out, at + 72, kNoStream);
            Put32(out, at + 76, kNoStream);
            continue;
        }
        const DirEntry& e = dir[k];
        for (size_t c = 0; c < e.name.size(); ++c) Put16(out, at + 2 * c, uint8_t(e.name[c]));
        // The length is in bytes and counts the terminator, so "Text" gives 10.
        Put16(out, at + 64, uint16_t((e.name.size() + 1) * 2));
        out[at + 66] = char(e.type);
        out[at + 67] = 1;  // black
        Put32(out, at + 68, e.left);
        Put32(out, at + 72, e.right);
        Put32(out, at + 76, e.child);
        Put32(out, at + 116, e.size == 0 && e.type == 2 ? kEndOfChain : e.start);
        Put32(out, at + 120, e.size);
    }

    if (miniFatSectors) {
        size_t at = sectorOffset(miniFatStart);
        for (uint32_t k = 0; k < miniFatSectors * (kSectorSize / 4); ++k)
            Put32(out, at + 4 * k, k < miniFat.size() ? miniFat[k] : kFreeSector);
    }
    if (miniStreamSectors) std::copy(miniStream.begin(), miniStream.end(), out.begin() + sectorOffset(miniStreamStart));
    // The size test must match the one used for chaining. The start of a small stream is a mini
    // sector number, and copying there would overwrite another region.
    for (size_t i = 1; i < dir.size(); ++i) {
        const std::string& bytes = streams[i - 1].bytes;
        if (bytes.size() >= kMiniStreamCutoff) std::copy(bytes.begin(), bytes.end(), out.begin() + sectorOffset(dir[i].start));
    }
    return out;
}

}  // namespace texttable
