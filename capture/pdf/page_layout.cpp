/*
 * Finds the pictures a PDF page draws and paints them onto one canvas. A reader walks the content
 * stream, keeps the current matrix up to date and records each picture with the matrix in force
 * when it is drawn; forms are read by a nested reader that adds to the same list. Composing then
 * takes that list in drawing order, picks one resolution for the page, decodes every picture and
 * samples each into its place. Page coordinates are in points with y going up, while canvas rows
 * go down.
 */
#include "page_layout.h"

#include <algorithm>
#include <cmath>

#include "pdf_pages.h"
#include "picture_streams.h"

namespace kova::pdf {
namespace {

// The page itself is depth 0, so forms nest up to eight deep. This also ends a form that draws
// itself.
constexpr int kMaxFormDepth = 8;
constexpr int kMaxSavedStates = 256;
// Counts operands as well as operators, over the page and all its forms together.
constexpr size_t kMaxContentObjects = 2'000'000;
// Finer than any scanner gives for reading: a tiny placement of a large
// picture would otherwise make a huge canvas.
constexpr double kMaxComposedDotsPerInch = 600;

// Follows q, Q, cm and Do through a content stream.
class PlacementReader : public QPDFObjectHandle::ParserCallbacks {
public:
    PlacementReader(QPDFObjectHandle resources, PlacementMatrix start, int depth, size_t& budget,
                    std::vector<PlacedPicture>& found)
        : resources_(resources), ctm_(start), depth_(depth), budget_(budget), found_(found) {}

    void handleObject(QPDFObjectHandle obj) override {
        // terminateParsing throws, so the decrement below is not reached at zero and the count
        // cannot wrap. When a nested form uses up the budget, the outer reader stops at its own
        // next object.
        if (budget_ == 0) terminateParsing();
        --budget_;
        if (!obj.isOperator()) {
            operands_.push_back(obj);
            // Keeps only the latest eight operands, so a long run without an operator cannot grow
            // the list. The operators handled here need at most the last six.
            if (operands_.size() > 8) operands_.erase(operands_.begin());
            return;
        }
        const std::string op = obj.getOperatorValue();
        if (op == "q" && saved_.size() < kMaxSavedStates) saved_.push_back(ctm_);
        if (op == "Q" && !saved_.empty()) {
            // A Q without a matching q is ignored and leaves the matrix as it is.
            ctm_ = saved_.back();
            saved_.pop_back();
        }
        if (op == "cm") Concat();
        if (op == "Do" && !operands_.empty() && operands_.back().isName()) Draw(operands_.back().getName());
        operands_.clear();
    }
    void handleEOF() override {}

private:
    void Concat() {
        if (operands_.size() < 6) return;
        double m[6];
        for (int i = 0; i < 6; ++i) {
            // The operands of cm are the last six, whatever stands before them. If one is not a
            // number, the matrix stays unchanged.
            QPDFObjectHandle v = operands_[operands_.size() - 6 + i];
            if (!v.isNumber()) return;
            m[i] = v.getNumericValue();
        }
        // The new matrix applies before the current one. With a current scale of 2, a move by 10
        // becomes a move by 20 on the page.
        ctm_ = Then({m[0], m[1], m[2], m[3], m[4], m[5]}, ctm_);
    }

