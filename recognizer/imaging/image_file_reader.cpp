/*
 * Holds what the format readers share: opening the source, recording failures, packing the size
 * and format words, and allocating the result. A derived constructor parses its header into the
 * protected fields; its ReadImage then calls ReadAllowed and AllocateBlock, which relies on those
 * fields being final. Failures go through Fail, which keeps a flag and a text.
 */
#include "image_file_reader.h"

#include <atomic>
#include <cctype>

namespace kova::imaging {

namespace {

// expected must be upper case, since only the path's letters are converted: "a.Gif" matches "GIF",
// "a.gifx" fails on length.
bool ExtensionIs(const std::string& path, const char* expected) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  size_t n = 0;
  for (; expected[n]; ++n) {
    if (n >= ext.size() || std::toupper(static_cast<unsigned char>(ext[n])) != expected[n]) return false;
  }
  return n == ext.size();
}

}  // namespace

ImageFileReader::ImageFileReader(const std::string& path, uint32_t openMode, const char* expectedExtension)
    : openMode_(openMode) {
  // The path field of the reader holds 180 bytes with its terminator.
  if (path.size() >= 180) throw FileOpenError(path);
  Open(path, openMode);
  extensionMatches_ = ExtensionIs(path, expectedExtension);
}

ImageFileReader::ImageFileReader(const uint8_t* data, size_t size, const char* expectedExtension)
    : openMode_(kOpenShareDenyWrite) {
  OpenMemory(data, size);
  extensionMatches_ = true;
}

ImageFileReader::~ImageFileReader() = default;

uint32_t ImageFileReader::GetSizeWord() const { return (width_ & 0xFFFF) | (height_ << 16); }

uint32_t ImageFileReader::GetFormatWord() const {
  // An open 24-bit uncompressed BMP with a matching extension gives 1 + 2 + 96 + 512 + 1024 =
  // 1635.
  return (IsOpen() ? 1u : 0u) | (extensionMatches_ ? 2u : 0u) | ((bitsPerPixel_ & 0x3F) << 2) |
         ((photometric_ & 3) << 8) | (compression_ << 10);
}

void ImageFileReader::CloseImageFile() { Close(); }

bool ImageFileReader::Fail(const char* text) {
  error_ = true;
  errorText_ = text;
  return false;
}

bool ImageFileReader::ReadAllowed() {
  // Returns without calling Fail, so the text of the earlier failure survives.
  if (error_) return false;
  if (!IsOpen()) return Fail("no file opened .");
  if (openMode_ & (kOpenWrite | kOpenCreate)) return Fail("file reading not allowed .");
  return true;
}

namespace {
std::atomic<size_t> blockLimit{kMaxImageBlockBytes};
}  // namespace

size_t MaxImageBlockBytes() { return blockLimit.load(std::memory_order_relaxed); }
void SetMaxImageBlockBytes(size_t bytes) { blockLimit.store(bytes, std::memory_order_relaxed); }

ImageBlockHandle ImageFileReader::AllocateBlock(size_t paletteEntries) {
  size_t size = kImageBlockHeaderSize + RowBytes() * height_ + 3 * paletteEntries;
  // A size over the limit is never requested and reports the same error as a failed allocation.
  ImageBlockHandle block = size <= MaxImageBlockBytes() ? ImageBlock::Allocate(size) : nullptr;
  if (!block) {
    Fail("error allocating memory .");
    return nullptr;
  }
  WriteBlockHeader(*block);
  return block;
}

void ImageFileReader::WriteBlockHeader(ImageBlock& block) {
  ImageBlockHeader& h = block.header();
  h.tag[0] = 'C';
  h.tag[1] = 'L';
  // The open and extension bits give way to the samples per pixel; the higher bits stay.
  h.formatWord = (samplesPerPixel_ & 3) | (GetFormatWord() & ~3u);
  h.sizeWord = GetSizeWord();
  h.resolutionUnit = resolutionUnit_;
  h.xResolutionNumerator = xResolutionNumerator_;
  h.xResolutionDenominator = xResolutionDenominator_;
  h.yResolutionNumerator = yResolutionNumerator_;
  h.yResolutionDenominator = yResolutionDenominator_;
}

}  // namespace kova::imaging
