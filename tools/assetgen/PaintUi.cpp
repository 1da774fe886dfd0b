// Menu and HUD art: panels, buttons in three states, icons, slider and input
// field, level buttons and badges, coin, scoreboard rows, the studio intro's
// icon, the logo and the menu background.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/Painters.h"
#include "assetgen/Shapes.h"

namespace assetgen {
namespace {

// Parchment in a wooden frame; `dark` is the translucent navy HUD variant.
void panel(SpriteSet& set, const std::string& name, int w, int h, bool dark) {
    // The frame stops 6 px short of the right edge and 8 px short of the bottom, which leaves room
    // for the shadow. On a 512 by 384 panel the frame ends at (506, 376) and the shadow at (510,
    // 382).
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    const double r = 28;
    roundedRect(cr, 6, 10, w - 8, h - 12, r);
    fillOnly(cr, withAlpha(pal::ink, 0.3));
    if (dark) {
        roundedRect(cr, 4, 4, w - 10, h - 12, r);
        fillInk(cr, withAlpha(pal::navy, 0.85), 5, withAlpha(pal::white, 0.9));
        // The inner line is inset by 10 px on each side and its radius is smaller by the same 10,
        // so the two corners stay concentric.
        roundedRect(cr, 14, 14, w - 30, h - 32, r - 10);
        strokeOnly(cr, withAlpha(pal::seaLight, 0.5), 2.5);
    } else {
        roundedRect(cr, 4, 4, w - 10, h - 12, r);
        fillInkV(cr, pal::woodLight, pal::woodDark, 4, h - 8, 5);
        roundedRect(cr, 18, 18, w - 38, h - 40, r - 12);
        fillInkV(cr, pal::parchment, hex(0xf0d9a6), 18, h - 22, 3);
        for (double x : {22.0, w - 26.0})
            for (double y : {22.0, h - 26.0}) {
                ellipse(cr, x - 8, y - 8, 4, 4);
                fillInk(cr, pal::gold, 1.5);
            }
    }
    set.add(name, c);
}

// Rounded button: gold-orange normal, darker and pushed down when pressed,
// grey when disabled. The face is left without text; labels are world text.
void button(SpriteSet& set, const std::string& base, int w, int h, Rgb top, Rgb bottom) {
    // `press` scales how far the face sinks, from 0 to 1; `grey` replaces the given colours
    // altogether.
    struct State {
        const char* name;
        double press;
        bool grey;
    };
    for (const State& s : {State{"Normal", 0, false}, State{"Pressed", 1, false}, State{"Disabled", 0, true}}) {
        Canvas c(w, h);
        cairo_t* cr = c.cr();
        // The face sinks 6 of the lip's 8 px, so 2 px of the slab still show when pressed. For a
        // height of 92 the slab spans 12 to 88, and the face moves from 4 to 80 down to 10 to 86.
        // The slab never moves, so the three pictures can be swapped without the button jumping.
        const double lip = 8, push = s.press * (lip - 2);
        const Rgb t = s.grey ? hex(0xc7cbd3) : (s.press > 0 ? shade(top, -0.12) : top);
        const Rgb b = s.grey ? hex(0x8e949f) : (s.press > 0 ? shade(bottom, -0.12) : bottom);
        // Half the face's height, which makes the ends full semicircles.
        const double r = (h - lip - 8) / 2.0;
        roundedRect(cr, 4, 4 + lip, w - 8, h - lip - 8, r);
        // The slab takes its colour from the bottom colour already chosen, so it turns grey or
        // darker along with the face.
        fillInk(cr, shade(b, -0.35), 4);
        roundedRect(cr, 4, 4 + push, w - 8, h - lip - 8, r);
        fillInkV(cr, t, b, 4 + push, h - lip - 4 + push, 4);
        // The gloss uses the same push as the face and so travels with it.
        roundedRect(cr, 16, 10 + push, w - 32, (h - lip - 8) * 0.32, r * 0.5);
        fillOnly(cr, withAlpha(pal::white, s.grey ? 0.25 : 0.4));
        // The state is added to the base name, giving for example UI/Button_Green_Pressed.
        set.add(base + "_" + s.name, c);
    }
}

// The disc is shared and `kind` selects the white symbol on it, centred near (48, 46). A number
// outside 0 to 6 would leave the disc bare.
void icon(SpriteSet& set, const std::string& name, int kind) {
    Canvas c(96, 96);
    cairo_t* cr = c.cr();
    ellipse(cr, 48, 50, 42, 42);
    fillOnly(cr, withAlpha(pal::ink, 0.3));
    ellipse(cr, 48, 46, 42, 42);
    fillInkV(cr, hex(0x5cc3ee), hex(0x1f6fb2), 4, 88, 4);
    ellipse(cr, 48, 46, 34, 34);
    strokeOnly(cr, withAlpha(pal::white, 0.35), 2);
    const Rgb w = pal::white;
    switch (kind) {
        case 0:  // pause
            roundedRect(cr, 33, 28, 11, 36, 3);
            fillInk(cr, w, 3);
            roundedRect(cr, 52, 28, 11, 36, 3);
            fillInk(cr, w, 3);
            break;
        case 1:  // play
            polygon(cr, {{38, 26}, {68, 46}, {38, 66}});
            fillInk(cr, w, 3.5);
            break;
        case 2:  // back
            polygon(cr, {{24, 46}, {46, 26}, {46, 38}, {70, 38}, {70, 54}, {46, 54}, {46, 66}});
            fillInk(cr, w, 3.5);
            break;
        case 3:  // close
            // Both bars go into one path, and all the ink is laid before any white. Finishing one
            // bar at a time would run the second bar's outline across the first.
            cairo_move_to(cr, 32, 30);
            cairo_line_to(cr, 64, 62);
            cairo_move_to(cr, 64, 30);
            cairo_line_to(cr, 32, 62);
            strokeOnly(cr, pal::ink, 15);
            cairo_move_to(cr, 32, 30);
            cairo_line_to(cr, 64, 62);
            cairo_move_to(cr, 64, 30);
            cairo_line_to(cr, 32, 62);
            strokeOnly(cr, w, 8);
            break;
        case 4:  // restart
            // The arc leaves a gap of 0.8 radians on the right. It ends at about (64, 41), which
            // lies inside the arrowhead drawn next, so the head covers the cut end.
            cairo_arc(cr, 48, 46, 17, 0.5, 2 * M_PI - 0.3);
            strokeOnly(cr, pal::ink, 13);
            cairo_arc(cr, 48, 46, 17, 0.5, 2 * M_PI - 0.3);
            strokeOnly(cr, w, 6);
            polygon(cr, {{60, 24}, {72, 44}, {52, 42}});
            fillInk(cr, w, 3);
            break;
        case 5:  // next
            polygon(cr, {{28, 28}, {50, 46}, {28, 64}});
            fillInk(cr, w, 3);
            polygon(cr, {{48, 28}, {70, 46}, {48, 64}});
            fillInk(cr, w, 3);
            break;
        case 6:  // home
            polygon(cr, {{48, 22}, {74, 46}, {66, 46}, {66, 68}, {30, 68}, {30, 46}, {22, 46}});
            fillInk(cr, w, 3.5);
            // The door has the disc's lower gradient colour, so it looks like an opening in the
            // house.
            roundedRect(cr, 42, 52, 12, 16, 2);
            fillOnly(cr, hex(0x1f6fb2));
            break;
    }
    set.add(name, c);
}

void sliderParts(SpriteSet& set) {
    trackAndFill(set, "UI/Slider_Track", "UI/Slider_Fill", 320, hex(0x9ef07a), pal::green);
    {
        Canvas c(56, 56);
        ellipse(c.cr(), 28, 30, 22, 22);
        fillOnly(c.cr(), withAlpha(pal::ink, 0.3));
        ellipse(c.cr(), 28, 27, 22, 22);
        fillInkV(c.cr(), pal::white, hex(0xc9d5e2), 5, 49, 4);
        ellipse(c.cr(), 28, 27, 9, 9);
        fillOnly(c.cr(), pal::gold);
        set.add("UI/Slider_Knob", c);
    }
    // Colour scales behind the avatar's skin and hair sliders, light to dark.
    auto scale = [&](const std::string& name, std::vector<Rgb> stops) {
        Canvas c(320, 32);
        // The gradient starts and ends 4 px inside the bar. Cairo extends the end colours of a
        // linear gradient by default, so the rounded tips are plain.
        cairo_pattern_t* g = cairo_pattern_create_linear(8, 0, 312, 0);
        // Stops are spaced evenly: three of them land at 0, 0.5 and 1. At least two are needed,
        // because a single one would divide zero by zero.
        for (size_t i = 0; i < stops.size(); ++i)
            cairo_pattern_add_color_stop_rgb(g, double(i) / double(stops.size() - 1), stops[i].r, stops[i].g,
                                             stops[i].b);
        roundedRect(c.cr(), 4, 6, 312, 20, 10);
        cairo_set_source(c.cr(), g);
        // Preserving the path lets the outline below reuse it; a plain fill would clear it.
        cairo_fill_preserve(c.cr());
        cairo_pattern_destroy(g);
        strokeOnly(c.cr(), pal::ink, 3.5);
        set.add(name, c);
    };
    scale("UI/Slider_Skin", {Rgb{1, 0.702, 0.5}, Rgb{0.5, 0.2, 0}});
    // The last colour is given twice, so the red fades out over the first half and the second half
    // stays uniformly dark.
    scale("UI/Slider_Hair", {Rgb{1, 0, 0}, Rgb{0.1, 0.1, 0.1}, Rgb{0.1, 0.1, 0.1}});
}

void inputField(SpriteSet& set) {
    // Size and shape are the same for both pictures, so gaining focus changes just the outline's
    // colour.
    for (bool focus : {false, true}) {
        Canvas c(400, 72);
        cairo_t* cr = c.cr();
        roundedRect(cr, 4, 4, 392, 64, 14);
        fillInk(cr, pal::white, 4, focus ? pal::orange : pal::ink);
        // A faint strip under the top edge reads as an inner shadow and makes the field look
        // sunken.
        roundedRect(cr, 10, 9, 380, 10, 5);
        fillOnly(cr, withAlpha(pal::ink, 0.08));
        set.add(focus ? "UI/InputField_Focused" : "UI/InputField", c);
    }
}

// The darker disc underneath, lowered by 12% of the radius, forms the rim's thickness. Line widths
// follow the radius but have a floor, so small coins keep their outline: radius 27 gives 2.43,
// while 13.5 would give 1.2 and is raised to 2.
void coin(cairo_t* cr, double cx, double cy, double r) {
    ellipse(cr, cx, cy + r * 0.12, r, r);
    fillInk(cr, pal::goldDark, std::max(2.0, r * 0.09));
    ellipse(cr, cx, cy, r, r);
    fillInkV(cr, hex(0xffe67a), pal::gold, cy - r, cy + r, std::max(2.0, r * 0.09));
    ellipse(cr, cx, cy, r * 0.72, r * 0.72);
    strokeOnly(cr, pal::goldDark, std::max(1.5, r * 0.07));
    // A skull stamped in the middle.
    ellipse(cr, cx, cy - r * 0.1, r * 0.34, r * 0.3);
    fillOnly(cr, pal::goldDark);
    roundedRect(cr, cx - r * 0.2, cy + r * 0.1, r * 0.4, r * 0.22, r * 0.06);
    fillOnly(cr, pal::goldDark);
    // The eyes are filled with the face's gold after the skull, so they look like holes through
    // it.
    ellipse(cr, cx - r * 0.13, cy - r * 0.12, r * 0.09, r * 0.09);
    ellipse(cr, cx + r * 0.13, cy - r * 0.12, r * 0.09, r * 0.09);
    fillOnly(cr, pal::gold);
    ellipse(cr, cx - r * 0.4, cy - r * 0.45, r * 0.18, r * 0.1);
    fillOnly(cr, withAlpha(pal::white, 0.7));
}

void levelButtons(SpriteSet& set) {
    // Locked and open buttons share the same geometry, with greys in place of brass and sea; the
    // padlock is the one added shape.
    for (bool locked : {false, true}) {
        Canvas c(128, 128);
        cairo_t* cr = c.cr();
        ellipse(cr, 64, 68, 56, 56);
        fillOnly(cr, withAlpha(pal::ink, 0.3));
        // A porthole: brass rim, glass of sea.
        ellipse(cr, 64, 62, 56, 56);
        fillInkV(cr, locked ? hex(0xb9bec8) : hex(0xffd86b), locked ? hex(0x7c828e) : pal::goldDark, 6, 118, 4);
        ellipse(cr, 64, 62, 42, 42);
        fillInkV(cr, locked ? hex(0x7f8fa3) : pal::seaLight, locked ? hex(0x4b5a6e) : pal::seaDeep, 20, 104, 3.5);
        for (int i = 0; i < 8; ++i) {
            // The extra eighth of pi turns the ring of rivets by half a step, so none sits exactly
            // at the top or the sides. Radius 49 is midway between the glass at 42 and the rim at
            // 56.
            const double a = i * M_PI / 4 + M_PI / 8;
            ellipse(cr, 64 + std::cos(a) * 49, 62 + std::sin(a) * 49, 3, 3);
            fillOnly(cr, locked ? hex(0x5e6470) : pal::woodDark);
        }
        cairo_arc(cr, 64, 62, 32, M_PI * 1.1, M_PI * 1.45);
        strokeOnly(cr, withAlpha(pal::white, 0.55), 5);
        if (locked) {
            // From pi to two pi is the upper half circle, since y points down. The lock's body is
            // painted next and hides the shackle's open ends at y = 56.
            cairo_arc(cr, 64, 56, 11, M_PI, 2 * M_PI);
            strokeOnly(cr, pal::ink, 9);
            cairo_arc(cr, 64, 56, 11, M_PI, 2 * M_PI);
            strokeOnly(cr, pal::ironLight, 4.5);
            roundedRect(cr, 48, 56, 32, 24, 4);
            fillInk(cr, pal::gold, 3);
            ellipse(cr, 64, 66, 3.5, 3.5);
            fillOnly(cr, pal::ink);
        }
        set.add(locked ? "UI/LevelButton_Locked" : "UI/LevelButton", c);
    }
    // Badges: levels 1-5 and open waters, in a ribbon-red star.
    for (int n = 1; n <= 6; ++n) {
        Canvas c(72, 72);
        cairo_t* cr = c.cr();
        star(cr, 36, 37, 33, 25, 10);
        // Number 6 stands for open waters throughout this loop: it gets blue instead of red, a
        // wave instead of a digit and its own name.
        fillInk(cr, n == 6 ? hex(0x2f8fd8) : pal::red, 3.5);
        ellipse(cr, 36, 37, 21, 21);
        fillInk(cr, n == 6 ? pal::navy : pal::redDark, 2.5, withAlpha(pal::white, 0.8));
        if (n <= 5) {
            outlinedText(cr, std::to_string(n), 36, 37, 28, pal::white, 2.5);
        } else {
            // Open waters: a wave in place of a number.
            cairo_move_to(cr, 22, 40);
            cairo_curve_to(cr, 27, 30, 32, 30, 36, 38);
            cairo_curve_to(cr, 40, 46, 45, 46, 50, 36);
            strokeOnly(cr, pal::white, 5);
        }
        set.add(n <= 5 ? "UI/LevelBadge_" + std::to_string(n) : std::string("UI/LevelBadge_Open"), c);
    }
}

void scoreRows(SpriteSet& set) {
    // `fill` and `line` carry their own alpha, so a row can let the panel behind it show through,
    // as the first two do at 0.85.
    struct Row {
        const char* name;
        Rgb fill;
        Rgb line;
    };
    const Row rows[] = {
        {"UI/ScoreRow", withAlpha(pal::white, 0.85), withAlpha(pal::ink, 0.6)},
        {"UI/ScoreRow_Alt", withAlpha(hex(0xdbeaf7), 0.85), withAlpha(pal::ink, 0.6)},
        {"UI/ScoreRow_Player", hex(0xffe27a), pal::ink},
        {"UI/ScoreRow_Header", pal::navy, pal::ink},
    };
    for (const Row& r : rows) {
        Canvas c(480, 56);
        roundedRect(c.cr(), 3, 3, 474, 50, 12);
        fillInk(c.cr(), r.fill, 3, r.line);
        // A rank disc at the left end.
        ellipse(c.cr(), 30, 28, 17, 17);
        // The disc is a thin tint of ink, so it darkens whatever row colour lies under it and
        // needs no colour in the table.
        fillOnly(c.cr(), withAlpha(pal::ink, 0.12));
        set.add(r.name, c);
    }
}

// The studio's emblem: a seabird over a compass star in a round badge.
void studioIcon(SpriteSet& set) {
    Canvas c(256, 256);
    cairo_t* cr = c.cr();
    ellipse(cr, 128, 128, 120, 120);
    fillInkV(cr, hex(0x2a9ad8), pal::navy, 8, 248, 6, pal::white);
    // The fainter star is turned by 45 degrees and drawn first, so its points appear between those
    // of the brighter upright star.
    star(cr, 128, 128, 100, 22, 4, M_PI / 4);
    fillOnly(cr, withAlpha(pal::white, 0.18));
    star(cr, 128, 128, 104, 18, 4);
    fillOnly(cr, withAlpha(pal::white, 0.28));
    cairo_move_to(cr, 40, 126);
    // The wings mirror each other around x = 128, so a point at x on one side has its partner at
    // 256 - x, for example 70 and 186. Move both when reshaping the bird.
    cairo_curve_to(cr, 70, 86, 104, 88, 128, 124);
    cairo_curve_to(cr, 152, 88, 186, 86, 216, 126);
    cairo_curve_to(cr, 184, 108, 156, 114, 128, 146);
    cairo_curve_to(cr, 100, 114, 72, 108, 40, 126);
    cairo_close_path(cr);
    fillInk(cr, pal::white, 5);
    // The body covers the place where the wings meet, and the beak has to come after it.
    ellipse(cr, 128, 132, 10, 14);
    fillInk(cr, pal::white, 4);
    polygon(cr, {{122, 120}, {134, 120}, {128, 110}});
    fillInk(cr, pal::gold, 3);
    set.add("UI/StudioIcon", c);
}

void logo(SpriteSet& set) {
    Canvas c(560, 240);
    cairo_t* cr = c.cr();
    // Crossed cannons behind a ribbon that carries the name.
    for (int side : {-1, 1}) {
        cairo_save(cr);
        cairo_translate(cr, 280, 120);
        // Both barrels turn around the same centre in opposite directions. The gold ring also
        // switches ends with `side`, so both rings land at the lower ends, near (109, 203) and
        // (451, 203).
        cairo_rotate(cr, side * 0.45);
        roundedRect(cr, -200, -14, 400, 28, 12);
        fillInk(cr, pal::iron, 4);
        roundedRect(cr, side > 0 ? 180 : -200, -18, 20, 36, 5);
        fillInk(cr, pal::gold, 3.5);
        cairo_restore(cr);
    }
    // The tails come before the main ribbon, which overlaps them by 14 px and so appears to lie in
    // front. The right tail is the left one mirrored at 560 - x.
    polygon(cr, {{20, 96}, {70, 84}, {70, 168}, {20, 180}, {42, 138}});
    fillInk(cr, pal::redDark, 4);
    polygon(cr, {{540, 96}, {490, 84}, {490, 168}, {540, 180}, {518, 138}});
    fillInk(cr, pal::redDark, 4);
    cairo_move_to(cr, 56, 78);
    // Both long edges bow upward by the same 15 px in the middle, so the ribbon keeps its height
    // of 84 throughout.
    cairo_curve_to(cr, 200, 58, 360, 58, 504, 78);
    cairo_line_to(cr, 504, 162);
    cairo_curve_to(cr, 360, 142, 200, 142, 56, 162);
    cairo_close_path(cr);
    fillInkV(cr, pal::red, pal::redDark, 60, 162, 5);
    outlinedText(cr, "TARNHOLD", 280, 112, 76, pal::gold, 6, pal::ink, true);
    // Gloss on the letters' upper half.
    cairo_save(cr);
    // The clip ends at y = 108, just above the text's centre at 112, so the repaint in a pale
    // colour touches only the upper part of the letters. Text, position and size must equal the
    // first call or the gloss will slip off them. The clip must also be lifted before the star,
    // which lies above it and would vanish.
    cairo_rectangle(cr, 0, 70, 560, 38);
    cairo_clip(cr);
    outlinedText(cr, "TARNHOLD", 280, 112, 76, hex(0xfff2b0), 0, pal::ink, true);
    cairo_restore(cr);
    star(cr, 280, 36, 22, 9, 5);
    fillInk(cr, pal::gold, 4);
    set.add("UI/Logo", c);
}

// The home-screen icon of the web build, full bleed (phones cut their own
// shape out of it): the logo's crossed cannons and star on the menu's navy.
void appIcon(SpriteSet& set, int size) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    // All coordinates below are for a 256 px square. The scale is 0.75 for 192 and 2 for 512, and
    // cairo applies it to line widths as well.
    const double k = size / 256.0;
    cairo_scale(cr, k, k);
    cairo_rectangle(cr, 0, 0, 256, 256);
    setColor(cr, pal::navy);
    cairo_fill(cr);
    for (int side : {-1, 1}) {
        cairo_save(cr);
        cairo_translate(cr, 128, 140);
        cairo_rotate(cr, side * 0.7);
        roundedRect(cr, -92, -11, 184, 22, 9);
        fillInk(cr, pal::iron, 4);
        roundedRect(cr, side > 0 ? 78 : -92, -14, 16, 28, 4);
        fillInk(cr, pal::gold, 3.5);
        cairo_restore(cr);
    }
    // Painted after the cannons so that the coin hides their crossing point, which is also its
    // centre.
    coin(cr, 128, 140, 44);
    star(cr, 128, 64, 30, 12, 5);
    fillInk(cr, pal::gold, 5);
    set.add("App/Icon_" + std::to_string(size), c);
}

void menuBackground(SpriteSet& set) {
    const int w = 600, h = 1080;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    const double horizon = 380;
    cairo_rectangle(cr, 0, 0, w, horizon);
    // The helper also draws an outline, so a tiny width and a fully transparent colour keep a line
    // from appearing along the horizon.
    fillInkV(cr, hex(0x7fd3ff), hex(0xd8f3ff), 0, horizon, 0.01, withAlpha(pal::ink, 0));
    ellipse(cr, 450, 150, 60, 60);
    fillOnly(cr, withAlpha(hex(0xfff3b0), 0.9));
    ellipse(cr, 450, 150, 84, 84);
    fillOnly(cr, withAlpha(hex(0xfff3b0), 0.25));
    // Clouds, islands and waves draw from this generator in turn, so a change to the clouds also
    // rearranges everything after them.
    Rng rng(900);
    for (int i = 0; i < 4; ++i) {
        const double x = rng.uniform(40, 560), y = rng.uniform(60, 280);
        for (int k = 0; k < 4; ++k) {
            // Four overlapping puffs stand 26 px apart with every second one 14 px higher, which
            // gives the cloud its bumpy top.
            ellipse(cr, x + k * 26 - 40, y - (k % 2) * 14, 34, 24);
            fillOnly(cr, withAlpha(pal::white, 0.92));
        }
    }
    // Distant islands on the horizon.
    Blob far = Blob::random(rng, 7, 0.25);
    // Both islands are centred at or just below the horizon and reuse one outline at different
    // sizes. The sea painted afterwards hides their lower halves, so it must stay after them.
    far.path(cr, 120, horizon, 110, 34);
    fillOnly(cr, hex(0x6ab7a0));
    far.path(cr, 420, horizon + 4, 70, 22);
    fillOnly(cr, hex(0x7cc3ad));
    cairo_rectangle(cr, 0, horizon, w, h - horizon);
    fillInkV(cr, pal::seaLight, pal::seaDeep, horizon, h, 0.01, withAlpha(pal::ink, 0));
    // Wave rows thicken toward the viewer.
    for (int row = 0; row < 14; ++row) {
        // The quadratic term widens the spacing toward the viewer: row 0 lies at 400, row 1 at
        // about 418 and row 11 at about 1062. Wave size grows in step, from 6 px in the first row
        // to 30 in row 11.
        const double y = horizon + 20 + row * row * 4.2 + row * 14;
        const double size = 6 + row * 2.2;
        // Starting up to 40 px left of the edge and running 40 px past the right one avoids bare
        // margins. The step is a random 4 to 7 wave sizes, so the marks do not line up between
        // rows.
        for (double x = rng.uniform(-40, 0); x < w + 40; x += size * rng.uniform(4, 7)) {
            cairo_move_to(cr, x - size, y);
            cairo_curve_to(cr, x - size * 0.4, y - size * 0.35, x + size * 0.4, y - size * 0.35, x + size, y);
            strokeOnly(cr, withAlpha(pal::foam, 0.55), 1.5 + row * 0.25);
        }
    }
    set.add("UI/Background", c);
}

void solids(SpriteSet& set) {
    // One-colour squares for fades and the intro's background; tint and scale in the scene.
    for (auto [name, colour] : {std::pair{"UI/White", pal::white}, std::pair{"UI/Black", Rgb{0, 0, 0, 1}}}) {
        Canvas c(16, 16);
        cairo_rectangle(c.cr(), 0, 0, 16, 16);
        fillOnly(c.cr(), colour);
        set.add(name, c, 0.5, 0.5, 16);
    }
}

void arrows(SpriteSet& set) {
    for (int side : {-1, 1}) {
        Canvas c(72, 72);
        cairo_t* cr = c.cr();
        ellipse(cr, 36, 36, 32, 32);
        fillInkV(cr, pal::gold, pal::orange, 4, 68, 4);
        cairo_save(cr);
        cairo_translate(cr, 36, 36);
        cairo_scale(cr, side, 1);
        polygon(cr, {{14, 0}, {-8, -16}, {-8, 16}});
        // Cairo transforms points as they are added to the path, so the mirrored triangle stays in
        // place after the restore and its outline is drawn without the flip.
        cairo_restore(cr);
        fillInk(cr, pal::white, 3);
        set.add(side < 0 ? "UI/Arrow_Left" : "UI/Arrow_Right", c);
    }
}

}  // namespace

