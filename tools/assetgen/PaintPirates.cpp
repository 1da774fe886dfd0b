// Pirate boats seen from above: the pawn and two masters, each in the eight
// headings of the NPC compass with idle, move, stagger and die frames.
//
// A boat is drawn pointing along +x around the origin and then turned to its
// heading; the drop shadow and the foam are drawn in screen space so the light
// comes from the same side in every heading.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/Painters.h"

namespace assetgen {
namespace {

struct BoatLook {
    std::string name;  // folder under "Pirates/"
    int canvas;        // square sprite size, px
    double length, beam;
    Rgb hull, deck, sail, sailStripe;
    int masts;
    int cannonsPerSide;
    bool skullSail;
    bool ram;
    Rgb flag;
    uint64_t seed;
};

// Heading names in NPCDirection order and their screen angles (y grows downward).
struct Heading {
    const char* name;
    double angle;
};
const Heading kHeadings[8] = {
    {"West", M_PI}, {"SouthWest", 3 * M_PI / 4}, {"South", M_PI / 2},  {"SouthEast", M_PI / 4},
    {"East", 0},    {"NorthEast", -M_PI / 4},    {"North", -M_PI / 2}, {"NorthWest", -3 * M_PI / 4},
};

void hullPath(cairo_t* cr, double L, double W) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, L / 2, 0);
    cairo_curve_to(cr, L * 0.40, W * 0.40, L * 0.20, W * 0.5, 0, W * 0.5);
    cairo_curve_to(cr, -L * 0.25, W * 0.5, -L * 0.44, W * 0.47, -L * 0.5, W * 0.28);
    cairo_curve_to(cr, -L * 0.52, W * 0.1, -L * 0.52, -W * 0.1, -L * 0.5, -W * 0.28);
    cairo_curve_to(cr, -L * 0.44, -W * 0.47, -L * 0.25, -W * 0.5, 0, -W * 0.5);
    cairo_curve_to(cr, L * 0.20, -W * 0.5, L * 0.40, -W * 0.40, L / 2, 0);
    cairo_close_path(cr);
}

// A square sail on its yard, seen from above: a band across the hull that
// bulges toward the bow.
void sail(cairo_t* cr, const BoatLook& b, double x, double span, double belly, bool main) {
    const double lw = 2.5;
    cairo_new_path(cr);
    cairo_move_to(cr, x - 3, -span);
    cairo_curve_to(cr, x + belly, -span * 0.8, x + belly, span * 0.8, x - 3, span);
    cairo_curve_to(cr, x + 2, span * 0.4, x + 2, -span * 0.4, x - 3, -span);
    cairo_close_path(cr);
    cairo_path_t* shape = cairo_copy_path(cr);
    fillInk(cr, b.sail, lw);
    // Stripes and the skull sit inside the sail's outline.
    cairo_save(cr);
    cairo_append_path(cr, shape);
    cairo_clip(cr);
    if (b.sailStripe.a > 0) {
        for (double y = -span; y < span; y += span * 0.5) {
            cairo_rectangle(cr, x - 10, y, belly + 20, span * 0.22);
            fillOnly(cr, b.sailStripe);
        }
    }
    // Shade toward the yard so the sail reads as curved cloth.
    cairo_pattern_t* g = cairo_pattern_create_linear(x - 3, 0, x + belly, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0.1, 0.28);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0.25);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    if (main && b.skullSail) {
        const double s = span * 0.32, cx = x + belly * 0.42;
        ellipse(cr, cx, 0, s * 0.8, s);
        fillOnly(cr, pal::cloth);
        ellipse(cr, cx + s * 0.05, -s * 0.38, s * 0.22, s * 0.22);
        ellipse(cr, cx + s * 0.05, s * 0.38, s * 0.22, s * 0.22);
        fillOnly(cr, b.sail);
        cairo_move_to(cr, cx - s * 1.1, -s * 1.2);
        cairo_line_to(cr, cx - s * 1.6, s * 1.2);
        cairo_move_to(cr, cx - s * 1.1, s * 1.2);
        cairo_line_to(cr, cx - s * 1.6, -s * 1.2);
        strokeOnly(cr, pal::cloth, s * 0.3);
    }
    cairo_restore(cr);
    cairo_append_path(cr, shape);
    strokeOnly(cr, pal::ink, lw);
    cairo_path_destroy(shape);
    // The yard.
    cairo_move_to(cr, x - 3, -span - 2);
    cairo_line_to(cr, x - 3, span + 2);
    strokeOnly(cr, pal::ink, 5);
    cairo_move_to(cr, x - 3, -span - 1);
    cairo_line_to(cr, x - 3, span + 1);
    strokeOnly(cr, pal::woodDark, 2.5);
}

