#include "page_reader.h"

#include <algorithm>

namespace kova::engines {
namespace {

uint8_t PixelAt(const PageSource& page, int x, int y) {
    if (page.grey) return page.grey[y][x];
    return (page.bits[y][x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
}

// Lines whose ink is lower than this are enlarged before reading: the
// recogniser reads small screen text far better at print size.
constexpr int kSmallText = 24;
constexpr int kTargetText = 40;

}  // namespace

bool ClampToPage(const PageSource& page, Rect& rect) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, page.width);
    rect.bottom = std::min(rect.bottom, page.height);
    return rect.right > rect.left && rect.bottom > rect.top && (page.bits || page.grey);
}

Ground MeasureGround(const PageSource& page, const Rect& rect) {
    Ground ground;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return ground;
    // Light text on a dark ground (title bars, buttons) is turned into dark
    // text on light ground, which is what the recogniser reads.
    long long sum = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) sum += PixelAt(page, x, y);
    ground.invert = sum < 128LL * w * h;
    // The ground is the commonest colour of the rectangle's edge.
    int histogram[256] = {};
    for (int x = rect.left; x < rect.right; ++x) ++histogram[PixelAt(page, x, rect.top)], ++histogram[PixelAt(page, x, rect.bottom - 1)];
    for (int y = rect.top; y < rect.bottom; ++y) ++histogram[PixelAt(page, rect.left, y)], ++histogram[PixelAt(page, rect.right - 1, y)];
    int commonest = 255;
    for (int v = 0; v < 256; ++v)
        if (histogram[v] > histogram[commonest]) commonest = v;
    ground.value = ground.invert ? 255 - commonest : commonest;
    // Rows holding ink: pixels clearly darker than the ground.
    int first = -1, last = -1;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            int v = PixelAt(page, x, y);
            if (ground.invert) v = 255 - v;
            if (v + 64 < ground.value) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    ground.inkRows = first < 0 ? 0 : last - first + 1;
    return ground;
}

Crop CropRectangle(const PageSource& page, const Rect& rect, int margin, int scale, const Ground& ground) {
    Crop crop;
    crop.originX = rect.left, crop.originY = rect.top, crop.margin = margin, crop.scale = scale;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    int outW = (w + 2 * margin) * scale, outH = (h + 2 * margin) * scale;
    // The margin takes the ground's colour, so the recogniser's own
    // threshold sees one ground around the text.
    crop.pixels.assign(size_t(outW) * outH, static_cast<uint8_t>(ground.value));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t v = PixelAt(page, rect.left + x, rect.top + y);
            if (ground.invert) v = static_cast<uint8_t>(255 - v);
            if (v == ground.value) continue;
            for (int sy = 0; sy < scale; ++sy) {
                uint8_t* out = &crop.pixels[size_t((y + margin) * scale + sy) * outW + (x + margin) * scale];
                std::fill(out, out + scale, v);
            }
        }
    }
    crop.picture = GreyPicture{crop.pixels.data(), outW, outH, outW, page.dpi * scale};
    return crop;
}

bool ReadRectangle(const std::string& languages, const PageSource& page, Rect rect,
                   ReadMode mode, std::vector<Glyph>& glyphs) {
    glyphs.clear();
    if (!ClampToPage(page, rect)) return ModelsInstalled(languages);
    Ground ground = MeasureGround(page, rect);
    int thickness = mode == ReadMode::kVerticalBlock ? rect.right - rect.left : rect.bottom - rect.top;
    int scale = 1;
    if (mode == ReadMode::kLine && ground.inkRows > 0 && ground.inkRows < kSmallText)
        scale = std::min(4, (kTargetText + ground.inkRows - 1) / ground.inkRows);
    int margin = std::clamp(thickness / 3, 4, 24);
    Crop crop = CropRectangle(page, rect, margin, scale, ground);
    if (!ReadText(languages, crop.picture, mode, glyphs)) return false;
    for (Glyph& g : glyphs) {
        auto back = [&](int v, int origin, int limit) {
            return std::clamp(v / crop.scale - crop.margin + origin, origin, limit);
        };
        g.left = back(g.left, rect.left, rect.right);
        g.right = back(g.right + crop.scale - 1, rect.left, rect.right);
        g.top = back(g.top, rect.top, rect.bottom);
        g.bottom = back(g.bottom + crop.scale - 1, rect.top, rect.bottom);
    }
    return true;
}

}  // namespace kova::engines
