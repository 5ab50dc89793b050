// JPEG through libjpeg: the standard decompression sequence into 8-bit RGB;
// greyscale pictures come out as three equal components.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "readers.h"
#include "reader_message.h"

namespace kova::imaging {

namespace {

// Limits that keep hostile files from costing unbounded memory or time.
constexpr long kJpegMemoryLimit = 512L * 1024 * 1024;
constexpr int kMaxProgressiveScans = 1000;

// OnFatalError casts the jpeg_error_mgr pointer in info->err back to this type, so pub has to stay
// the first member.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // Kept here, where libjpeg holds a pointer, so it survives the jump.
  ImageBlockHandle block;
};

std::string FormatLibraryMessage(j_common_ptr info) {
  char buffer[JMSG_LENGTH_MAX] = {};
  info->err->format_message(info, buffer);
  return buffer;
}

// libjpeg does not allow error_exit to return, so control jumps back to the setjmp in ReadImage,
// which frees the decompressor and reports the failure.
[[noreturn]] void OnFatalError(j_common_ptr info) {
  ShowReaderMessage(FormatLibraryMessage(info), "JPEG Fatal Error", kMessageOk | kMessageIconError);
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Unlike OnFatalError this returns, so decoding carries on after a warning has been shown.
void OnOutputMessage(j_common_ptr info) {
  ShowReaderMessage(FormatLibraryMessage(info), "JPEG Error", kMessageOk | kMessageIconError);
}

// libjpeg calls this repeatedly while it works. A progressive file that reaches scan 1001 leaves
// through error_exit and so ends like any other fatal error.
void OnProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->progressive_mode && d->input_scan_number > kMaxProgressiveScans) {
    info->err->msg_code = JERR_NOT_COMPILED;  // "Requested feature was omitted at compile time"
    info->err->error_exit(info);
  }
}

}  // namespace

JpegFileReader::JpegFileReader(const std::string& path, uint32_t openMode)
    : ImageFileReader(path, openMode, "JPG") {
  // ReadImage widens grey rows to three samples, so these values hold for one-component files too.
  bitsPerPixel_ = 24;
  samplesPerPixel_ = 3;
  photometric_ = kPhotometricRgb;
  compression_ = kCompressionJpeg;
}

JpegFileReader::JpegFileReader(const uint8_t* data, size_t size) : ImageFileReader(data, size, "JPG") {
  bitsPerPixel_ = 24;
  samplesPerPixel_ = 3;
  photometric_ = kPhotometricRgb;
  compression_ = kCompressionJpeg;
}

ImageBlockHandle JpegFileReader::ReadImage() {
  if (!ReadAllowed()) return nullptr;
  if (!Data() || Length() == 0) {
    ShowReaderMessage("JPEG :\nCan't open " + path() + "\n", nullptr, kMessageOk);
    return Fail("Error read jpeg file."), nullptr;
  }

  jpeg_decompress_struct info;
  ErrorManager errors;
  jpeg_progress_mgr progress;
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnFatalError;
  errors.pub.output_message = OnOutputMessage;
  // The direct call yields 0 and decoding goes on; a longjmp from OnFatalError lands here again
  // with 1. It has to come before the first libjpeg call that can fail.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return Fail("Error read jpeg file."), nullptr;
  }
  jpeg_create_decompress(&info);
  // This and info.progress are set after the create call, because that call sets up info.mem and
  // zeroes the other fields apart from err.
  info.mem->max_memory_to_use = kJpegMemoryLimit;
  progress.progress_monitor = OnProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, const_cast<unsigned char*>(Data()), static_cast<unsigned long>(Length()));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageWidth ||
      info.image_height > kMaxImageHeight ||
      (info.num_components != 1 && info.num_components != 3)) {
    jpeg_destroy_decompress(&info);
    return Fail("Error read jpeg file."), nullptr;
  }
  // Must sit between jpeg_read_header, which fills in a default, and jpeg_start_decompress, which
  // derives output_components from it: 1 for grey, 3 for RGB.
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  width_ = info.image_width;
  height_ = info.image_height;
  resolutionUnit_ = kResolutionDotsPerMetre;
  xResolutionNumerator_ = yResolutionNumerator_ = 300;
  xResolutionDenominator_ = yResolutionDenominator_ = 0;
  errors.block = AllocateBlock(0);
  if (!errors.block) {
    ShowReaderMessage("JpegFile :\nOut of memory", nullptr, kMessageOk | kMessageIconError);
    jpeg_destroy_decompress(&info);
    return Fail("Error read jpeg file."), nullptr;
  }
  jpeg_start_decompress(&info);
  const size_t rowBytes = RowBytes();
  uint8_t* pixels = errors.block->pixels();
  const bool grey = info.output_components == 1;
  // jpeg_read_scanlines advances output_scanline, so the row address is worked out before each
  // call. After an early break, jpeg_finish_decompress raises a fatal error for the missing rows.
  while (info.output_scanline < info.output_height) {
    uint8_t* row = pixels + rowBytes * info.output_scanline;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    // The decoder fills only the first width_ bytes of a grey row. With width 3, x = 2 fills bytes
    // 6 to 8, x = 1 bytes 3 to 5 and x = 0 bytes 0 to 2.
    if (grey) {
      // Spread the grey values from the right so nothing is overwritten early.
      for (size_t x = width_; x-- > 0;) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = row[x];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // A member of a local struct is not moved implicitly on return, hence the explicit move.
  return std::move(errors.block);
}

}  // namespace kova::imaging