void pirateHead(cairo_t* cr, double x, double y, double r, Rgb bandana, bool bigHat) {
    ellipse(cr, x, y, r, r);
    fillInk(cr, hex(0xf2b27a), 2);
    if (bigHat) {
        ellipse(cr, x, y, r * 1.7, r * 1.25);
        fillInk(cr, pal::ink, 2);
        ellipse(cr, x, y, r * 0.9, r * 0.9);
        fillOnly(cr, hex(0x3b3448));
        star(cr, x + r * 0.2, y, r * 0.45, r * 0.2, 5, M_PI / 2);
        fillOnly(cr, pal::gold);
    } else {
        cairo_arc(cr, x, y, r, M_PI * 0.5, M_PI * 1.5);
        cairo_close_path(cr);
        fillOnly(cr, bandana);
        ellipse(cr, x, y, r, r);
        strokeOnly(cr, pal::ink, 2);
    }
}

// The whole boat pointing along +x; `mastBreak` tilts the rigging as it sinks.
void boatBody(cairo_t* cr, const BoatLook& b, double mastBreak) {
    const double L = b.length, W = b.beam;
    // Cannons poke out of the sides, under the hull's rim.
    for (int i = 0; i < b.cannonsPerSide; ++i) {
        const double x = -L * 0.22 + i * (L * 0.44 / std::max(1, b.cannonsPerSide - 1));
        for (int side : {-1, 1}) {
            roundedRect(cr, x - 3.5, side > 0 ? W * 0.38 : -W * 0.38 - 10, 7, 10, 2);
            fillInk(cr, pal::iron, 2);
        }
    }
    if (b.ram) {
        polygon(cr, {{L * 0.42, -W * 0.16}, {L * 0.62, 0}, {L * 0.42, W * 0.16}});
        fillInk(cr, pal::ironLight, 2.5);
    }
    hullPath(cr, L, W);
    fillInk(cr, b.hull, 3.5);
    // Deck inset with planks.
    cairo_save(cr);
    cairo_translate(cr, -L * 0.02, 0);
    cairo_scale(cr, 0.84, 0.74);
    hullPath(cr, L, W);
    cairo_restore(cr);
    cairo_path_t* deck = cairo_copy_path(cr);
    fillOnly(cr, b.deck);
    cairo_save(cr);
    cairo_append_path(cr, deck);
    cairo_clip(cr);
    for (double y = -W / 2; y < W / 2; y += W / 6) {
        cairo_move_to(cr, -L, y);
        cairo_line_to(cr, L, y);
    }
    strokeOnly(cr, withAlpha(shade(b.deck, -0.35), 0.6), 1.2);
    // Top light on the port side of the deck.
    cairo_rectangle(cr, -L, -W, 2 * L, W * 0.75);
    fillOnly(cr, withAlpha(pal::white, 0.12));
    cairo_restore(cr);
    cairo_append_path(cr, deck);
    strokeOnly(cr, withAlpha(pal::ink, 0.55), 1.5);
    cairo_path_destroy(deck);
    // Gold trim line along the rim of the masters.
    if (b.masts >= 3) {
        cairo_save(cr);
        cairo_scale(cr, 0.93, 0.88);
        hullPath(cr, L, W);
        cairo_restore(cr);
        strokeOnly(cr, pal::gold, 1.6);
    }
    // Crew at the stern.
    pirateHead(cr, -L * 0.33, 0, W * 0.15, pal::red, b.masts >= 3);
    if (b.masts >= 2) pirateHead(cr, L * 0.28, W * 0.12, W * 0.11, hex(0x2f6fd0), false);
    // Rigging, fore to aft.
    cairo_save(cr);
    cairo_rotate(cr, mastBreak);
    const double span = W * 0.78;
    if (b.masts == 1) {
        sail(cr, b, L * 0.02, span, W * 0.42, true);
    } else if (b.masts == 2) {
        sail(cr, b, L * 0.18, span * 0.8, W * 0.34, false);
        sail(cr, b, -L * 0.1, span, W * 0.42, true);
    } else {
        sail(cr, b, L * 0.25, span * 0.7, W * 0.3, false);
        sail(cr, b, L * 0.02, span, W * 0.44, true);
        sail(cr, b, -L * 0.22, span * 0.75, W * 0.32, false);
    }
    // Pennant streaming aft from the main mast.
    const double mx = b.masts == 2 ? -L * 0.1 : L * 0.02;
    polygon(cr, {{mx - 3, -3}, {mx - W * 0.55, 0}, {mx - 3, 3}});
    fillInk(cr, b.flag, 1.8);
    ellipse(cr, mx - 3, 0, 3.2, 3.2);
    fillInk(cr, pal::woodDark, 1.5);
    cairo_restore(cr);
}

