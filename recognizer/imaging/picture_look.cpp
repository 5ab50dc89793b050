/*
 * Expands the packed pixel rows of a decoded block to three bytes per pixel. 24-bit rows are
 * copied as they are; depths of 1 to 8 bits go through PixelValue, then through the palette or a
 * grey ramp. For other depths rgb is left zeroed and reason is filled in.
 */
#include "picture_look.h"

namespace kova::imaging {

bool PictureToRgb(const ImageFileReader& reader, const ImageBlock& block, std::vector<uint8_t>& rgb,
                  std::string& reason) {
  const uint32_t w = reader.width(), h = reader.height(), bpp = reader.bitsPerPixel();
  const uint32_t photometric = reader.photometric();
  // Rows end on whole bytes: 13 pixels of 1 bit take (13 + 7) / 8 = 2.
  const size_t rowBytes = (size_t(w) * bpp + 7) / 8;
  const uint8_t* pixels = block.pixels();
  rgb.assign(size_t(w) * h * 3, 0);
  if (bpp == 24) {
    for (size_t y = 0; y < h; ++y)
      for (size_t i = 0; i < size_t(w) * 3; ++i) rgb[y * w * 3 + i] = pixels[y * rowBytes + i];
    return true;
  }
  // Zero bits would make maxValue 0, the divisor of the grey ramp.
  if (bpp == 0 || bpp > 8) {
    reason = "cannot show " + std::to_string(bpp) + "-bit pictures";
    return false;
  }
  const uint32_t maxValue = (1u << bpp) - 1;
  // A colour table, where the file has one, decides the look; else the
  // photometric code does.
  const std::vector<uint8_t>& palette = reader.palette();
  // A palette too short for the largest value is ignored, so no lookup runs past its end.
  const bool usePalette = palette.size() >= 3 * (size_t(maxValue) + 1);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = pixels + y * rowBytes;
    for (size_t x = 0; x < w; ++x) {
      const uint32_t v = PixelValue(row, x, bpp);
      uint8_t* out = &rgb[(y * w + x) * 3];
      if (usePalette) {
        out[0] = palette[3 * v];
        out[1] = palette[3 * v + 1];
        out[2] = palette[3 * v + 2];
      } else {
        // At 4 bits, 5 becomes 5 * 255 / 15 = 85, or 170 where white is zero.
        uint32_t grey = v * 255 / maxValue;
        if (photometric == kPhotometricWhiteIsZero) grey = 255 - grey;
        out[0] = out[1] = out[2] = uint8_t(grey);
      }
    }
  }
  return true;
}

}  // namespace kova::imaging
