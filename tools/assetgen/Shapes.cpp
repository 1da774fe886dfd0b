/*
 * Turns a set of random radii into a smooth closed outline on a cairo path. The radii stay in the
 * Blob, so later calls trace the same shape at another place or size, and filling or stroking is
 * left to the caller.
 */
#include "assetgen/Shapes.h"

#include <cmath>

namespace assetgen {

Blob Blob::random(Rng& rng, int points, double jitter) {
    Blob b;
    for (int i = 0; i < points; ++i) b.radii_.push_back(1 + rng.uniform(-jitter, jitter));
    return b;
}

void Blob::path(cairo_t* cr, double cx, double cy, double rx, double ry) const {
    const size_t n = radii_.size();
    // Fewer than three points enclose no area, so the path is left untouched.
    if (n < 3) return;
    auto point = [&](size_t i, double& x, double& y) {
        const double a = 2 * M_PI * double(i % n) / double(n);
        x = cx + std::cos(a) * rx * radii_[i % n];
        y = cy + std::sin(a) * ry * radii_[i % n];
    };
    // Catmull-Rom through the points, written as cubic Béziers.
    cairo_new_sub_path(cr);
    double x0, y0;
    point(0, x0, y0);
    cairo_move_to(cr, x0, y0);
    for (size_t i = 0; i < n; ++i) {
        double pxm, pym, px0, py0, px1, py1, px2, py2;
        // Adding n first keeps the unsigned index from wrapping when i is 0.
        point(i + n - 1, pxm, pym);
        point(i, px0, py0);
        point(i + 1, px1, py1);
        point(i + 2, px2, py2);
        cairo_curve_to(cr, px0 + (px1 - pxm) / 6, py0 + (py1 - pym) / 6, px1 - (px2 - px0) / 6, py1 - (py2 - py0) / 6,
                       px1, py1);
    }
    cairo_close_path(cr);
}

}  // namespace assetgen
