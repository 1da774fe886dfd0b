// The sea: a full-screen background and a seamless tile with wave marks,
// islands with palms, rocks, and the boundary of the defence map.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/Painters.h"
#include "assetgen/Shapes.h"

namespace assetgen {
namespace {

// A small wave mark: a short "~" of foam, thicker in the middle.
void waveMark(cairo_t* cr, double x, double y, double w, double alpha) {
    for (int pass = 0; pass < 2; ++pass) {
        const double span = pass == 0 ? 1.0 : 0.5;
        cairo_new_path(cr);
        for (int i = 0; i <= 16; ++i) {
            const double t = -span + 2 * span * i / 16.0;
            cairo_line_to(cr, x + t * w, y - std::sin(t * M_PI * 1.2) * w * 0.16);
        }
        strokeOnly(cr, withAlpha(pal::foam, alpha * (pass == 0 ? 0.55 : 0.9)),
                   std::max(1.5, w * (pass == 0 ? 0.1 : 0.16)));
    }
}

// Darker ripple under a wave mark gives the water some depth.
void ripple(cairo_t* cr, double x, double y, double w, double alpha) {
    ellipse(cr, x, y, w, w * 0.28);
    fillOnly(cr, withAlpha(pal::seaDeep, alpha));
}

// Water marks scattered over a w×h area. With `wrap` each mark is also drawn
// shifted by the size, so the image tiles without seams.
void water(cairo_t* cr, int w, int h, uint64_t seed, int marks, bool wrap) {
    Rng rng(seed);
    for (int i = 0; i < marks; ++i) {
        const double x = rng.uniform(0, w), y = rng.uniform(0, h);
        const double size = rng.uniform(9, 20), alpha = rng.uniform(0.4, 0.8);
        const bool deep = rng.below(3) == 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!wrap && (dx != 0 || dy != 0)) continue;
                const double px = x + dx * w, py = y + dy * h;
                if (deep) ripple(cr, px, py + size * 0.25, size * 1.3, 0.14);
                waveMark(cr, px, py, size, alpha);
            }
    }
}

void seaBackground(SpriteSet& set) {
    const int w = 600, h = 1080;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, pal::seaLight.r, pal::seaLight.g, pal::seaLight.b);
    cairo_pattern_add_color_stop_rgb(g, 0.55, pal::sea.r, pal::sea.g, pal::sea.b);
    cairo_pattern_add_color_stop_rgb(g, 1, pal::seaDeep.r, pal::seaDeep.g, pal::seaDeep.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    // Soft light patches, then the wave marks.
    Rng rng(5);
    for (int i = 0; i < 10; ++i) {
        ellipse(cr, rng.uniform(0, w), rng.uniform(0, h), rng.uniform(60, 140), rng.uniform(25, 50));
        fillOnly(cr, withAlpha(pal::seaLight, 0.18));
    }
    water(cr, w, h, 6, 150, false);
    set.add("Sea/Background", c);
}

void seaTile(SpriteSet& set) {
    const int s = 256;
    Canvas c(s, s);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, s, s);
    fillOnly(cr, pal::sea);
    water(cr, s, s, 7, 16, true);
    set.add("Sea/Tile", c);
}

void palm(cairo_t* cr, double x, double y, double r, double turn) {
    // Shadow first, cast down-right like the boats'.
    ellipse(cr, x + r * 0.25, y + r * 0.3, r * 0.9, r * 0.75);
    fillOnly(cr, withAlpha(pal::grassDark, 0.45));
    const int leaves = 6;
    for (int i = 0; i < leaves; ++i) {
        const double a = turn + i * 2 * M_PI / leaves;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, a);
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, r * 0.3, -r * 0.32, r * 0.8, -r * 0.28, r, 0.05 * r);
        cairo_curve_to(cr, r * 0.7, r * 0.12, r * 0.3, r * 0.2, 0, 0);
        cairo_close_path(cr);
        fillInk(cr, i % 2 ? hex(0x4fb548) : hex(0x6ccf52), 2.5);
        cairo_move_to(cr, r * 0.1, 0);
        cairo_curve_to(cr, r * 0.4, -r * 0.08, r * 0.7, -r * 0.06, r * 0.92, 0.03 * r);
        strokeOnly(cr, withAlpha(pal::grassDark, 0.8), 1.5);
        cairo_restore(cr);
    }
    for (int i = 0; i < 3; ++i) {
        const double a = turn + i * 2 * M_PI / 3;
        ellipse(cr, x + std::cos(a) * r * 0.12, y + std::sin(a) * r * 0.12, r * 0.12, r * 0.12);
        fillInk(cr, hex(0x8a5a2b), 1.5);
    }
}

void rockPile(cairo_t* cr, Rng& rng, double x, double y, double r, int stones) {
    for (int i = 0; i < stones; ++i) {
        const double a = rng.uniform(0, 2 * M_PI), d = i == 0 ? 0 : rng.uniform(0.35, 0.75) * r;
        const double sr = (i == 0 ? 0.6 : rng.uniform(0.28, 0.42)) * r;
        const double sx = x + std::cos(a) * d, sy = y + std::sin(a) * d;
        Blob stone = Blob::random(rng, 7, 0.22);
        stone.path(cr, sx + sr * 0.15, sy + sr * 0.22, sr, sr * 0.9);
        fillOnly(cr, withAlpha(pal::seaDeep, 0.35));
        stone.path(cr, sx, sy, sr, sr * 0.9);
        fillInkV(cr, shade(pal::rock, 0.25), pal::rockDark, sy - sr, sy + sr, 3);
        // A lit top face.
        stone.path(cr, sx - sr * 0.12, sy - sr * 0.18, sr * 0.55, sr * 0.45);
        fillOnly(cr, withAlpha(pal::white, 0.25));
    }
}

