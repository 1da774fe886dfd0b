// The treasure chest (its fill animation and the four grade pictures), the
// four item crates and the floating wreckage of crates and boats.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/Painters.h"
#include "assetgen/Shapes.h"

namespace assetgen {
namespace {

// `tilt` is the height of the coin relative to its width: 1 is face on, and 0.55 makes a coin of
// radius 6 only 3.3 high. The dark ellipse goes first, slightly lower, so the face leaves just a
// sliver of it showing as the coin's edge. The outline width stops shrinking at 1.2, which takes
// over below a radius of about 5.5.
void coin(cairo_t* cr, double x, double y, double r, double tilt) {
    ellipse(cr, x, y + r * 0.18, r, r * tilt);
    fillOnly(cr, pal::goldDark);
    ellipse(cr, x, y, r, r * tilt);
    fillInk(cr, pal::gold, std::max(1.2, r * 0.22));
    ellipse(cr, x - r * 0.25, y - r * 0.15 * tilt, r * 0.35, r * 0.2 * tilt);
    fillOnly(cr, withAlpha(pal::white, 0.6));
}

// The highlight triangle is worked out from the same centre and radius as the outline, so it stays
// inside the upper facets at any size.
void gem(cairo_t* cr, double x, double y, double r, Rgb c) {
    polygon(cr, {{x, y - r},
                 {x + r * 0.85, y - r * 0.2},
                 {x + r * 0.5, y + r},
                 {x - r * 0.5, y + r},
                 {x - r * 0.85, y - r * 0.2}});
    fillInk(cr, c, std::max(1.2, r * 0.25));
    polygon(cr, {{x, y - r * 0.7}, {x + r * 0.4, y - r * 0.15}, {x - r * 0.4, y - r * 0.15}});
    fillOnly(cr, withAlpha(pal::white, 0.55));
}

void sparkle(cairo_t* cr, double x, double y, double r) {
    star(cr, x, y, r, r * 0.22, 4);
    fillOnly(cr, pal::white);
}

// Chest in a three-quarter front view. `lid` 0 closed .. 1 open, `gold` 0
// empty .. 1 heaped to the rim .. 1.5 overflowing. Unit: `s` px per chest unit
// (the chest body is 80 units wide), anchored at the bottom centre (cx, by).
void chest(cairo_t* cr, double cx, double by, double s, double lid, double gold, uint64_t seed) {
    // One generator serves the heap and then the spill, so an extra draw in the heap loop also
    // moves each spilled coin.
    Rng rng(seed);
    // With s = 1.15 and the anchor at (80, 122), as in the animation, the body is 92 by 52.9, its
    // left edge is at 34 and its rim at 69.1. Everything below is placed from x0, top and by.
    const double w = 80 * s, h = 46 * s;
    const double x0 = cx - w / 2, top = by - h;
    const double line = std::max(2.0, 3.2 * s);
    // Open lid stands behind the chest, tilted back, showing its dark inside.
    if (lid > 0) {
        // The constant 6 * s keeps a barely open lid visible. At s = 1.15 a lid of 0.35 stands
        // about 19 px high at its sides and a full one 41.4.
        const double lh = 30 * s * lid + 6 * s;
        cairo_move_to(cr, x0 + 2 * s, top);
        cairo_line_to(cr, x0 - 2 * s, top - lh);
        cairo_curve_to(cr, x0 + w * 0.2, top - lh - 14 * s, x0 + w * 0.8, top - lh - 14 * s, x0 + w + 2 * s, top - lh);
        cairo_line_to(cr, x0 + w - 2 * s, top);
        cairo_close_path(cr);
        fillInkV(cr, pal::wood, pal::woodDark, top - lh, top, line);
        // The dark lining follows the lid's shape a few units further in, which leaves a wooden
        // rim around it.
        cairo_move_to(cr, x0 + 8 * s, top - 2 * s);
        cairo_line_to(cr, x0 + 6 * s, top - lh + 6 * s);
        cairo_curve_to(cr, x0 + w * 0.25, top - lh - 6 * s, x0 + w * 0.75, top - lh - 6 * s, x0 + w - 6 * s,
                       top - lh + 6 * s);
        cairo_line_to(cr, x0 + w - 8 * s, top - 2 * s);
        cairo_close_path(cr);
        fillOnly(cr, hex(0x5a2f2a));
        // Glow from inside as gold shows.
        if (gold > 0) {
            // The gradient fades to zero alpha at the same radius as the arc filled below, so the
            // glow has no visible edge. Its strength grows with the gold up to 1 and then stays at
            // 0.55.
            cairo_pattern_t* g = cairo_pattern_create_radial(cx, top, 0, cx, top, w * 0.7);
            cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.93, 0.5, 0.55 * std::min(gold, 1.0));
            cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.93, 0.5, 0);
            cairo_set_source(cr, g);
            cairo_arc(cr, cx, top, w * 0.7, 0, 2 * M_PI);
            cairo_fill(cr);
            // The context holds its own reference to the source pattern, so this releases only the
            // one made here.
            cairo_pattern_destroy(g);
        }
    }
    // Gold heap inside, rising above the rim as it fills.
    if (gold > 0) {
        // The height stops growing at gold 1.5. The curve below reaches about three quarters of
        // `heap`, because a Bezier curve does not touch its control points: at s = 1.15 and gold
        // 1.5, `heap` is 39 and the mound rises nearly 29 px above the rim.
        const double heap = h * 0.15 + std::min(gold, 1.5) * 18 * s;
        // A cairo clip can only be narrowed, so the save and restore pair is what lets the body
        // and the spill be drawn outside this area afterwards. The box is three chest widths wide,
        // so it trims the heap below the rim and not at the sides.
        cairo_save(cr);
        cairo_rectangle(cr, x0 - w, top - heap * 2, w * 3, heap * 2 + 4 * s);
        cairo_clip(cr);
        cairo_move_to(cr, x0 + 4 * s, top + 2 * s);
        cairo_curve_to(cr, x0 + w * 0.2, top - heap, x0 + w * 0.8, top - heap, x0 + w - 4 * s, top + 2 * s);
        cairo_close_path(cr);
        fillInk(cr, pal::gold, line);
        // The count is truncated: gold 0.3 gives 12.2 and so 12 coins, and gold 1.5 gives 29.
        const int coins = int(8 + gold * 14);
        for (int i = 0; i < coins; ++i) {
            const double u = rng.uniform(0.12, 0.88);
            // The sine follows the mound's profile, 1 in the middle and about 0.37 at the
            // outermost coins, so coins near the sides lie low instead of floating above the
            // slope.
            const double peak = std::sin(u * M_PI);
            coin(cr, x0 + u * w, top - heap * peak * rng.uniform(0.2, 0.75) + 2 * s, rng.uniform(4.5, 6.5) * s, 0.55);
        }
        // Gems come after the coins so they lie on top. In the animation the red one appears at
        // gold 0.85 and the blue one joins at 1.15.
        if (gold > 0.7) gem(cr, cx - w * 0.18, top - heap * 0.55, 5 * s, pal::red);
        if (gold > 0.9) gem(cr, cx + w * 0.2, top - heap * 0.5, 4.5 * s, hex(0x3aa0ff));
        cairo_restore(cr);
    }
    // Body: planks, iron bands, gold corners, lock.
    roundedRect(cr, x0, top, w, h, 5 * s);
    // The body is painted after the lid and the heap, so its front hides their lower parts and the
    // gold seems to sit inside.
    fillInkV(cr, pal::woodLight, pal::wood, top, by, line);
    for (int i = 1; i < 3; ++i) {
        cairo_move_to(cr, x0 + 3 * s, top + i * h / 3);
        cairo_line_to(cr, x0 + w - 3 * s, top + i * h / 3);
    }
    strokeOnly(cr, withAlpha(pal::woodDark, 0.7), 1.6 * s);
    // The closed lid uses the same two band positions; change both loops together or the iron will
    // not line up.
    for (double bx : {x0 + w * 0.18, x0 + w * 0.82}) {
        cairo_rectangle(cr, bx - 4.5 * s, top, 9 * s, h);
        fillInk(cr, pal::ironLight, line * 0.7);
    }
    for (double bx : {x0, x0 + w - 10 * s}) {
        cairo_rectangle(cr, bx, by - 10 * s, 10 * s, 10 * s);
        fillInk(cr, pal::gold, line * 0.7);
    }
    // On a closed chest the lid's own plate is painted over this one down to top + 8 * s, which
    // leaves the lower part of the keyhole slot showing.
    roundedRect(cr, cx - 8 * s, top - 2 * s, 16 * s, 18 * s, 3 * s);
    fillInk(cr, pal::gold, line * 0.8);
    ellipse(cr, cx, top + 6 * s, 2.4 * s, 2.4 * s);
    fillOnly(cr, pal::ink);
    cairo_rectangle(cr, cx - 1 * s, top + 6 * s, 2 * s, 6 * s);
    fillOnly(cr, pal::ink);
    // Closed lid: a rounded top over the body.
    if (lid <= 0) {
        // The lid overlaps the rim by 2 units to cover the joint, and its curve peaks about 17.5
        // units above it. Gold is not checked against the lid, so a closed chest should be asked
        // for with gold 0, as the first animation frame does.
        cairo_move_to(cr, x0 - 2 * s, top + 2 * s);
        cairo_curve_to(cr, x0 - 2 * s, top - 24 * s, x0 + w + 2 * s, top - 24 * s, x0 + w + 2 * s, top + 2 * s);
        cairo_close_path(cr);
        fillInkV(cr, pal::woodLight, pal::wood, top - 20 * s, top, line);
        for (double bx : {x0 + w * 0.18, x0 + w * 0.82}) {
            cairo_rectangle(cr, bx - 4.5 * s, top - 17 * s, 9 * s, 19 * s);
            fillInk(cr, pal::ironLight, line * 0.7);
        }
        roundedRect(cr, cx - 8 * s, top - 6 * s, 16 * s, 14 * s, 3 * s);
        fillInk(cr, pal::gold, line * 0.8);
    }
    // Spill over the front and onto the ground.
    if (gold > 1.0) {
        // Gold of exactly 1 spills nothing. At 1.5 the spill is 1, which gives 14 coins.
        const double spill = (gold - 1.0) * 2;
        const int coins = int(4 + spill * 10);
        for (int i = 0; i < coins; ++i) {
            // The range runs 15% of the width past each side, so some coins land beside the chest.
            const double u = rng.uniform(-0.15, 1.15);
            coin(cr, x0 + u * w, by + rng.uniform(-4, 8) * s, rng.uniform(4, 6) * s, 0.5);
        }
        gem(cr, x0 + w * 1.02, by + 2 * s, 4 * s, pal::green);
        gem(cr, x0 - w * 0.02, by + 4 * s, 4 * s, hex(0xb05cff));
        coin(cr, cx + w * 0.1, top + h * 0.45, 5.5 * s, 0.9);
    }
    // The higher threshold keeps the sparkles for the fullest chest: the frame with gold 1.15
    // spills but does not sparkle, while 1.5 does both.
    if (gold > 1.2) {
        sparkle(cr, cx - w * 0.3, top - 26 * s, 7 * s);
        sparkle(cr, cx + w * 0.35, top - 18 * s, 5 * s);
        sparkle(cr, cx + w * 0.05, top - 36 * s, 6 * s);
    }
}

