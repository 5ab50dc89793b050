/*
 * Finds the angle of a region's ink by trial and carries coordinates between the page and a
 * levelled copy. EstimateSkew shears sampled ink by candidate angles and lets Sharpness score each
 * one. LevelCopy then looks up, for each pixel of the copy, the page pixel it comes from, and
 * PageBox takes boxes found on the copy back through PagePoint. These share one rotation about the
 * area's centre, so they need the same angle and the same area, already clipped to the page:
 * LevelCopy clips it, PagePoint doesn't.
 */
#include "skew.h"

#include <algorithm>
#include <cmath>

namespace kova::tables {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180.0; }

// How sharply the ink gathers in rows when sheared by the angle: the sum of
// the squared row counts.
double Sharpness(const std::vector<std::pair<int, int>>& ink, double degrees, Box area,
                 std::vector<long long>& bins) {
    const double slope = std::tan(Radians(degrees));
    const int centreX = (area.left + area.right) / 2, top = area.top, height = area.Height();
    // The shear moves ink at the area's sides by slope times half the width, so the bins need that
    // much room above and below. At 3 degrees and a width of 1000 this is ceil(0.0524 * 501) + 2 =
    // 29 bins on each side.
    const int margin = static_cast<int>(std::ceil(std::fabs(slope) * (area.Width() / 2 + 1))) + 2;
    bins.assign(size_t(height + 2 * margin), 0);
    for (const auto& [x, y] : ink) {
        const long row = std::lround(y - top - slope * (x - centreX)) + margin;
        if (row >= 0 && row < long(bins.size())) ++bins[size_t(row)];
    }
    double sum = 0;
    // Squaring rewards full rows beside empty ones: ten pixels in one row score 100, split evenly
    // over two rows only 50.
    for (long long n : bins) sum += double(n) * double(n);
    return sum;
}

}  // namespace

double EstimateSkew(const BitPage& page, Box area, double maxDegrees) {
    area = ClipToPage(area, page);
    if (area.Empty() || !page.rows) return 0;
    // Every second row is enough to find the angle.
    std::vector<std::pair<int, int>> ink;
    for (int y = area.top; y < area.bottom; y += 2)
        for (int x = area.left; x < area.right; ++x)
            if (page.Black(x, y)) ink.emplace_back(x, y);
    if (ink.empty()) return 0;
    // A sample of the ink finds the angle as well and keeps dark pages quick.
    constexpr size_t kSample = 60000;
    if (ink.size() > kSample) {
        // Rounded up so that the sample never exceeds kSample: 150000 pixels give step 3 and keep
        // 50000. The copy can run in place because `kept` never overtakes `i`.
        const size_t step = (ink.size() + kSample - 1) / kSample;
        size_t kept = 0;
        for (size_t i = 0; i < ink.size(); i += step) ink[kept++] = ink[i];
        ink.resize(kept);
    }
    std::vector<long long> bins;
    // Angles around `centre` nearest first, so that a tie goes to the nearer one.
    auto best = [&](double centre, int steps, double step) {
        double bestAngle = centre, bestScore = -1;
        for (int i = 0; i <= 2 * steps; ++i) {
            // Offsets run 0, +1, -1, +2, -2 and so on, in steps; the strict comparison below keeps
            // the earlier angle on a tie.
            const double a = centre + (i % 2 ? 1 : -1) * ((i + 1) / 2) * step;
            const double score = Sharpness(ink, a, area, bins);
            if (score > bestScore) bestScore = score, bestAngle = a;
        }
        return bestAngle;
    };
    // With maxDegrees 3 this tries 25 angles a quarter degree apart; the second pass then covers
    // one coarse step either side in steps of 0.05.
    const double coarse = best(0, static_cast<int>(maxDegrees / 0.25), 0.25);
    return best(coarse, 5, 0.05);
}

void PagePoint(Box area, double degrees, double x, double y, double& pageX, double& pageY) {
    const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    const double cx = area.Width() / 2.0, cy = area.Height() / 2.0;
    const double dx = x - cx, dy = y - cy;
    pageX = area.left + cx + dx * c - dy * s;
    pageY = area.top + cy + dx * s + dy * c;
}

OwnedPage LevelCopy(const BitPage& page, Box area, double degrees) {
    OwnedPage level;
    area = ClipToPage(area, page);
    if (area.Empty() || !page.rows) return level;
    level.width = area.Width(), level.height = area.Height();
    const size_t stride = (size_t(level.width) + 7) / 8;
    level.bits.assign(stride * size_t(level.height), 0);
    level.rows.resize(size_t(level.height));
    // The row pointers point into `bits`, which must not be resized from here on.
    for (int y = 0; y < level.height; ++y) level.rows[size_t(y)] = level.bits.data() + stride * size_t(y);
    const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    const double cx = area.Width() / 2.0, cy = area.Height() / 2.0;
    for (int y = 0; y < level.height; ++y) {
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < level.width; ++x) {
            // Half a pixel is added to turn pixel centres, not corners; at 0 degrees the floor
            // below then gives back exactly the same pixel. Places that fall outside the area stay
            // white.
            const double dx = x + 0.5 - cx;
            const double px = area.left + cx + dx * c - dy * s, py = area.top + cy + dx * s + dy * c;
            const int sx = static_cast<int>(std::floor(px)), sy = static_cast<int>(std::floor(py));
            if (sx >= area.left && sx < area.right && sy >= area.top && sy < area.bottom && page.Black(sx, sy))
                level.rows[size_t(y)][x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    return level;
}

Box PageBox(const BitPage& page, Box area, double degrees, Box levelBox) {
    double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
    for (int corner = 0; corner < 4; ++corner) {
        double px, py;
        PagePoint(area, degrees, corner & 1 ? levelBox.right : levelBox.left,
                  corner & 2 ? levelBox.bottom : levelBox.top, px, py);
        left = std::min(left, px), right = std::max(right, px);
        top = std::min(top, py), bottom = std::max(bottom, py);
    }
    // Rounded outwards, so that the upright page box holds all four turned corners.
    return ClipToPage(Box{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                          static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom))},
                      page);
}

}  // namespace kova::tables
