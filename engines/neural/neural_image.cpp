/*
 * Prepares grey pictures for the neural models: it scales them, cuts them and turns them into
 * normalised float planes. DetectorSizeFor chooses a size with its scale factors, and
 * DetectorTensor resizes to that size. For the recognizer, LinePieceStarts and Columns split an
 * overlong line before LineTensor scales each piece to a fixed height. The functions share no
 * changing state, so threads may call them together on pictures that nobody is writing to.
 */
#include "neural_image.h"

#include <algorithm>
#include <cmath>

namespace kova::neural {

float Sample(const GreyImage& image, float x, float y) {
    if (image.Empty()) return 255.f;
    x = std::clamp(x, 0.f, float(image.width - 1));
    y = std::clamp(y, 0.f, float(image.height - 1));
    int x0 = int(x), y0 = int(y);
    int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
    float fx = x - float(x0), fy = y - float(y0);
    float top = image.At(x0, y0) * (1 - fx) + image.At(x1, y0) * fx;
    float bottom = image.At(x0, y1) * (1 - fx) + image.At(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

GreyImage Resize(const GreyImage& image, int width, int height) {
    GreyImage out(std::max(width, 0), std::max(height, 0));
    if (out.Empty() || image.Empty()) return out;
    const float sx = float(image.width) / float(width), sy = float(image.height) / float(height);
    // Shrinking by more than two averages the source pixels a target pixel
    // covers, so thin strokes of small text are not lost between samples.
    const int boxX = std::max(1, int(sx)), boxY = std::max(1, int(sy));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float value;
            if (boxX == 1 && boxY == 1) {
                // Pixel centres are matched, not corners: at sx = 1.5 target column 0 samples
                // source position 0.5 × 1.5 − 0.5 = 0.25. Without the halves the result would be
                // shifted against the source.
                value = Sample(image, (float(x) + 0.5f) * sx - 0.5f, (float(y) + 0.5f) * sy - 0.5f);
            } else {
                // The box starts inside the picture and is cut at its edge, so it holds at least
                // one pixel and the division below is never by zero.
                int x0 = std::min(int(float(x) * sx), image.width - 1);
                int y0 = std::min(int(float(y) * sy), image.height - 1);
                int x1 = std::min(x0 + boxX, image.width), y1 = std::min(y0 + boxY, image.height);
                int sum = 0;
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) sum += image.At(xx, yy);
                value = float(sum) / float((x1 - x0) * (y1 - y0));
            }
            out.At(x, y) = uint8_t(std::lround(std::clamp(value, 0.f, 255.f)));
        }
    return out;
}

DetectorSize DetectorSizeFor(int width, int height, int limit) {
    DetectorSize size;
    // The zero size returned here makes DetectorTensor answer with an empty tensor.
    if (width <= 0 || height <= 0 || limit < 32) return size;
    // A pixel budget rather than a bound on the longer side: a page keeps
    // the size it had under a limit × limit square's 70 %, while a long strip
    // (a wide line, a tall scrolling capture) keeps text tall enough to be
    // found. No side exceeds four limits.
    const double budget = 0.7 * double(limit) * double(limit);
    const double longer = double(std::max(width, height));
    // With limit 960 the budget is 645120 pixels; a 1240 × 1754 page gets a scale of about 0.545
    // and, after rounding, 672 × 960.
    double scale = std::min({1.0, std::sqrt(budget / (double(width) * double(height))), 4.0 * limit / longer});
    const int cap = std::max(32, 4 * limit / 32 * 32);
    auto round32 = [&](double v) { return std::min(cap, std::max(32, int(std::lround(v / 32.0)) * 32)); };
    size.width = round32(width * scale);
    size.height = round32(height * scale);
    // Rounding changes each side a little differently, so the factors are taken from the final
    // size: about 0.542 across and 0.547 down for that page.
    size.scaleX = float(size.width) / float(width);
    size.scaleY = float(size.height) / float(height);
    return size;
}

Tensor DetectorTensor(const GreyImage& image, const DetectorSize& size) {
    static const float kMean[3] = {0.485f, 0.456f, 0.406f};
    static const float kDeviation[3] = {0.229f, 0.224f, 0.225f};
    Tensor t;
    if (image.Empty() || size.width <= 0 || size.height <= 0) return t;
    GreyImage scaled = Resize(image, size.width, size.height);
    const size_t plane = size_t(size.width) * size_t(size.height);
    t.shape = {1, 3, size.height, size.width};
    t.values.resize(plane * 3);
    for (int c = 0; c < 3; ++c)
        for (size_t i = 0; i < plane; ++i)
            t.values[size_t(c) * plane + i] = (float(scaled.pixels[i]) / 255.f - kMean[c]) / kDeviation[c];
    return t;
}

Tensor LineTensor(const GreyImage& line, int height, int minWidth, int maxWidth, int* usedWidth) {
    Tensor t;
    if (usedWidth) *usedWidth = 0;
    if (line.Empty() || height <= 0) return t;
    double ratio = double(line.width) / double(line.height);
    // A 600 × 40 line at height 48 becomes 720 wide; with a maxWidth of 320 it is squeezed to 320.
    int width = std::clamp(int(std::ceil(height * ratio)), 1, std::max(1, maxWidth));
    int padded = std::max(width, minWidth);
    GreyImage scaled = Resize(line, width, height);
    const size_t plane = size_t(padded) * size_t(height);
    t.shape = {1, 3, height, padded};
    // Zero is the middle grey in these units, where black is −1 and white 1.
    t.values.assign(plane * 3, 0.f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = (float(scaled.At(x, y)) / 255.f - 0.5f) / 0.5f;
            for (int c = 0; c < 3; ++c) t.values[size_t(c) * plane + size_t(y) * size_t(padded) + size_t(x)] = v;
        }
    if (usedWidth) *usedWidth = width;
    return t;
}

std::vector<int> LinePieceStarts(const GreyImage& line, int maxPieceWidth) {
    std::vector<int> starts{0};
    if (line.Empty() || maxPieceWidth < 4 || line.width <= maxPieceWidth) return starts;
    // The ground: the mean of the top and bottom rows.
    double ground = 0;
    for (int x = 0; x < line.width; ++x) ground += line.At(x, 0) + line.At(x, line.height - 1);
    ground /= 2.0 * line.width;
    auto cost = [&](int x) {
        double sum = 0;
        for (int y = 0; y < line.height; ++y) sum += std::abs(double(line.At(x, y)) - ground);
        return sum;
    };
    int start = 0;
    while (line.width - start > maxPieceWidth) {
        // For pieces of 100 the first cut is sought in columns 75 to 100, so every cut moves on by
        // at least three quarters of a piece and the loop ends.
        int from = start + maxPieceWidth - maxPieceWidth / 4, to = start + maxPieceWidth;
        int best = to;
        double bestCost = cost(std::min(to, line.width - 1));
        // Going leftwards with a strict comparison keeps the rightmost of equally blank columns: a
        // blank line of 250 columns is cut at 100 and 200.
        for (int x = to - 1; x >= from; --x) {
            double c = cost(x);
            if (c < bestCost) bestCost = c, best = x;
        }
        start = best;
        starts.push_back(start);
    }
    return starts;
}

GreyImage Columns(const GreyImage& image, int left, int right) {
    // A right edge before the left one gives a picture of no columns.
    left = std::clamp(left, 0, image.width), right = std::clamp(right, left, image.width);
    GreyImage out(right - left, image.height);
    for (int y = 0; y < image.height && out.width > 0; ++y)
        std::copy_n(image.pixels.begin() + (ptrdiff_t(y) * image.width + left), out.width,
                    out.pixels.begin() + ptrdiff_t(y) * out.width);
    return out;
}

// Nothing is clamped here, unlike in Columns; NeuralReader::Read clamps its rectangle before
// calling.
GreyImage Cut(const GreyImage& picture, int left, int top, int right, int bottom) {
    GreyImage out(right - left, bottom - top);
    for (int y = top; y < bottom; ++y)
        std::copy_n(picture.pixels.begin() + (ptrdiff_t(y) * picture.width + left), right - left,
                    out.pixels.begin() + ptrdiff_t(y - top) * out.width);
    return out;
}

}  // namespace kova::neural
