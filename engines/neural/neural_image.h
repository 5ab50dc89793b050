// Pictures and tensors of the neural reader: the 8-bit grey page, resizing,
// and the normalised planes the detector and the line recognizer take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova::neural {

// 8-bit grey, 0 black, 255 white, rows without padding.
struct GreyImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    GreyImage() = default;
    GreyImage(int w, int h, uint8_t fill = 255) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    bool Empty() const { return width <= 0 || height <= 0; }
    uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A float tensor in channel, row, column order (batch of one).
struct Tensor {
    std::vector<int64_t> shape;  // 1, C, H, W
    std::vector<float> values;
};

// Bilinear sample with the border repeated.
float Sample(const GreyImage& image, float x, float y);

GreyImage Resize(const GreyImage& image, int width, int height);

// The detector's input size: at most 70 % of a `limit` × `limit` square in
// pixels and four limits on a side, both sides rounded to multiples of 32
// (at least 32). Pictures are never enlarged beyond the rounding.
struct DetectorSize {
    int width = 0, height = 0;
    float scaleX = 1, scaleY = 1;  // detector pixels per picture pixel
};
DetectorSize DetectorSizeFor(int width, int height, int limit);

// The detector's input: three equal planes normalised with the ImageNet
// means and deviations the models were trained with.
Tensor DetectorTensor(const GreyImage& image, const DetectorSize& size);

// The line recognizer's input: the line scaled to `height` (aspect kept, at
// most `maxWidth`), (x/255 − 0.5)/0.5 in three planes, padded with zeros to
// at least `minWidth`. `usedWidth` receives the width the line occupies.
Tensor LineTensor(const GreyImage& line, int height, int minWidth, int maxWidth, int* usedWidth);

// A line too long for the recognizer's widest input cut into pieces of at most
// `maxPieceWidth` columns: each cut falls on the column most like the line's
// ground (its border pixels) in the last quarter of a piece, so a gap
// between characters rather than a stroke is cut. Returns the pieces' left
// edges, the first 0; one piece when the line fits.
std::vector<int> LinePieceStarts(const GreyImage& line, int maxPieceWidth);
GreyImage Columns(const GreyImage& image, int left, int right);

// The rectangle [left, right) × [top, bottom) of `picture`, which must hold it.
GreyImage Cut(const GreyImage& picture, int left, int top, int right, int bottom);

}  // namespace kova::neural
