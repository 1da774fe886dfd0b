// Short-lived effects: the tap ring, water splash and explosion flip-books,
// single particles, the tutorial's spinning focus ring and the muzzle flash.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/Painters.h"
#include "assetgen/Shapes.h"

namespace assetgen {
namespace {

// Adds frames `folder_0..n-1` drawn by `draw(canvas, frame)` and a one-state
// animation named `anim` playing them.
template <class Draw>
void flipBook(SpriteSet& set, const std::filesystem::path& root, const std::string& folder, const std::string& anim,
              int frames, int size, double fps, bool loop, Draw draw) {
    // Every flip-book has the single state Idle, whose frame list starts empty and is filled in
    // playing order by the loop below.
    AnimState st{"Idle", {}, fps, loop, ""};
    for (int f = 0; f < frames; ++f) {
        Canvas c(size, size);
        draw(c, f);
        // One string serves as both sprite name and animation entry, so the two cannot drift
        // apart.
        const std::string name = folder + "_" + std::to_string(f);
        set.add(name, c);
        st.frames.push_back(name);
    }
    writeAnimation(root, anim, {st});
}

// Builds a teardrop whose tip lies 2r from the origin and whose round end lies r the other way.
// Angle 0 points the tip up, so callers pass ang + M_PI / 2 to aim it along ang.
void droplet(cairo_t* cr, double x, double y, double r, double angle) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, -r * 2);
    cairo_curve_to(cr, r * 0.9, -r * 0.6, r, r, 0, r);
    cairo_curve_to(cr, -r, r, -r * 0.9, -r * 0.6, 0, -r * 2);
    cairo_close_path(cr);
    // Cairo keeps the current path outside the saved state, so the shape survives this restore and
    // is then painted with the caller's transform back in place.
    cairo_restore(cr);
    fillInk(cr, pal::foam, std::max(1.0, r * 0.35), pal::seaDeep);
}

void tapRing(Canvas& c, int f) {
    cairo_t* cr = c.cr();
    // Dividing by 3 ties this painter to four frames: t runs 0, 1/3, 2/3, 1, the radius grows from
    // 14 to 50 and the opacity falls from 1 to 0.3.
    const double cx = c.width() / 2.0, t = f / 3.0;
    const double r = 14 + 36 * t, a = 1 - 0.7 * t;
    ellipse(cr, cx, cx, r + 6, (r + 6) * 0.8);
    fillOnly(cr, withAlpha(pal::seaLight, 0.35 * a));
    ellipse(cr, cx, cx, r, r * 0.8);
    strokeOnly(cr, withAlpha(pal::seaDeep, 0.6 * a), 7 - 4 * t);
    ellipse(cr, cx, cx, r, r * 0.8);
    strokeOnly(cr, withAlpha(pal::foam, a), 4.5 - 2.5 * t);
    if (f < 3) {
        ellipse(cr, cx, cx, r * 0.45, r * 0.36);
        strokeOnly(cr, withAlpha(pal::foam, 0.8 * a), 3);
    }
    for (int i = 0; i < 6; ++i) {
        const double ang = i * M_PI / 3 + 0.3;
        // Multiplying y by 0.8 keeps the drops on the same flattened ellipse as the rings.
        droplet(cr, cx + std::cos(ang) * (r + 8), cx + std::sin(ang) * (r + 8) * 0.8, 3.2 - 0.6 * f, ang + M_PI / 2);
    }
}

void splash(Canvas& c, int f) {
    cairo_t* cr = c.cr();
    const double cx = c.width() / 2.0, cy = c.height() * 0.62;
    // The fixed seed gives each frame the same drop angles and speeds, so a drop follows one
    // continuous path through the flip-book.
    Rng rng(600);
    const double t = f / 4.0;
    const double ring = 12 + 26 * t;
    ellipse(cr, cx, cy, ring, ring * 0.45);
    fillOnly(cr, withAlpha(pal::seaLight, 0.5 * (1 - t)));
    ellipse(cr, cx, cy, ring, ring * 0.45);
    strokeOnly(cr, withAlpha(pal::foam, 1 - 0.8 * t), 4 - 2 * t);
    // A crown of water that rises, opens and falls back.
    const double crown = std::sin(std::min(t * 1.6, 1.0) * M_PI) * 34;
    if (crown > 2) {
        cairo_move_to(cr, cx - ring * 0.8, cy);
        for (int i = 0; i <= 6; ++i) {
            const double u = i / 6.0;
            const double x = cx - ring * 0.8 + u * ring * 1.6;
            // Even points are full-height peaks and odd ones dip to 65%, giving four spikes with
            // three notches between them.
            const double h = crown * (i % 2 == 0 ? 1.0 : 0.65);
            cairo_line_to(cr, x, cy - h);
        }
        cairo_line_to(cr, cx + ring * 0.8, cy);
        cairo_close_path(cr);
        fillInk(cr, withAlpha(pal::foam, 0.95), 3, pal::seaDeep);
    }
    for (int i = 0; i < 9; ++i) {
        const double ang = -M_PI * rng.uniform(0.1, 0.9), speed = rng.uniform(28, 44);
        const double x = cx + std::cos(ang) * speed * (t + 0.2) * 1.3;
        // The upward launch grows linearly with t while the 70 * t * t term pulls down, which
        // bends the path into a fall. Drops more than 4 pixels below the water line are skipped.
        const double y = cy + std::sin(ang) * speed * (t + 0.2) * 1.6 + 70 * t * t;
        if (y < cy + 4 && f > 0) droplet(cr, x, y, 3.5 - 0.4 * f, ang + M_PI / 2);
    }
}