// Foam around the hull: a ring when idle, a bow wave and a V wake when moving.
void foam(cairo_t* cr, const BoatLook& b, int frame, bool moving, double amount) {
    const double L = b.length, W = b.beam;
    if (!moving) {
        cairo_save(cr);
        const double grow = 1.08 + 0.05 * frame;
        cairo_scale(cr, grow, grow * 1.15);
        hullPath(cr, L, W);
        cairo_restore(cr);
        strokeOnly(cr, withAlpha(pal::foam, 0.55 * amount), 3.5);
        return;
    }
    // Wake: two trailing lines and a scatter of bubbles that move back per frame.
    for (int side : {-1, 1}) {
        cairo_move_to(cr, L * 0.3, side * W * 0.48);
        cairo_curve_to(cr, -L * 0.1, side * W * 0.62, -L * 0.5, side * W * 0.7, -L * 0.85, side * W * 1.0);
        strokeOnly(cr, withAlpha(pal::foam, 0.75 * amount), 4);
    }
    cairo_move_to(cr, -L * 0.5, 0);
    cairo_line_to(cr, -L * 0.8, 0);
    strokeOnly(cr, withAlpha(pal::foam, 0.5 * amount), 6);
    Rng rng(b.seed);
    for (int i = 0; i < 14; ++i) {
        const double t = std::fmod(rng.uniform(0, 1) + frame / 3.0, 1.0);
        const double x = -L * 0.5 - t * L * 0.4;
        const double y = rng.uniform(-1, 1) * W * (0.25 + 0.5 * t);
        ellipse(cr, x, y, 2.6 * (1 - t) + 0.8, 2.6 * (1 - t) + 0.8);
        fillOnly(cr, withAlpha(pal::foam, 0.8 * (1 - t) * amount));
    }
    // Bow wave.
    cairo_move_to(cr, L * 0.46, -W * 0.3);
    cairo_curve_to(cr, L * 0.58, -W * 0.12, L * 0.58, W * 0.12, L * 0.46, W * 0.3);
    strokeOnly(cr, withAlpha(pal::foam, 0.85 * amount), 3 + frame * 0.6);
}

enum class Pose { Idle, Move, Stagger, Die };

void splinters(cairo_t* cr, Rng& rng, int count, double radius, double size) {
    for (int i = 0; i < count; ++i) {
        const double a = rng.uniform(0, 2 * M_PI), r = rng.uniform(radius * 0.5, radius);
        cairo_save(cr);
        cairo_translate(cr, r * std::cos(a), r * std::sin(a));
        cairo_rotate(cr, rng.uniform(0, M_PI));
        roundedRect(cr, -size, -size * 0.3, size * 2, size * 0.6, 1);
        fillInk(cr, pal::woodLight, 1.5);
        cairo_restore(cr);
    }
}

void bubbles(cairo_t* cr, Rng& rng, int count, double radius) {
    for (int i = 0; i < count; ++i) {
        const double a = rng.uniform(0, 2 * M_PI), r = rng.uniform(0, radius);
        const double s = rng.uniform(1.5, 4.5);
        ellipse(cr, r * std::cos(a), r * std::sin(a), s, s);
        fillOnly(cr, withAlpha(pal::foam, 0.85));
        ellipse(cr, r * std::cos(a), r * std::sin(a), s, s);
        strokeOnly(cr, withAlpha(pal::seaDeep, 0.6), 1);
    }
}

