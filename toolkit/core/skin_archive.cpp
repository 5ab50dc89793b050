/*
 * Serves skin files out of a ZIP image in memory by giving minizip a set of callbacks in place of
 * file access. OpenZipArchive builds a ZipArchive, whose constructor opens the image through
 * OpenMem; each Read then locates one entry and unpacks it whole. The image is not copied, so its
 * bytes must outlive the archive.
 */
#include "skin_archive.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>

#include <cstring>

namespace toolkit::core {
namespace {

// minizip reads through these callbacks from the memory image.
struct MemoryStream {
    const unsigned char* data;
    size_t size;
    // Stays at or below size, because SeekMem refuses targets beyond it; ReadMem relies on this
    // when it subtracts.
    size_t pos;
};

voidpf OpenMem(voidpf opaque, const char*, int) {
    auto* base = static_cast<MemoryStream*>(opaque);
    // opaque is only the template. Each opened stream gets its own position on the heap, and
    // CloseMem frees it.
    return new MemoryStream{base->data, base->size, 0};
}
uLong ReadMem(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    // A read past the end is shortened, and minizip learns of it from the count returned.
    size_t n = std::min<size_t>(size, s->size - s->pos);
    std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return static_cast<uLong>(n);
}
uLong WriteMem(voidpf, voidpf, const void*, uLong) { return 0; }
long TellMem(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemoryStream*>(stream)->pos); }
long SeekMem(voidpf, voidpf stream, uLong offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    size_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? s->pos : s->size;
    size_t target = base + offset;
    if (target > s->size) return -1;
    s->pos = target;
    return 0;
}
int CloseMem(voidpf, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}
int ErrorMem(voidpf, voidpf) { return 0; }

class ZipArchive : public SkinArchive {
public:
    ZipArchive(const void* data, size_t size) : base_{static_cast<const unsigned char*>(data), size, 0} {
        funcs_.zopen_file = OpenMem;
        funcs_.zread_file = ReadMem;
        funcs_.zwrite_file = WriteMem;
        funcs_.ztell_file = TellMem;
        funcs_.zseek_file = SeekMem;
        funcs_.zclose_file = CloseMem;
        funcs_.zerror_file = ErrorMem;
        // Must be set before unzOpen2, which calls OpenMem with it. The file name passed there is
        // ignored.
        funcs_.opaque = &base_;
        zip_ = unzOpen2("skin.zip", &funcs_);
    }
    ~ZipArchive() override {
        if (zip_) unzClose(zip_);
    }
    bool ok() const { return zip_ != nullptr; }

    // Although const, this moves the current entry inside zip_, so calls on one archive must not
    // overlap. After a false result bytes may already have been changed.
    bool Read(const std::string& path, std::string& bytes) const override {
        // Case-insensitive like the file system the skins come from (2 = no case).
        if (unzLocateFile(zip_, path.c_str(), 2) != UNZ_OK) return false;
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
        if (unzOpenCurrentFile(zip_) != UNZ_OK) return false;
        bytes.assign(info.uncompressed_size, '\0');
        int got = info.uncompressed_size
                      ? unzReadCurrentFile(zip_, bytes.data(), static_cast<unsigned>(bytes.size()))
                      : 0;
        int closed = unzCloseCurrentFile(zip_);  // checks the CRC
        // Success needs both the full length and a clean close; an empty file passes with got at
        // 0.
        return got == static_cast<int>(bytes.size()) && closed == UNZ_OK;
    }

private:
    MemoryStream base_;
    zlib_filefunc_def funcs_{};
    unzFile zip_ = nullptr;
};

}  // namespace

std::unique_ptr<SkinArchive> OpenZipArchive(const void* data, size_t size) {
    if (!data || size < 22) return nullptr;
    auto zip = std::make_unique<ZipArchive>(data, size);
    // Read does not check zip_, so an archive that failed to open must not be handed out.
    if (!zip->ok()) return nullptr;
    return zip;
}

}  // namespace toolkit::core