    void Draw(const std::string& name) {
        QPDFObjectHandle xobjects = resources_.isDictionary() ? resources_.getKey("/XObject") : QPDFObjectHandle();
        if (!xobjects.isDictionary()) return;
        QPDFObjectHandle xobject = xobjects.getKey(name);
        if (!xobject.isStream()) return;
        if (xobject.isImage(false)) {
            // The matrix is copied, so later cm and Q operators do not move a picture already
            // found.
            found_.push_back({xobject, ctm_});
            return;
        }
        QPDFObjectHandle dict = xobject.getDict();
        if (!dict.getKey("/Subtype").isNameAndEquals("/Form") || depth_ >= kMaxFormDepth) return;
        // Stays the identity when the form has no valid matrix.
        PlacementMatrix form;
        QPDFObjectHandle matrix = dict.getKey("/Matrix");
        if (matrix.isMatrix()) {
            const QPDFObjectHandle::Matrix m = matrix.getArrayAsMatrix();
            form = {m.a, m.b, m.c, m.d, m.e, m.f};
        }
        QPDFObjectHandle resources = dict.getKey("/Resources");
        // A form without its own resources looks names up in those of its caller. The nested
        // reader has its own matrix and saved states, so an unbalanced q or Q inside the form does
        // not disturb the caller.
        PlacementReader inner(resources.isDictionary() ? resources : resources_, Then(form, ctm_), depth_ + 1,
                              budget_, found_);
        QPDFObjectHandle::parseContentStream(xobject, &inner);
    }

