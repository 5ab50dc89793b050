/*
 * Turns a detector's probability map into scored, rotated boxes in picture pixels, and fits the
 * same kind of rectangle to loose points. BoxesFromMap flood-fills each piece of pixels above the
 * threshold, then passes its edge pixels through ConvexHull and SmallestRectangle. MeanInside
 * scores the tight rectangle before it is grown, so the margin does not dilute the score.
 * Everything stays in map pixels until Corners yields a Quad, whose points are then divided by the
 * scale and clipped.
 */
#include "text_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kova::neural {

float Quad::Left() const { return std::min({p[0].x, p[1].x, p[2].x, p[3].x}); }
float Quad::Right() const { return std::max({p[0].x, p[1].x, p[2].x, p[3].x}); }
float Quad::Top() const { return std::min({p[0].y, p[1].y, p[2].y, p[3].y}); }
float Quad::Bottom() const { return std::max({p[0].y, p[1].y, p[2].y, p[3].y}); }
float Quad::Width() const { return std::hypot(p[1].x - p[0].x, p[1].y - p[0].y); }
float Quad::Height() const { return std::hypot(p[3].x - p[0].x, p[3].y - p[0].y); }

namespace {

// Twice the signed area of the triangle o, a, b: zero when the three are collinear, with the sign
// telling which way the path turns at a.
float Cross(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Monotone chain: one pass over the sorted points builds one side of the hull, a pass back builds
// the other. Turns of zero are popped too, so collinear input shrinks to its two end points.
std::vector<Point> ConvexHull(std::vector<Point> points) {
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) return points;
    std::vector<Point> hull(points.size() * 2);
    size_t k = 0;
    for (const Point& pt : points) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pt) <= 0) --k;
        hull[k++] = pt;
    }
    // The last point already ends the first chain, so this pass begins one before it. The bound
    // lower keeps the pops from eating into that finished chain.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The way back ends by pushing points[0] a second time; drop that copy.
    hull.resize(k - 1);
    return hull;
}

// Corners clockwise from the top left: the two upper ones by x, then the lower ones.
Quad OrderCorners(Point c[4]) {
    // The two smallest x make the left side and the other two the right; y then decides top and
    // bottom within each pair.
    std::sort(c, c + 4, [](const Point& a, const Point& b) { return a.x < b.x; });
    Quad q;
    Point leftTop = c[0].y <= c[1].y ? c[0] : c[1], leftBottom = c[0].y <= c[1].y ? c[1] : c[0];
    Point rightTop = c[2].y <= c[3].y ? c[2] : c[3], rightBottom = c[2].y <= c[3].y ? c[3] : c[2];
    q.p[0] = leftTop, q.p[1] = rightTop, q.p[2] = rightBottom, q.p[3] = leftBottom;
    return q;
}

// Length runs along (ux, uy) and breadth across it, so breadth may be the larger of the two.
struct RotatedRect {
    Point centre;
    float ux = 1, uy = 0;  // unit direction of the first side
    float length = 0, breadth = 0;
};

// A smallest enclosing rectangle has a side along some hull edge, so trying each edge's direction
// is enough.
RotatedRect SmallestRectangle(const std::vector<Point>& hull) {
    RotatedRect best;
    if (hull.empty()) return best;
    if (hull.size() == 1) {
        best.centre = hull[0];
        return best;
    }
    // Negative means nothing tried yet; zero would not do, since a two-point hull has a true area
    // of 0.
    float bestArea = -1;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Point& a = hull[i];
        const Point& b = hull[(i + 1) % hull.size()];
        float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (len == 0) continue;
        float ux = dx / len, uy = dy / len;
        float minU = 1e30f, maxU = -1e30f, minV = 1e30f, maxV = -1e30f;
        for (const Point& pt : hull) {
            // Coordinates in axes turned to the edge: u along it, v across it.
            float u = pt.x * ux + pt.y * uy, v = -pt.x * uy + pt.y * ux;
            minU = std::min(minU, u), maxU = std::max(maxU, u);
            minV = std::min(minV, v), maxV = std::max(maxV, v);
        }
        float area = (maxU - minU) * (maxV - minV);
        if (bestArea < 0 || area < bestArea) {
            bestArea = area;
            float cu = (minU + maxU) / 2, cv = (minV + maxV) / 2;
            // Turns the middle of the u and v ranges back into map axes.
            best.centre = Point{cu * ux - cv * uy, cu * uy + cv * ux};
            best.ux = ux, best.uy = uy;
            best.length = maxU - minU, best.breadth = maxV - minV;
        }
    }
    return best;
}

Quad Corners(const RotatedRect& r) {
    float hx = r.ux * r.length / 2, hy = r.uy * r.length / 2;     // along the first side
    float vx = -r.uy * r.breadth / 2, vy = r.ux * r.breadth / 2;  // across it
    Point c[4] = {{r.centre.x - hx - vx, r.centre.y - hy - vy}, {r.centre.x + hx - vx, r.centre.y + hy - vy},
                  {r.centre.x + hx + vx, r.centre.y + hy + vy}, {r.centre.x - hx + vx, r.centre.y - hy + vy}};
    return OrderCorners(c);
}