void drawBoatFrame(const BoatLook& b, double heading, Pose pose, int frame, Canvas& c) {
    cairo_t* cr = c.cr();
    const double cx = c.width() / 2.0, cy = c.height() / 2.0;
    Rng rng(b.seed * 131 + uint64_t(pose) * 17 + uint64_t(frame));
    double tilt = 0, scale = 1, sink = 0, dx = 0;
    if (pose == Pose::Idle) scale = frame == 0 ? 1.0 : 0.985;
    if (pose == Pose::Stagger) {
        tilt = frame == 0 ? 0.16 : -0.08;
        dx = frame == 0 ? 3 : -1.5;
    }
    if (pose == Pose::Die) {
        tilt = 0.12 + 0.16 * frame;
        scale = 1.0 - 0.09 * frame;
        sink = 0.18 + 0.25 * frame;
    }
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Shadow in screen space, offset down-right.
    if (pose != Pose::Die || frame < 2) {
        cairo_save(cr);
        cairo_translate(cr, 3, 5);
        cairo_rotate(cr, heading + tilt);
        cairo_scale(cr, scale, scale);
        hullPath(cr, b.length, b.beam);
        cairo_restore(cr);
        fillOnly(cr, withAlpha(pal::seaDeep, 0.45 * (1 - sink)));
    }
    cairo_rotate(cr, heading);
    // Foam fades out toward the sprite's edge instead of being cut off by it.
    cairo_push_group(cr);
    if (pose == Pose::Die) {
        cairo_save(cr);
        cairo_scale(cr, 1.15 + 0.1 * frame, 1.3 + 0.2 * frame);
        hullPath(cr, b.length, b.beam);
        cairo_restore(cr);
        strokeOnly(cr, withAlpha(pal::foam, 0.75 - 0.15 * frame), 4);
    } else {
        foam(cr, b, frame, pose == Pose::Move, 1.0);
    }
    cairo_pattern_t* foamLayer = cairo_pop_group(cr);
    const double edge = c.width() / 2.0;
    cairo_pattern_t* fade = cairo_pattern_create_radial(0, 0, edge * 0.55, 0, 0, edge * 0.98);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 0);
    cairo_set_source(cr, foamLayer);
    cairo_mask(cr, fade);
    cairo_pattern_destroy(fade);
    cairo_pattern_destroy(foamLayer);
    cairo_translate(cr, 0, dx);
    cairo_rotate(cr, tilt);
    cairo_scale(cr, scale, scale);
    // The boat is drawn into a group so hit flashes and water can be laid over
    // exactly its own pixels.
    cairo_push_group(cr);
    boatBody(cr, b, pose == Pose::Die ? 0.25 * frame : 0);
    cairo_pattern_t* boat = cairo_pop_group(cr);
    cairo_set_source(cr, boat);
    cairo_paint(cr);
    if (pose == Pose::Stagger) {
        cairo_set_source_rgba(cr, 1, 1, 1, frame == 0 ? 0.45 : 0.2);
        cairo_mask(cr, boat);
    }
    if (pose == Pose::Die) {
        setColor(cr, withAlpha(pal::seaDeep, std::min(0.9, sink)));
        cairo_mask(cr, boat);
    }
    cairo_pattern_destroy(boat);
    cairo_restore(cr);

    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    if (pose == Pose::Stagger) splinters(cr, rng, frame == 0 ? 6 : 4, b.beam * (frame == 0 ? 0.9 : 1.2), 4);
    if (pose == Pose::Die) {
        bubbles(cr, rng, 6 + frame * 3, b.length * (0.3 + 0.08 * frame));
        if (frame >= 1) splinters(cr, rng, 3 + frame, b.length * 0.55, 5);
    }
    cairo_restore(cr);
}

// Transparent pixels kept around a frame's boat (see SpriteSet::addTrimmed).
constexpr int kFrameMargin = 2;

void paintBoat(SpriteSet& set, const std::filesystem::path& root, const BoatLook& b) {
    struct PoseInfo {
        Pose pose;
        const char* name;
        int frames;
        double fps;
        bool loop;
    };
    const PoseInfo poses[] = {
        {Pose::Idle, "Idle", 2, 3, true},
        {Pose::Move, "Move", 3, 9, true},
        {Pose::Stagger, "Stagger", 2, 10, false},
        {Pose::Die, "Die", 4, 7, false},
    };
    std::vector<AnimState> states;
    for (const PoseInfo& p : poses) {
        for (const Heading& h : kHeadings) {
            AnimState st;
            st.name = std::string(p.name) + h.name;
            st.fps = p.fps;
            st.loop = p.loop;
            if (p.pose == Pose::Stagger) st.next = std::string("Idle") + h.name;
            for (int f = 0; f < p.frames; ++f) {
                Canvas c(b.canvas, b.canvas);
                drawBoatFrame(b, h.angle, p.pose, f, c);
                const std::string name = "Pirates/" + b.name + "/" + p.name + "_" + h.name + "_" + std::to_string(f);
                // The boat fills about half of its square canvas, which leaves
                // room for every heading and pose: each frame keeps its own box.
                set.addTrimmed(name, c, kFrameMargin);
                st.frames.push_back(name);
            }
            states.push_back(std::move(st));
        }
    }
    // The boat's users set these; no transition reads them, states are played by name.
    writeAnimation(root, b.name, states,
                   {{"Speed", "float"}, {"Direction", "int"}, {"PickAnim", "int"}, {"Attack", "bool"}});
}

}  // namespace

void paintPirates(SpriteSet& set, const std::filesystem::path& root) {
    const BoatLook pawn{"Pawn",          128, 92, 40,    pal::wood, pal::woodLight, pal::cloth,
                        Rgb{0, 0, 0, 0}, 1,   0,  false, false,     pal::ink,       11};
    const BoatLook master1{
        "Master1", 160,   122,      48, hex(0x9a5a2c), pal::woodLight, pal::red, withAlpha(pal::cloth, 0.9), 2, 3,
        false,     false, pal::ink, 23};
    const BoatLook master2{"Master2",       192, 150, 58,   hex(0x5b3a2e), hex(0xb07b4d), hex(0x4a4458),
                           Rgb{0, 0, 0, 0}, 3,   4,   true, true,          pal::red,      37};
    for (const BoatLook* b : {&pawn, &master1, &master2}) paintBoat(set, root, *b);
}

}  // namespace assetgen
