/*
 * Allocates and frees the zeroed buffer that an ImageBlock owns, never smaller than the header, so
 * that header() stays inside it even for a tiny request.
 */
#include "image_block.h"

#include <cstdlib>
#include <new>

namespace kova::imaging {

std::unique_ptr<ImageBlock> ImageBlock::Allocate(size_t size) {
  if (size < kImageBlockHeaderSize) size = kImageBlockHeaderSize;
  auto* data = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!data) return nullptr;
  auto* block = new (std::nothrow) ImageBlock(data, size);
  if (!block) {
    std::free(data);
    return nullptr;
  }
  return std::unique_ptr<ImageBlock>(block);
}

ImageBlock::~ImageBlock() { std::free(data_); }

}  // namespace kova::imaging