    QPDFObjectHandle resources_;
    PlacementMatrix ctm_;
    int depth_;
    size_t& budget_;
    std::vector<PlacedPicture>& found_;
    std::vector<QPDFObjectHandle> operands_;
    std::vector<PlacementMatrix> saved_;
};

// Allows mirrored pictures, where a or d is negative, but no turn or slant beyond a millionth of
// the larger scale. It also ensures that a and d are not zero, which the divisions in ComposePage
// and Draw rely on.
bool Upright(const PlacementMatrix& m) {
    const double scale = std::max(std::fabs(m.a), std::fabs(m.d));
    return scale > 0 && std::fabs(m.b) <= scale * 1e-6 && std::fabs(m.c) <= scale * 1e-6 && m.a != 0 && m.d != 0;
}

// Draws a decoded picture onto the page canvas (a stencil mask paints only
// its black).
void Draw(const SamplePicture& picture, bool stencil, const PlacementMatrix& m, const QPDFObjectHandle::Rectangle& box,
          double pixelsPerPoint, SamplePicture& canvas) {
    // A negative a or d makes the picture extend left of or below its origin, so the edges are
    // sorted first.
    const double left = std::min(m.e, m.e + m.a), right = std::max(m.e, m.e + m.a);
    const double bottom = std::min(m.f, m.f + m.d), top = std::max(m.f, m.f + m.d);
    // Rounds outwards and clips to the canvas; the tests on u and v below then decide pixel by
    // pixel.
    const int x0 = std::max(0, static_cast<int>(std::floor((left - box.llx) * pixelsPerPoint)));
    const int x1 = std::min(canvas.width, static_cast<int>(std::ceil((right - box.llx) * pixelsPerPoint)));
    const int y0 = std::max(0, static_cast<int>(std::floor((box.ury - top) * pixelsPerPoint)));
    const int y1 = std::min(canvas.height, static_cast<int>(std::ceil((box.ury - bottom) * pixelsPerPoint)));
    for (int y = y0; y < y1; ++y) {
        // Maps the pixel's centre back into the unit square, where v = 1 is the picture's top
        // edge.
        const double v = (box.ury - (y + 0.5) / pixelsPerPoint - m.f) / m.d;
        // The range is half open, so a centre on the edge shared by two strips is not claimed
        // twice when both are placed the same way up.
        if (v < 0 || v >= 1) continue;
        // v = 0 would give the row just past the last one, hence the limit. In a picture of 100
        // rows, v = 0.995 reads row 0.
        const int sy = std::min(picture.height - 1, static_cast<int>((1 - v) * picture.height));
        for (int x = x0; x < x1; ++x) {
            const double u = (box.llx + (x + 0.5) / pixelsPerPoint - m.e) / m.a;
            if (u < 0 || u >= 1) continue;
            const int sx = std::min(picture.width - 1, static_cast<int>(u * picture.width));
            const uint8_t* from = picture.samples.data() + (static_cast<size_t>(sy) * picture.width + sx) * picture.channels;
            if (stencil && from[0] >= 128) continue;
            uint8_t* to = canvas.samples.data() + (static_cast<size_t>(y) * canvas.width + x) * canvas.channels;
            // A grey picture repeats its single sample over all the canvas channels.
            for (int k = 0; k < canvas.channels; ++k) to[k] = from[picture.channels == 1 ? 0 : k];
        }
    }
}

}  // namespace

PlacementMatrix Then(const PlacementMatrix& m, const PlacementMatrix& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

std::vector<PlacedPicture> PicturesOnPage(QPDFPageObjectHelper& page) {
    std::vector<PlacedPicture> found;
    size_t budget = kMaxContentObjects;
    PlacementReader reader(page.getAttribute("/Resources", false), {}, 0, budget, found);
    page.parseContents(&reader);
    return found;
}

bool NeedsComposing(const std::vector<PlacedPicture>& pictures, const QPDFObjectHandle::Rectangle& box) {
    if (pictures.size() < 2) return false;
    const double pageArea = std::fabs((box.urx - box.llx) * (box.ury - box.lly));
    // The determinant is the area the unit square covers on the page. On a page of 600 by 800
    // points, one picture of 432000 square points or more is enough to prevent composing.
    for (const PlacedPicture& p : pictures)
        if (std::fabs(p.matrix.a * p.matrix.d - p.matrix.b * p.matrix.c) >= 0.9 * pageArea) return false;
    return true;
}

bool ComposePage(const std::vector<PlacedPicture>& pictures, const QPDFObjectHandle::Rectangle& box,
                 SamplePicture& page, std::string& unreadableCoding) {
    unreadableCoding.clear();
    const double width = box.urx - box.llx, height = box.ury - box.lly;
    if (width <= 0 || height <= 0) return false;
    double pixelsPerPoint = 0;
    for (const PlacedPicture& p : pictures) {
        if (!Upright(p.matrix)) return false;
        QPDFObjectHandle dict = QPDFObjectHandle(p.image).getDict();
        // Pixels per point on each axis: 1700 pixels across 612 points give about 2.78, which is
        // 200 dots per inch. The largest value wins, so the sharpest picture sets the scale.
        pixelsPerPoint = std::max({pixelsPerPoint, IntegerOf(dict, "/Width", 0) / std::fabs(p.matrix.a),
                                   IntegerOf(dict, "/Height", 0) / std::fabs(p.matrix.d)});
    }
    // The canvas stays inside the picture limits.
    const double most = std::sqrt(static_cast<double>(kMaxPagePixels) / (width * height));
    // Pixels grow with the square of the scale, hence the root above. The sides are limited
    // separately because a long, narrow page can keep within the area and still be too long.
    pixelsPerPoint = std::min({pixelsPerPoint, most, kMaxPictureSide / width, kMaxPictureSide / height,
                               kMaxComposedDotsPerInch / 72});
    page.width = std::max(1, static_cast<int>(std::lround(width * pixelsPerPoint)));
    page.height = std::max(1, static_cast<int>(std::lround(height * pixelsPerPoint)));
    page.dotsPerInch = std::max(1, static_cast<int>(std::lround(pixelsPerPoint * 72)));
    // All pictures are decoded before any is painted, because a single colour picture makes the
    // whole canvas three channels.
    std::vector<SamplePicture> decoded(pictures.size());
    page.channels = 1;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!DecodePicture(pictures[i].image, decoded[i], unreadableCoding)) return false;
        if (decoded[i].channels == 3) page.channels = 3;
    }
    page.samples.assign(static_cast<size_t>(page.width) * page.height * page.channels, 255);
    // Later pictures cover earlier ones, so the list order must be kept.
    for (size_t i = 0; i < pictures.size(); ++i)
        Draw(decoded[i], BoolOf(QPDFObjectHandle(pictures[i].image).getDict(), "/ImageMask"), pictures[i].matrix, box,
             pixelsPerPoint, page);
    return true;
}

}  // namespace kova::pdf