// One random outline is drawn at three sizes, largest first, so shallows, foam and sand follow the
// same coast and the sand covers the middle.
void islet(cairo_t* cr, double cx, double cy, double rx, double ry, uint64_t seed) {
    Rng rng(seed);
    const Blob b = Blob::random(rng, 9, 0.1);
    b.path(cr, cx, cy, rx * 1.25, ry * 1.35);
    fillOnly(cr, withAlpha(pal::seaLight, 0.55));
    b.path(cr, cx, cy, rx * 1.08, ry * 1.12);
    strokeOnly(cr, withAlpha(pal::foam, 0.9), 3.5);
    b.path(cr, cx, cy, rx, ry);
    fillInkV(cr, pal::sand, pal::sandDark, cy - ry, cy + ry, 3);
}

void treasure(SpriteSet& set, const std::filesystem::path& root) {
    // Closed, ajar, then gold rising to an overflowing heap.
    const double lids[] = {0, 0.35, 1, 1, 1, 1};
    // Both tables are read with the same frame index, so a new frame needs an entry in each and a
    // higher loop bound.
    const double golds[] = {0, 0.3, 0.45, 0.85, 1.15, 1.5};
    AnimState st{"Treasure1", {}, 6, false, ""};
    for (int f = 0; f < 6; ++f) {
        Canvas c(160, 160);
        // The islet keeps one seed, so the shore stays still through the animation, while the
        // chest's seed changes with the frame and its coins are laid out anew.
        islet(c.cr(), 80, 118, 68, 26, 300);
        chest(c.cr(), 80, 122, 1.15, lids[f], golds[f], 310 + uint64_t(f));
        const std::string name = "Treasure/Chest_" + std::to_string(f);
        set.add(name, c);
        st.frames.push_back(name);
    }
    // The animation refers to the pictures by name, in the order they were pushed, so these names
    // must match those given to the sprite set.
    writeAnimation(root, "Treasure", {st});

    // Level-complete grades: empty, some, plenty, overflowing.
    const double gradeGold[] = {0, 0.5, 1.0, 1.5};
    // The lid is fully open in each grade, even the empty one; just the gold and the coin layout
    // differ.
    for (int g = 0; g < 4; ++g) {
        Canvas c(256, 256);
        cairo_t* cr = c.cr();
        ellipse(cr, 128, 214, 105, 22);
        fillOnly(cr, withAlpha(pal::ink, 0.25));
        chest(cr, 128, 212, 2.1, 1, gradeGold[g], 320 + uint64_t(g));
        set.add("Treasure/Grade_" + std::to_string(g), c);
    }
}