void puff(cairo_t* cr, Rng& rng, double x, double y, double r, Rgb fill, Rgb line, double alpha) {
    const Blob b = Blob::random(rng, 9, 0.18);
    b.path(cr, x, y, r, r);
    fillInk(cr, withAlpha(fill, alpha), std::max(1.5, r * 0.08), withAlpha(line, alpha));
    // The highlight reuses the same blob at about half size, shifted up and left, so its outline
    // echoes the puff's.
    b.path(cr, x - r * 0.2, y - r * 0.25, r * 0.5, r * 0.45);
    fillOnly(cr, withAlpha(pal::white, 0.3 * alpha));
}

void explosion(Canvas& c, int f) {
    cairo_t* cr = c.cr();
    const double cx = c.width() / 2.0;
    Rng rng(700);
    // One scale per frame, indexed directly by f, so the table must have at least as many entries
    // as the flip-book has frames.
    const double grow[] = {0.35, 0.6, 0.8, 0.9, 1.0, 1.05};
    const double R = c.width() * 0.42 * grow[f];
    // Smoke ring behind, growing greyer as the fire dies.
    const int puffs = 8;
    for (int i = 0; i < puffs; ++i) {
        const double a = i * 2 * M_PI / puffs + rng.uniform(-0.2, 0.2);
        const double d = R * 0.62, r = R * rng.uniform(0.38, 0.5);
        const Rgb smoke = mix(hex(0x9aa0aa), hex(0x5a5f6a), f / 5.0);
        // Smoke stays opaque through frame 3, then drops to 0.65 and 0.3.
        const double alpha = f < 4 ? 1.0 : 1.0 - (f - 3) * 0.35;
        // The puff takes its shape from the same generator as the angles. Frames 1 to 5 make the
        // same sequence of draws, so smoke and sparks keep their directions from frame to frame;
        // frame 0 shows neither.
        if (f >= 1) puff(cr, rng, cx + std::cos(a) * d, cx + std::sin(a) * d, r, smoke, pal::ink, alpha);
    }
    if (f <= 3) {
        // Fireball: orange body, yellow heart, white core early on.
        const double fire = R * (f == 3 ? 0.5 : 0.8);
        // A separate generator, seeded by frame, changes the fire's outline each time without
        // disturbing the sequence used for smoke and sparks.
        Rng fr(710 + uint64_t(f));
        puff(cr, fr, cx, cx, fire, pal::orange, hex(0xa8321e), 1);
        puff(cr, fr, cx, cx, fire * 0.65, pal::gold, pal::orange, 1);
        if (f <= 1) puff(cr, fr, cx, cx, fire * 0.35, pal::white, pal::gold, 1);
    }
    if (f == 0) {
        star(cr, cx, cx, R * 1.3, R * 0.5, 10, 0.2);
        fillOnly(cr, withAlpha(pal::white, 0.85));
    }
    // Flying sparks and bits.
    for (int i = 0; i < 10; ++i) {
        // Drawn before the frame test so the random sequence does not depend on whether a spark is
        // shown.
        const double a = rng.uniform(0, 2 * M_PI), d = R * (0.9 + 0.3 * f) * rng.uniform(0.8, 1.1);
        if (f >= 1 && f <= 4) {
            star(cr, cx + std::cos(a) * d, cx + std::sin(a) * d, 5 - f * 0.7, 1.6, 4, a);
            fillOnly(cr, pal::gold);
        }
    }
}