// Shallow water, foam line and beach around an island or rock shape.
void shore(cairo_t* cr, const Blob& b, double cx, double cy, double rx, double ry) {
    b.path(cr, cx, cy, rx * 1.28, ry * 1.28);
    fillOnly(cr, withAlpha(pal::seaLight, 0.55));
    b.path(cr, cx, cy, rx * 1.1, ry * 1.1);
    strokeOnly(cr, withAlpha(pal::foam, 0.85), 4);
}

void island(SpriteSet& set, const std::string& name, int size, uint64_t seed, int palms) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    Rng rng(seed);
    const double cx = size / 2.0, cy = size / 2.0, r = size * 0.34;
    const Blob outline = Blob::random(rng, 9, 0.2);
    shore(cr, outline, cx, cy, r, r * 0.9);
    outline.path(cr, cx, cy, r, r * 0.9);
    fillInkV(cr, pal::sand, pal::sandDark, cy - r, cy + r, 3.5);
    const Blob inner = Blob::random(rng, 8, 0.18);
    inner.path(cr, cx - r * 0.05, cy - r * 0.06, r * 0.68, r * 0.6);
    fillInkV(cr, pal::grass, pal::grassDark, cy - r, cy + r, 2.5);
    rockPile(cr, rng, cx + r * 0.55, cy + r * 0.5, r * 0.28, 3);
    const double turn = rng.uniform(0, 2 * M_PI);
    for (int i = 0; i < palms; ++i) {
        // Spread evenly around the middle so the crowns overlap only a little.
        const double a = turn + i * 2 * M_PI / palms, d = palms > 1 ? 0.32 * r : 0;
        palm(cr, cx + std::cos(a) * d, cy + std::sin(a) * d * 0.8, r * rng.uniform(0.34, 0.44), rng.uniform(0, 1));
    }
    set.add(name, c);
}

void rock(SpriteSet& set, const std::string& name, int size, uint64_t seed, int stones) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    Rng rng(seed);
    const double cx = size / 2.0, cy = size / 2.0, r = size * 0.32;
    shore(cr, Blob::random(rng, 8, 0.15), cx, cy, r * 1.05, r * 0.95);
    rockPile(cr, rng, cx, cy, r, stones);
    set.add(name, c);
}

// A band of reef rocks along one side; `wrap` repeats the stones past both
// ends so the strip tiles horizontally.
void reefBand(cairo_t* cr, Rng& rng, double x0, double x1, double y, double thick, bool wrap) {
    const double span = x1 - x0;
    cairo_rectangle(cr, x0, y - thick * 0.55, span, thick * 1.1);
    fillOnly(cr, withAlpha(pal::seaLight, 0.5));
    for (double x = x0; x < x1; x += thick * 0.55) {
        const double r = thick * rng.uniform(0.32, 0.5);
        const double yy = y + rng.uniform(-0.2, 0.2) * thick;
        const double xx = x + rng.uniform(0, thick * 0.3);
        const uint64_t stoneSeed = rng.next();
        for (int k = wrap ? -1 : 0; k <= (wrap ? 1 : 0); ++k) {
            Rng stone(stoneSeed);
            rockPile(cr, stone, xx + k * span, yy, r, 2);
        }
    }
}

void boundary(SpriteSet& set) {
    // A square frame of reef, transparent inside: its drawn extent is the map.
    const int s = 1200;
    const double band = 70;
    Canvas c(s, s);
    cairo_t* cr = c.cr();
    Rng rng(41);
    for (int side = 0; side < 4; ++side) {
        cairo_save(cr);
        cairo_translate(cr, s / 2.0, s / 2.0);
        cairo_rotate(cr, side * M_PI / 2);
        cairo_translate(cr, -s / 2.0, -s / 2.0);
        reefBand(cr, rng, 0, s, band / 2, band, false);
        cairo_restore(cr);
    }
    // Stored as four pieces around the transparent middle, which would be
    // most of the picture: the top and bottom bands across the whole width,
    // the left and right bands between them. Placed side by side (see the
    // defence map's "Boundary" object) they draw the whole frame.
    const PixelBox clear = clearBoxAround(c, s / 2, s / 2);
    const int below = clear.y + clear.h, right = clear.x + clear.w;
    set.addPart("Sea/Boundary/Top", c, {0, 0, s, clear.y});
    set.addPart("Sea/Boundary/Bottom", c, {0, below, s, s - below});
    set.addPart("Sea/Boundary/Left", c, {0, clear.y, clear.x, clear.h});
    set.addPart("Sea/Boundary/Right", c, {right, clear.y, s - right, clear.h});

    Canvas strip(256, 96);
    Rng stripRng(42);
    reefBand(strip.cr(), stripRng, 0, 256, 48, 80, true);
    set.add("Sea/BoundaryStrip", strip);
}

}  // namespace

void paintSea(SpriteSet& set) {
    seaBackground(set);
    seaTile(set);
    island(set, "Sea/Island_0", 256, 101, 2);
    island(set, "Sea/Island_1", 200, 102, 1);
    island(set, "Sea/Island_2", 320, 103, 3);
    rock(set, "Sea/Rock_0", 96, 201, 3);
    rock(set, "Sea/Rock_1", 128, 202, 4);
    rock(set, "Sea/Rock_2", 80, 203, 2);
    boundary(set);
}

}  // namespace assetgen