// A floating crate seen from above: planks, a frame and the kind's emblem.
void crate(SpriteSet& set, const std::string& kind, Rgb wood, int emblem) {
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    roundedRect(cr, 7, 9, 52, 52, 5);
    fillOnly(cr, withAlpha(pal::seaDeep, 0.45));
    roundedRect(cr, 4, 4, 54, 54, 5);
    strokeOnly(cr, withAlpha(pal::foam, 0.7), 3);
    roundedRect(cr, 6, 6, 50, 50, 4);
    fillInkV(cr, shade(wood, 0.15), shade(wood, -0.1), 6, 56, 3);
    // Three seams at 18.5, 31 and 43.5 divide the 50 px face into four equal planks.
    for (int i = 1; i < 4; ++i) {
        cairo_move_to(cr, 8, 6 + i * 12.5);
        cairo_line_to(cr, 54, 6 + i * 12.5);
    }
    strokeOnly(cr, withAlpha(pal::woodDark, 0.6), 1.2);
    roundedRect(cr, 10, 10, 42, 42, 3);
    strokeOnly(cr, shade(wood, -0.45), 3);
    // There is no default case, so any other number leaves a crate without an emblem.
    switch (emblem) {
        case 0:  // empty: the plain cross brace
            cairo_move_to(cr, 12, 12);
            cairo_line_to(cr, 50, 50);
            // Ink 7 wide under wood 4 wide leaves a 1.5 px dark edge along each side of the brace.
            strokeOnly(cr, pal::ink, 7);
            cairo_move_to(cr, 12, 12);
            cairo_line_to(cr, 50, 50);
            strokeOnly(cr, shade(wood, -0.2), 4);
            break;
        case 1:  // food: a fish
            ellipse(cr, 29, 31, 13, 8);
            fillInk(cr, hex(0x6fd3ff), 2.5);
            polygon(cr, {{40, 31}, {50, 23}, {50, 39}});
            fillInk(cr, hex(0x6fd3ff), 2.5);
            ellipse(cr, 23, 29, 2, 2);
            fillOnly(cr, pal::ink);
            break;
        case 2:  // cannon upgrade: a cannonball with a gold star
            ellipse(cr, 31, 31, 14, 14);
            fillInk(cr, pal::iron, 2.5);
            star(cr, 31, 31, 9, 4, 5);
            fillInk(cr, pal::gold, 1.5);
            break;
        case 3:  // explosive: hazard stripes and a lit bomb
            cairo_save(cr);
            roundedRect(cr, 10, 10, 42, 42, 3);
            cairo_clip(cr);
            // Each stripe is 6 px wide with a 6 px gap and moves 42 px sideways over the 42 px
            // height, a 45 degree slant. The loop starts and ends well outside the crate, and the
            // clip cuts the stripes to the inner frame.
            for (int i = -4; i < 8; ++i) {
                polygon(cr, {{i * 12.0, 10}, {i * 12.0 + 6, 10}, {i * 12.0 + 48, 52}, {i * 12.0 + 42, 52}});
                fillOnly(cr, withAlpha(pal::ink, 0.45));
            }
            cairo_restore(cr);
            ellipse(cr, 29, 34, 12, 12);
            fillInk(cr, pal::ink, 2, pal::ink);
            ellipse(cr, 25, 30, 3.5, 3);
            fillOnly(cr, withAlpha(pal::white, 0.5));
            cairo_move_to(cr, 36, 25);
            cairo_curve_to(cr, 40, 20, 44, 22, 45, 17);
            strokeOnly(cr, pal::woodLight, 2.5);
            // The spark sits on the end of the fuse curve at (45, 17); move both together.
            star(cr, 45, 16, 6, 2.5, 6);
            fillInk(cr, pal::gold, 1.2, pal::orange);
            break;
    }
    set.add("Crates/" + kind, c);
}