void particles(SpriteSet& set) {
    {
        Canvas c(32, 32);
        // The gradient reaches zero alpha at radius 15, one pixel inside the edge, so painting the
        // whole canvas leaves no visible square.
        cairo_pattern_t* g = cairo_pattern_create_radial(16, 16, 0, 16, 16, 15);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.97, 0.7, 1);
        cairo_pattern_add_color_stop_rgba(g, 0.45, 1, 0.7, 0.2, 0.9);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.9, 0.3, 0.1, 0);
        cairo_set_source(c.cr(), g);
        cairo_paint(c.cr());
        // The context holds its own reference to the pattern, so this releases only ours.
        cairo_pattern_destroy(g);
        set.add("Effects/Particle/Fire", c);
    }
    {
        Canvas c(48, 48);
        Rng rng(720);
        puff(c.cr(), rng, 24, 24, 19, hex(0xb4b9c2), pal::ink, 0.9);
        set.add("Effects/Particle/Smoke", c);
    }
    {
        Canvas c(16, 16);
        star(c.cr(), 8, 8, 7.5, 2, 4);
        fillOnly(c.cr(), pal::white);
        star(c.cr(), 8, 8, 4, 1.2, 4);
        fillOnly(c.cr(), pal::gold);
        set.add("Effects/Particle/Spark", c);
    }
    {
        Canvas c(16, 24);
        droplet(c.cr(), 8, 15, 5, 0);
        set.add("Effects/Particle/Droplet", c);
    }
    {
        Canvas c(24, 24);
        Rng rng(730);
        Blob::random(rng, 7, 0.2).path(c.cr(), 12, 12, 9, 8);
        fillOnly(c.cr(), withAlpha(pal::foam, 0.9));
        set.add("Effects/Particle/Foam", c);
    }
    {
        Canvas c(24, 24);
        cairo_translate(c.cr(), 12, 12);
        cairo_rotate(c.cr(), 0.5);
        roundedRect(c.cr(), -9, -3, 18, 6, 1.5);
        fillInk(c.cr(), pal::woodLight, 2);
        set.add("Effects/Particle/Splinter", c);
    }
}

// The tutorial's focus ring: eight arrowheads pointing inward around a dashed
// circle. Eight frames turn it through one chevron's step, so looping them
// spins it smoothly.
void focusRing(Canvas& c, int f) {
    cairo_t* cr = c.cr();
    const double cx = c.width() / 2.0, R = c.width() * 0.4;
    const double turn = f * (M_PI / 4) / 8;
    cairo_save(cr);
    cairo_translate(cr, cx, cx);
    cairo_rotate(cr, turn);
    const double dashes[] = {14, 10};
    cairo_set_dash(cr, dashes, 2, 0);
    ellipse(cr, 0, 0, R * 0.78, R * 0.78);
    // The wider ink stroke goes first, leaving a 1.5 pixel border on either side of the gold one;
    // both share the dash pattern, so they line up.
    strokeOnly(cr, pal::ink, 7);
    ellipse(cr, 0, 0, R * 0.78, R * 0.78);
    strokeOnly(cr, pal::gold, 4);
    // Back to solid lines, otherwise the arrowheads' outlines would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    for (int i = 0; i < 8; ++i) {
        cairo_save(cr);
        cairo_rotate(cr, i * M_PI / 4);
        // The tip sits at 0.9 R, nearest the centre, and the notched back reaches 1.16 R.
        polygon(cr, {{R * 0.9, 0}, {R * 1.16, -14}, {R * 1.1, 0}, {R * 1.16, 14}});
        cairo_restore(cr);
        fillInk(cr, i % 2 ? pal::white : pal::gold, 3);
    }
    cairo_restore(cr);
}

void muzzleFlash(Canvas& c, int f) {
    cairo_t* cr = c.cr();
    const double cx = c.width() / 2.0;
    const double r = c.width() * (f == 0 ? 0.42 : f == 1 ? 0.36 : 0.22);
    star(cr, cx, cx, r, r * 0.45, 8, f * 0.2);
    fillInk(cr, f == 2 ? withAlpha(pal::orange, 0.8) : pal::gold, 2.5, pal::orange);
    // Eight points are about 0.785 radians apart, so the 0.4 offset places the white star's points
    // between those of the gold one.
    star(cr, cx, cx, r * 0.55, r * 0.28, 8, 0.4 + f * 0.2);
    fillOnly(cr, pal::white);
    if (f >= 1) {
        Rng rng(740 + uint64_t(f));
        for (int i = 0; i < 3; ++i) {
            const double a = rng.uniform(0, 2 * M_PI);
            puff(cr, rng, cx + std::cos(a) * r * 0.9, cx + std::sin(a) * r * 0.9, r * 0.35, hex(0xc9ccd2), pal::ink,
                 f == 1 ? 0.7 : 0.5);
        }
    }
}

}  // namespace

void paintEffects(SpriteSet& set, const std::filesystem::path& root) {
    // The tap mark lives a quarter second: four frames at 16 a second.
    flipBook(set, root, "Effects/TapRing", "TapRing", 4, 128, 16, false, tapRing);
    // Frame counts here must agree with the painters: splash divides by 4 for its five frames, and
    // explosion has six growth entries.
    flipBook(set, root, "Effects/Splash", "Splash", 5, 96, 14, false, splash);
    flipBook(set, root, "Effects/Explosion", "Explosion", 6, 160, 12, false, explosion);
    flipBook(set, root, "Effects/Focus", "FocusEffect", 8, 192, 16, true, focusRing);
    flipBook(set, root, "Effects/MuzzleFlash", "MuzzleFlash", 3, 64, 20, false, muzzleFlash);
    particles(set);
}

}  // namespace assetgen
