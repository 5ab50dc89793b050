#include "page_reader.h"

#include <algorithm>

#include "layout/text_frames.h"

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

// Filled bars with light text (title bars, buttons, table heads) are turned
// into dark text on light ground before the layout analysis, which takes
// a dark area for a picture otherwise. A bar is a low, wide, nearly solid
// area of dark grid cells; pictures are taller, headlines are not solid.
constexpr int kBarCell = 8;
constexpr int kTallestBar = 80;
constexpr int kDarkCell = 110;

void LightenDarkBars(std::vector<uint8_t>& pixels, int w, int h) {
    const int gw = (w + kBarCell - 1) / kBarCell, gh = (h + kBarCell - 1) / kBarCell;
    std::vector<uint8_t> dark(size_t(gw) * gh, 0);
    for (int gy = 0; gy < gh; ++gy)
        for (int gx = 0; gx < gw; ++gx) {
            long sum = 0, n = 0;
            for (int y = gy * kBarCell; y < std::min(h, (gy + 1) * kBarCell); ++y)
                for (int x = gx * kBarCell; x < std::min(w, (gx + 1) * kBarCell); ++x, ++n) sum += pixels[size_t(y) * w + x];
            dark[size_t(gy) * gw + gx] = n > 0 && sum < long(kDarkCell) * n;
        }
    std::vector<int> seen(dark.size(), 0), stack;
    for (size_t start = 0; start < dark.size(); ++start) {
        if (!dark[start] || seen[start]) continue;
        int left = gw, right = -1, top = gh, bottom = -1, cells = 0;
        stack.assign(1, int(start));
        seen[start] = 1;
        while (!stack.empty()) {
            int cell = stack.back();
            stack.pop_back();
            ++cells;
            int cx = cell % gw, cy = cell / gw;
            left = std::min(left, cx), right = std::max(right, cx), top = std::min(top, cy), bottom = std::max(bottom, cy);
            const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int nx = cx + dx[k], ny = cy + dy[k];
                if (nx < 0 || ny < 0 || nx >= gw || ny >= gh) continue;
                size_t next = size_t(ny) * gw + nx;
                if (dark[next] && !seen[next]) seen[next] = 1, stack.push_back(int(next));
            }
        }
        const int cw = right - left + 1, ch = bottom - top + 1;
        const bool bar = ch >= 2 && ch * kBarCell <= kTallestBar && cw >= 3 * ch && cells * 10 >= cw * ch * 7;
        if (!bar) continue;
        const int x0 = left * kBarCell, x1 = std::min(w, (right + 1) * kBarCell);
        const int y0 = top * kBarCell, y1 = std::min(h, (bottom + 1) * kBarCell);
        // Inverted and stretched so that the bar's ground becomes white.
        int histogram[256] = {};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ++histogram[pixels[size_t(y) * w + x]];
        int ground = 0;
        for (int v = 1; v < 256; ++v)
            if (histogram[v] > histogram[ground]) ground = v;
        const int range = std::max(1, 255 - ground);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t& v = pixels[size_t(y) * w + x];
                v = static_cast<uint8_t>(std::clamp((255 - v) * 255 / range, 0, 255));
            }
    }
}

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
    // The ground is the commonest colour of the rectangle's edge. Light text
    // on a dark ground (title bars, buttons) is turned into dark text on
    // light ground, which is what the recogniser reads. (The mean of a tight
    // box around light text says little: the text itself is light.)
    int histogram[256] = {};
    for (int x = rect.left; x < rect.right; ++x) ++histogram[PixelAt(page, x, rect.top)], ++histogram[PixelAt(page, x, rect.bottom - 1)];
    for (int y = rect.top; y < rect.bottom; ++y) ++histogram[PixelAt(page, rect.left, y)], ++histogram[PixelAt(page, rect.right - 1, y)];
    int commonest = 255;
    for (int v = 0; v < 256; ++v)
        if (histogram[v] > histogram[commonest]) commonest = v;
    ground.invert = commonest < 128;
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

bool LayoutOfRectangle(const PageSource& page, Rect rect, std::vector<LayoutBox>& boxes) {
    boxes.clear();
    if (!ClampToPage(page, rect)) return true;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    std::vector<uint8_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        uint8_t* out = &pixels[size_t(y) * w];
        if (page.grey) {
            std::copy(page.grey[rect.top + y] + rect.left, page.grey[rect.top + y] + rect.right, out);
        } else {
            for (int x = 0; x < w; ++x) out[x] = PixelAt(page, rect.left + x, rect.top + y);
        }
    }
    LightenDarkBars(pixels, w, h);
    kova::layout::EraseTextFrames(pixels.data(), w, h, w);
    GreyPicture picture{pixels.data(), w, h, w, page.dpi};
    if (!AnalyseLayout(picture, boxes)) return false;
    // Line boxes hug the ink; a little room keeps the edge strokes whole.
    constexpr int kSide = 3, kAbove = 1;
    for (LayoutBox& box : boxes) {
        box.left = std::clamp(box.left + rect.left - kSide, rect.left, rect.right);
        box.right = std::clamp(box.right + rect.left + kSide, rect.left, rect.right);
        box.top = std::clamp(box.top + rect.top - kAbove, rect.top, rect.bottom);
        box.bottom = std::clamp(box.bottom + rect.top + kAbove, rect.top, rect.bottom);
    }
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [](const LayoutBox& b) { return b.right <= b.left || b.bottom <= b.top; }),
                boxes.end());
    return true;
}

bool ReadRectangle(const std::string& languages, const PageSource& page, Rect rect,
                   ReadMode mode, std::vector<Glyph>& glyphs) {
    glyphs.clear();
    if (!ClampToPage(page, rect)) return ModelsInstalled(languages);
    Ground ground = MeasureGround(page, rect);
    int thickness = mode == ReadMode::kVerticalBlock ? rect.right - rect.left : rect.bottom - rect.top;
    int scale = 1;
    if ((mode == ReadMode::kLine || mode == ReadMode::kMixedLine) && ground.inkRows > 0 &&
        ground.inkRows < kSmallText)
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