// A broken plank with ragged ends.
void plank(cairo_t* cr, double len, double wide, Rgb wood, Rng& rng) {
    // The plank lies along the x axis around the origin, so the caller must translate and rotate
    // first. The points run around the outline in order, and the random offsets break the ends
    // while the long sides stay straight.
    std::vector<std::pair<double, double>> pts;
    pts.push_back({-len / 2, -wide / 2});
    pts.push_back({len / 2 - rng.uniform(0, 5), -wide / 2});
    pts.push_back({len / 2, -wide / 6});
    pts.push_back({len / 2 - rng.uniform(3, 7), wide / 6});
    pts.push_back({len / 2 - rng.uniform(0, 4), wide / 2});
    pts.push_back({-len / 2 + rng.uniform(0, 4), wide / 2});
    pts.push_back({-len / 2 - rng.uniform(-2, 3), 0});
    polygon(cr, pts);
    fillInk(cr, wood, 2.5);
    cairo_move_to(cr, -len / 2 + 4, 0);
    cairo_line_to(cr, len / 2 - 6, -1);
    strokeOnly(cr, withAlpha(pal::woodDark, 0.6), 1.2);
}

void wreckage(SpriteSet& set) {
    // All ten pieces share this generator, so changing the number of draws for one piece alters
    // each later one.
    Rng rng(400);
    for (int i = 0; i < 4; ++i) {
        Canvas c(48, 48);
        cairo_translate(c.cr(), 24, 24);
        // Turning after the move to the centre spins the piece in place; the other order would
        // swing it around the canvas corner.
        cairo_rotate(c.cr(), rng.uniform(-0.6, 0.6));
        plank(c.cr(), rng.uniform(30, 40), rng.uniform(9, 12), i % 2 ? pal::wood : shade(pal::wood, 0.1), rng);
        set.add("Wreck/Crate_" + std::to_string(i), c);
    }
    // Boat pieces: two planks, a hull rib, a mast with sail scrap, a barrel, a flag.
    for (int i = 0; i < 6; ++i) {
        Canvas c(64, 64);
        cairo_t* cr = c.cr();
        cairo_translate(cr, 32, 32);
        cairo_rotate(cr, rng.uniform(-0.5, 0.5));
        switch (i) {
            case 0:
            case 1: plank(cr, rng.uniform(44, 54), 12, i ? pal::woodDark : pal::wood, rng); break;
            case 2:
                // Angles grow clockwise with y pointing down, so this range is the upper part of
                // the circle: an arch with its top at y = -8. The wider ink stroke beneath leaves
                // a 2.5 px outline.
                cairo_arc(cr, 0, 14, 22, M_PI * 1.15, M_PI * 1.85);
                strokeOnly(cr, pal::ink, 11);
                cairo_arc(cr, 0, 14, 22, M_PI * 1.15, M_PI * 1.85);
                strokeOnly(cr, pal::wood, 6);
                break;
            case 3:
                // The sail comes before the mast so that the mast crosses over its lower edge.
                polygon(cr, {{-6, -18}, {16, -12}, {10, 4}, {-8, 0}});
                fillInk(cr, pal::cloth, 2.5);
                roundedRect(cr, -24, -3, 48, 7, 3);
                fillInk(cr, pal::woodDark, 2.5);
                break;
            case 4:
                ellipse(cr, 0, 0, 15, 15);
                fillInk(cr, pal::wood, 3);
                ellipse(cr, 0, 0, 10, 10);
                strokeOnly(cr, pal::iron, 2.5);
                ellipse(cr, 0, 0, 4, 4);
                fillOnly(cr, pal::woodDark);
                break;
            case 5:
                polygon(cr, {{-16, -12}, {16, -8}, {12, 2}, {16, 12}, {-16, 10}});
                fillInk(cr, pal::ink, 2.5, pal::ink);
                ellipse(cr, -2, 0, 5, 5);
                fillOnly(cr, pal::cloth);
                break;
        }
        set.add("Wreck/Boat_" + std::to_string(i), c);
    }
}

}  // namespace

void paintTreasureAndCrates(SpriteSet& set, const std::filesystem::path& root) {
    treasure(set, root);
    // In CrateType order: Empty, Food, Cannon, Explosive.
    crate(set, "Empty", pal::wood, 0);
    // The name sets just the sprite's path and the number picks the emblem; nothing ties them
    // together, so keep each pair in step by hand.
    crate(set, "Food", hex(0xc99a52), 1);
    crate(set, "Cannon", hex(0x9c7a5a), 2);
    crate(set, "Explosive", hex(0xd0503a), 3);
    wreckage(set);
}

}  // namespace assetgen