// Mean probability inside the rectangle, sampled at the map's pixel centres.
float MeanInside(const float* map, int width, int height, const RotatedRect& r) {
    Quad q = Corners(r);
    // A tilted rectangle can reach past the map even though its points do not, so the scanned
    // range is clamped to valid indices.
    int x0 = std::clamp(int(std::floor(q.Left())), 0, width - 1), x1 = std::clamp(int(std::ceil(q.Right())), 0, width - 1);
    int y0 = std::clamp(int(std::floor(q.Top())), 0, height - 1), y1 = std::clamp(int(std::ceil(q.Bottom())), 0, height - 1);
    double sum = 0;
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = float(x) - r.centre.x, dy = float(y) - r.centre.y;
            float u = dx * r.ux + dy * r.uy, v = -dx * r.uy + dy * r.ux;
            // Sides run between pixel centres, so the outermost pixels lie right on the border.
            // Pixels 2 to 6 give length 4 and u from -2 to 2; the extra half pixel keeps rounding
            // from losing the ends.
            if (std::fabs(u) <= r.length / 2 + 0.5f && std::fabs(v) <= r.breadth / 2 + 0.5f) {
                sum += map[size_t(y) * size_t(width) + size_t(x)];
                ++count;
            }
        }
    return count ? float(sum / count) : 0.f;
}

}  // namespace

Quad MinimumAreaRectangle(std::vector<Point> points) {
    return Corners(SmallestRectangle(ConvexHull(std::move(points))));
}

std::vector<Quad> BoxesFromMap(const float* map, int width, int height, float scaleX, float scaleY,
                               int pictureWidth, int pictureHeight, const DetectorSettings& settings) {
    std::vector<Quad> boxes;
    if (!map || width <= 0 || height <= 0 || scaleX <= 0 || scaleY <= 0) return boxes;
    const size_t n = size_t(width) * size_t(height);
    // Label the 8-connected pieces of text pixels; keep each piece's edge
    // pixels. Only the boxes kept count against maxCandidates: specks of a
    // textured or dithered ground, however many, cost no more than their own
    // pixels (each pixel is labelled once, and a piece too thin for a line is
    // dropped before it is scored), and never use up the boxes of the text
    // below them.
    std::vector<int32_t> label(n, -1);
    std::vector<size_t> stack;
    int pieces = 0;
    // A negative maxCandidates counts as 0 here; cast straight to size_t it would become a huge
    // limit.
    for (size_t start = 0; start < n && boxes.size() < size_t(std::max(settings.maxCandidates, 0)); ++start) {
        if (label[start] != -1 || map[start] <= settings.threshold) continue;
        std::vector<Point> edge;
        // Pixels are labelled when pushed, not when popped, so none enters the stack twice.
        label[start] = pieces;
        stack.assign(1, start);
        while (!stack.empty()) {
            size_t at = stack.back();
            stack.pop_back();
            int x = int(at % size_t(width)), y = int(at / size_t(width));
            bool isEdge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy) continue;
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                        // Pixels on the map's border count as edge, or a piece cut off there would
                        // lose its outer points.
                        isEdge = true;
                        continue;
                    }
                    size_t next = size_t(ny) * size_t(width) + size_t(nx);
                    if (map[next] <= settings.threshold) {
                        isEdge = true;
                    } else if (label[next] == -1) {
                        label[next] = pieces;
                        stack.push_back(next);
                    }
                }
            // Inner pixels are surrounded by others of the piece and cannot be hull corners, so
            // leaving them out changes nothing but the cost.
            if (isEdge) edge.push_back(Point{float(x), float(y)});
        }
        ++pieces;
        RotatedRect r = SmallestRectangle(ConvexHull(edge));
        // Measured between pixel centres: an upright piece 3 rows high has breadth 2 and is
        // dropped at minSize 3, while 4 rows pass.
        if (std::min(r.length, r.breadth) < float(settings.minSize)) continue;
        float score = MeanInside(map, width, height, r);
        if (score < settings.boxThreshold) continue;
        // Grow by area × ratio / perimeter on every side.
        float distance = r.length * r.breadth * settings.unclipRatio / (2 * (r.length + r.breadth));
        r.length += 2 * distance, r.breadth += 2 * distance;
        if (std::min(r.length, r.breadth) < float(settings.minSize + 2)) continue;
        Quad q = Corners(r);
        // At a scale of 0.5, map x 100 becomes picture x 200. Corners are clipped one by one, so a
        // tilted box at the picture's border may no longer be a true rectangle.
        for (Point& pt : q.p) {
            pt.x = std::clamp(pt.x / scaleX, 0.f, float(pictureWidth));
            pt.y = std::clamp(pt.y / scaleY, 0.f, float(pictureHeight));
        }
        q.score = score;
        // Tested after clipping, which can flatten a box lying at or beyond the border.
        if (q.Width() < 1 || q.Height() < 1) continue;
        boxes.push_back(q);
    }
    return boxes;
}

}  // namespace kova::neural
