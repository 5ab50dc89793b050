// The orientation tag's turn and the background of a transparent picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "local/picture_upright.h"

using kova::local::BackgroundForTransparency;
using kova::local::GreyOnBackground;
using kova::local::TurnForOrientation;
using kova::local::UprightTurn;

namespace {

// A picture of letters, one per pixel, rows separated by '/'.
struct Letters {
    int width = 0, height = 0;
    std::string pixels;
    explicit Letters(const std::string& rows) {
        height = 1;
        for (char c : rows)
            if (c == '/')
                ++height;
            else
                pixels += c;
        width = int(pixels.size()) / height;
    }
    Letters(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), ' ') {}
    char& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The turn as GDI+'s RotateFlip makes it: quarter turns clockwise, then the mirror.
Letters Turned(Letters p, const UprightTurn& turn) {
    for (int q = 0; q < turn.quarters; ++q) {
        Letters r(p.height, p.width);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) r.at(x, y) = p.at(y, p.height - 1 - x);
        p = r;
    }
    if (turn.mirror) {
        Letters m = p;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) m.at(x, y) = p.at(p.width - 1 - x, y);
        p = m;
    }
    return p;
}

}  // namespace

// The picture a person sees is "abc/def". Each tag says where the stored
// picture's first row and first column lie when it is seen; stored so, the
// turn must give "abc/def" back.
TEST(PictureUpright, EachOrientationTagTurnsTheStoredPictureUpright) {
    const struct {
        unsigned tag;
        const char* stored;
    } cases[] = {
        {1, "abc/def"},       // first row at the top, first column at the left
        {2, "cba/fed"},       // top, right
        {3, "fed/cba"},       // bottom, right
        {4, "def/abc"},       // bottom, left
        {5, "ad/be/cf"},      // left, top
        {6, "cf/be/ad"},      // right, top: a phone held upright
        {7, "fc/eb/da"},      // right, bottom
        {8, "da/eb/fc"},      // left, bottom
        {0, "abc/def"},       // no tag or a value the standard does not have: as stored
        {9, "abc/def"},
        {65535, "abc/def"},
    };
    for (const auto& c : cases) {
        const UprightTurn turn = TurnForOrientation(c.tag);
        const Letters upright = Turned(Letters(c.stored), turn);
        EXPECT_EQ(upright.pixels, "abcdef") << "tag " << c.tag;
        EXPECT_EQ(upright.width, 3) << "tag " << c.tag;
        EXPECT_EQ(turn.SwapsSides(), c.tag >= 5 && c.tag <= 8) << "tag " << c.tag;
        EXPECT_EQ(turn.None(), c.tag < 2 || c.tag > 8) << "tag " << c.tag;
    }
}

TEST(PictureUpright, TransparentPictureGetsTheBackgroundItsInkStandsOutFrom) {
    using Pixel = std::vector<uint8_t>;  // B, G, R, A
    const Pixel clear{0, 0, 0, 0}, clearWhite{255, 255, 255, 0}, black{0, 0, 0, 255}, white{255, 255, 255, 255},
        red{0, 0, 255, 255}, yellow{0, 255, 255, 255}, faintWhite{255, 255, 255, 100}, grey{128, 128, 128, 255};
    const struct {
        const char* what;
        std::vector<Pixel> pixels;
        int background;  // -1: the colours are read as they are
    } cases[] = {
        {"black text on transparent", {clear, black, black, clear, clear, clear}, 255},
        {"white text on transparent", {clear, white, white, clear, clear, clear}, 0},
        {"black text, the transparent pixels stored white", {clearWhite, black, clearWhite, clearWhite}, 255},
        {"red logo text", {clear, red, red, clear}, 255},
        {"yellow logo text", {clear, yellow, yellow, clear}, 0},
        {"a pixel counts as much as it is opaque", {black, faintWhite, faintWhite, clear}, 255},
        {"light ink outweighs dark", {black, white, white, clear}, 0},
        {"every pixel opaque", {black, white, grey, red}, -1},
        {"alpha unset in a 32-bit bitmap", {clear, clearWhite, clear, clear}, -1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rows;
        for (const Pixel& p : c.pixels) rows.insert(rows.end(), p.begin(), p.end());
        // Two rows of half the pixels each, with two bytes of padding per row.
        const int width = int(c.pixels.size()) / 2;
        const std::ptrdiff_t stride = width * 4 + 2;
        std::vector<uint8_t> padded(size_t(stride) * 2, 0xEE);
        for (int y = 0; y < 2; ++y)
            std::copy_n(rows.begin() + y * width * 4, width * 4, padded.begin() + y * stride);
        const std::optional<uint8_t> background = BackgroundForTransparency(padded.data(), stride, width, 2);
        EXPECT_EQ(background ? int(*background) : -1, c.background) << c.what;
    }
}

TEST(PictureUpright, PixelIsBlendedWithTheBackgroundByItsAlpha) {
    const struct {
        uint8_t b, g, r, a, background, grey;
    } cases[] = {
        {90, 40, 200, 255, 255, 93},  // opaque: its own grey, exactly as an opaque picture's
        {1, 1, 1, 255, 0, 1},
        {0, 0, 0, 0, 255, 255},       // transparent: the background
        {255, 255, 255, 0, 0, 0},
        {0, 0, 0, 128, 255, 127},     // half-covered ink edge
        {255, 255, 255, 64, 0, 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GreyOnBackground(c.b, c.g, c.r, c.a, c.background), c.grey)
            << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << " on " << int(c.background);
}