void paintUi(SpriteSet& set) {
    panel(set, "UI/Panel", 512, 384, false);
    panel(set, "UI/Panel_Small", 320, 208, false);
    panel(set, "UI/Panel_Dark", 512, 256, true);
    button(set, "UI/Button", 256, 92, hex(0xffd24a), pal::orange);
    button(set, "UI/Button_Green", 256, 92, hex(0x9ef07a), hex(0x3fae4c));
    const char* icons[] = {"Pause", "Play", "Back", "Close", "Restart", "Next", "Home"};
    // The index doubles as the `kind` in icon, so the names above must keep the order of that
    // switch.
    for (int i = 0; i < 7; ++i) icon(set, std::string("UI/Icon_") + icons[i], i);
    arrows(set);
    sliderParts(set);
    inputField(set);
    levelButtons(set);
    {
        // The centre is raised a little so the lowered edge still fits: it reaches about 61 of 64
        // px here, and about 30.6 of 32 in the small one. The small coin is drawn afresh instead
        // of being shrunk, so the minimum line widths apply.
        Canvas big(64, 64);
        coin(big.cr(), 32, 31, 27);
        set.add("UI/Coin", big);
        Canvas small(32, 32);
        coin(small.cr(), 16, 15.5, 13.5);
        set.add("UI/Coin_Small", small);
    }
    scoreRows(set);
    studioIcon(set);
    logo(set);
    appIcon(set, 192);
    appIcon(set, 512);
    menuBackground(set);
    solids(set);
}

}  // namespace assetgen
