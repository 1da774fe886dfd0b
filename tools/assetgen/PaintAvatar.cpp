// The player avatar's part sheets, "Avatar/<PartType>/<sheet>/<n>".
//
// Every part is drawn on the same 256×320 canvas with the same pivot, so the
// twelve sprites stack into one figure when their objects sit at the same
// place; the intended drawing order, back to front, is Body, Pants, Shoes,
// Top, Head, Ears, Eyes, Nose, Mouth, Beard, Hair, Hat. Skin parts (Head,
// Ears, Nose, Body) are drawn in white and light grey, hair and beards in
// light grey, so the avatar's skin and hair tints give them their colour.
#include <cmath>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "assetgen/Painters.h"

namespace assetgen {
namespace {

// At the default 100 px per unit each part is 2.56 by 3.2 world units. The body, clothes and shoes
// below use absolute y values, so changing the height does not move them.
constexpr int kW = 256, kH = 320;
constexpr double HX = 128, HY = 104;  // centre of the face
// Shared by the heads, the ears and the eyepatch strap; head options vary in crown, jaw and chin
// but not here, so any ear fits any head.
constexpr double kHeadHalf = 56;      // half-width of every head at ear level

const Rgb kSkin = pal::white;
const Rgb kSkinShade = hex(0xdedbe2);
const Rgb kHair = hex(0xf0f0f0);
const Rgb kHairLine = hex(0xa9a9b3);

using Draw = std::function<void(cairo_t*)>;

// Draws each option on a fresh transparent canvas and names it by its position in the list, for
// example "Avatar/Hat/fancy/2". Inserting or reordering options therefore renames sprites. add is
// used instead of addTrimmed so that each picture keeps the full canvas size and the central
// pivot.
void sheet(SpriteSet& set, const std::string& part, const std::string& sheetName, const std::vector<Draw>& options) {
    for (size_t i = 0; i < options.size(); ++i) {
        Canvas c(kW, kH);
        options[i](c.cr());
        set.add("Avatar/" + part + "/" + sheetName + "/" + std::to_string(i), c);
    }
}

// --- heads: same width at ear level, different crowns and jaws ---

void headPath(cairo_t* cr, double top, double jaw, double chin, double chinRound) {
    // Goes clockwise from the crown. The sides pass through x = HX ± 56 at HY + 6 whatever the
    // arguments are. `top` and `chin` are distances above and below HY, `jaw` sets how far the
    // lower cheeks push outward, and a larger `chinRound` lifts the jaw's control points. The left
    // half repeats the right with mirrored offsets.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, HX, HY - top);
    cairo_curve_to(cr, HX + kHeadHalf * 0.6, HY - top, HX + kHeadHalf, HY - top * 0.55, HX + kHeadHalf, HY + 6);
    cairo_curve_to(cr, HX + kHeadHalf, HY + chin * 0.55, HX + jaw, HY + chin - chinRound, HX + jaw * 0.45,
                   HY + chin - 2);
    cairo_curve_to(cr, HX + jaw * 0.2, HY + chin + 1, HX - jaw * 0.2, HY + chin + 1, HX - jaw * 0.45, HY + chin - 2);
    cairo_curve_to(cr, HX - jaw, HY + chin - chinRound, HX - kHeadHalf, HY + chin * 0.55, HX - kHeadHalf, HY + 6);
    cairo_curve_to(cr, HX - kHeadHalf, HY - top * 0.55, HX - kHeadHalf * 0.6, HY - top, HX, HY - top);
    cairo_close_path(cr);
}

// Returns a closure instead of drawing. The arguments are captured by value because sheet runs the
// closure after this call has ended; the other part functions below do the same.
Draw head(double top, double jaw, double chin, double chinRound) {
    return [=](cairo_t* cr) {
        headPath(cr, top, jaw, chin, chinRound);
        fillInkV(cr, kSkin, kSkinShade, HY - top, HY + chin, 4);
        // Soft cheeks; the tint turns them a little rosier than the skin.
        ellipse(cr, HX - 32, HY + 24, 10, 6);
        // Both cheeks share one fill and stand 64 px apart, so each gets the translucent colour
        // once.
        ellipse(cr, HX + 32, HY + 24, 10, 6);
        fillOnly(cr, Rgb{1, 0.78, 0.8, 0.45});
    };
}

Draw ear(int kind) {
    return [=](cairo_t* cr) {
        for (int side : {-1, 1}) {
            // Attaches the ear 2 px inside the widest part of the head, so no gap shows between
            // the two sprites. Multiplying offsets by side mirrors the shape: -1 is the left of
            // the picture, 1 the right.
            const double x = HX + side * (kHeadHalf - 2);
            cairo_new_path(cr);
            cairo_move_to(cr, x, HY - 12);
            if (kind == 1) {  // pointed
                cairo_line_to(cr, x + side * 22, HY - 30);
                cairo_curve_to(cr, x + side * 18, HY, x + side * 14, HY + 16, x, HY + 20);
            } else {
                const double out = kind == 2 ? 24 : 15;
                // Both control points sit at the same distance, so the curve reaches three
                // quarters of it: 15 bulges 11.25 px and 24 bulges 18 px.
                cairo_curve_to(cr, x + side * out, HY - 20, x + side * out, HY + 22, x, HY + 20);
            }
            cairo_close_path(cr);
            fillInk(cr, kSkin, 4);
            cairo_move_to(cr, x + side * 3, HY - 4);
            cairo_curve_to(cr, x + side * 10, HY - 6, x + side * 10, HY + 10, x + side * 3, HY + 10);
            strokeOnly(cr, kSkinShade, 3);
            // The large ear also carries a ring. It is stroked twice, 5 px in ink and then 2.5 px
            // in gold, which leaves 1.25 px of ink along both edges. The ellipse is added again
            // because strokeOnly clears the path.
            if (kind == 2) {
                ellipse(cr, x + side * 8, HY + 26, 5, 6);
                strokeOnly(cr, pal::ink, 5);
                ellipse(cr, x + side * 8, HY + 26, 5, 6);
                strokeOnly(cr, pal::gold, 2.5);
            }
        }
    };
}

// --- face features ---

void eyeball(cairo_t* cr, double x, double y, double r, Rgb iris) {
    // Layers white, iris, pupil and glint, each covering part of the one before. Sizes follow r:
    // for r = 9 the white is 9 by 10.35 and the iris 4.95 by 5.58, as half-widths and
    // half-heights. Iris and pupil are shifted by the same 1 px so they stay concentric.
    ellipse(cr, x, y, r, r * 1.15);
    fillInk(cr, pal::white, 3);
    ellipse(cr, x + 1, y + 1, r * 0.55, r * 0.62);
    fillOnly(cr, iris);
    ellipse(cr, x + 1, y + 1, r * 0.3, r * 0.34);
    fillOnly(cr, pal::ink);
    ellipse(cr, x - r * 0.2, y - r * 0.3, r * 0.2, r * 0.2);
    fillOnly(cr, pal::white);
}

void brow(cairo_t* cr, double x, double y, double tilt) {
    // A positive tilt lowers the left end and raises the right one, since y grows downward.
    // Callers multiply by side to mirror it: side * 5 pulls both inner ends down for a frown,
    // -side * 1.5 lifts them.
    cairo_move_to(cr, x - 10, y + tilt);
    cairo_line_to(cr, x + 10, y - tilt);
    strokeOnly(cr, hex(0x4a3426), 5);
}

// Kinds run from 0 to 4; another number matches no case and leaves the canvas transparent. The eye
// centres lie 21 px to either side of HX, and each brow is placed relative to its eye.
Draw eyes(int kind) {
    return [=](cairo_t* cr) {
        const double y = HY + 2;
        for (int side : {-1, 1}) {
            const double x = HX + side * 21;
            switch (kind) {
                case 0:
                    eyeball(cr, x, y, 9, hex(0x6b4a2e));
                    brow(cr, x, y - 17, 0);
                    break;
                case 1:  // happy, closed
                    // Angles grow clockwise on screen because y points down, so 1.1 pi to 1.9 pi
                    // is the upper part of the circle and the closed eye arches upward.
                    cairo_arc(cr, x, y + 4, 8, M_PI * 1.1, M_PI * 1.9);
                    strokeOnly(cr, pal::ink, 4);
                    brow(cr, x, y - 15, -side * 1.5);
                    break;
                case 2:  // eyepatch on the left
                    if (side < 0) {
                        ellipse(cr, x, y, 13, 12);
                        fillInk(cr, pal::ink, 2, pal::ink);
                    } else {
                        eyeball(cr, x, y, 9, hex(0x3c7a3c));
                    }
                    brow(cr, x, y - 18, side * 2);
                    break;
                case 3:  // fierce
                    eyeball(cr, x, y + 1, 8, hex(0x6b4a2e));
                    brow(cr, x, y - 13, side * 5);
                    break;
                case 4:  // wide, blue
                    eyeball(cr, x, y, 11, hex(0x2f7fd0));
                    brow(cr, x, y - 20, -side * 1);
                    break;
            }
        }
        if (kind == 2) {
            cairo_move_to(cr, HX - kHeadHalf + 2, HY - 22);
            cairo_line_to(cr, HX + kHeadHalf - 4, HY + 8);
            strokeOnly(cr, pal::ink, 3.5);
        }
    };
}

// The cases build just the path; the fill, the outline and the small highlight after the switch
// are common to them. A new kind needs a closed path here and nothing more.
Draw nose(int kind) {
    return [=](cairo_t* cr) {
        const double y = HY + 20;
        switch (kind) {
            // No cairo_close_path is needed here, because ellipse already closes its own sub-path.
            case 0: ellipse(cr, HX, y, 8, 7); break;
            case 1:
                cairo_move_to(cr, HX - 2, y - 16);
                cairo_curve_to(cr, HX + 6, y - 4, HX + 14, y + 4, HX + 8, y + 7);
                cairo_curve_to(cr, HX + 2, y + 9, HX - 7, y + 7, HX - 6, y + 2);
                cairo_close_path(cr);
                break;
            case 2: ellipse(cr, HX, y + 1, 12, 10); break;
            case 3:
                cairo_move_to(cr, HX - 3, y - 14);
                cairo_curve_to(cr, HX + 14, y - 10, HX + 14, y + 8, HX + 4, y + 8);
                cairo_curve_to(cr, HX - 2, y + 8, HX - 8, y + 4, HX - 5, y);
                cairo_close_path(cr);
                break;
        }
        fillInk(cr, kSkin, 3.5);
        ellipse(cr, HX - 3, y - 1, 3, 2.2);
        fillOnly(cr, Rgb{1, 1, 1, 0.9});
    };
}

Draw mouth(int kind) {
    return [=](cairo_t* cr) {
        const double y = HY + 40;
        switch (kind) {
            case 0:
                // From 0.2 pi to 0.8 pi the arc runs through the bottom of the circle, which makes
                // a smile; its lowest point is y + 6.
                cairo_arc(cr, HX, y - 8, 14, M_PI * 0.2, M_PI * 0.8);
                strokeOnly(cr, pal::ink, 4.5);
                break;
            case 1:
            // Kinds 1 and 4 share the open grin, and 4 adds a gold tooth on top of it.
            case 4:
                cairo_move_to(cr, HX - 18, y - 4);
                cairo_curve_to(cr, HX - 10, y + 12, HX + 10, y + 12, HX + 18, y - 4);
                cairo_close_path(cr);
                fillInk(cr, pal::white, 3.5);
                cairo_move_to(cr, HX - 17, y);
                cairo_line_to(cr, HX + 17, y);
                // Gives the gaps between teeth at x = -10, -3 and 4; the next step, 11, is past
                // the limit. These lines and the horizontal one are collected in one path and
                // stroked together.
                for (double x = -10; x <= 10; x += 7) {
                    cairo_move_to(cr, HX + x, y - 3);
                    cairo_line_to(cr, HX + x, y + 6);
                }
                strokeOnly(cr, hex(0x9a9aa6), 1.5);
                if (kind == 4) {
                    // Painted after the grey lines, so the tooth hides the part of them that it
                    // covers.
                    cairo_rectangle(cr, HX + 3, y - 3, 6, 7);
                    fillInk(cr, pal::gold, 1.5);
                }
                break;
            case 2:
                ellipse(cr, HX, y + 1, 13, 10);
                fillInk(cr, hex(0x7a2a2a), 3.5);
                ellipse(cr, HX, y + 6, 7, 4);
                fillOnly(cr, hex(0xe26a6a));
                break;
            case 3:
                cairo_move_to(cr, HX - 12, y + 2);
                cairo_curve_to(cr, HX - 4, y - 3, HX + 4, y - 3, HX + 12, y + 2);
                strokeOnly(cr, pal::ink, 4.5);
                break;
        }
    };
}

// --- hair and beards (greyscale, tinted by the hair colour) ---

void strands(cairo_t* cr, const std::vector<std::array<double, 4>>& lines) {
    // Each move_to starts a separate sub-path, so the strands are not joined although a single
    // stroke draws them.
    for (const auto& l : lines) {
        cairo_move_to(cr, l[0], l[1]);
        cairo_line_to(cr, l[2], l[3]);
    }
    strokeOnly(cr, kHairLine, 2.5);
}

// Kind is numbered separately per sheet: 0 to 4 for the default sheet and 0 to 2 when longSheet is
// set. Hair is layered in front of the head, ears and face, so the shapes must leave the face open
// instead of relying on something drawn later to uncover it.
Draw hair(int kind, bool longSheet) {
    return [=](cairo_t* cr) {
        const double t = HY - 60;  // crown of the head
        if (!longSheet) {
            switch (kind) {
                case 0:  // short crop
                    cairo_move_to(cr, HX - 56, HY - 4);
                    cairo_curve_to(cr, HX - 62, t - 6, HX + 62, t - 6, HX + 56, HY - 4);
                    cairo_curve_to(cr, HX + 40, HY - 30, HX - 40, HY - 30, HX - 56, HY - 4);
                    cairo_close_path(cr);
                    fillInk(cr, kHair, 4);
                    strands(cr, {{HX - 30, t + 8, HX - 24, t + 24},
                                 {HX, t + 4, HX + 2, t + 22},
                                 {HX + 28, t + 8, HX + 22, t + 24}});
                    break;
                case 1: {  // spiky
                    std::vector<std::pair<double, double>> pts = {{HX - 58, HY - 2}};
                    for (int i = 0; i <= 8; ++i) {
                        // Nine points sweep the upper half circle from left to right. Even ones
                        // are at radius 78 and odd ones at 58, giving five spikes with four
                        // notches. The middle spike, i = 4, points straight up and ends at HY -
                        // 92, which is y = 12. The factor 0.85 narrows the fan.
                        const double a = M_PI + i * M_PI / 8;
                        const double r = i % 2 == 0 ? 78 : 58;
                        pts.push_back({HX + std::cos(a) * r * 0.85, HY - 14 + std::sin(a) * r});
                    }
                    pts.push_back({HX + 58, HY - 2});
                    // The last two points run back along the forehead, so the closed polygon ends
                    // in a straight hairline above the eyes.
                    pts.push_back({HX + 40, HY - 28});
                    pts.push_back({HX - 40, HY - 28});
                    polygon(cr, pts);
                    fillInk(cr, kHair, 4);
                    break;
                }
                case 2:  // messy fringe
                    cairo_move_to(cr, HX - 58, HY + 4);
                    cairo_curve_to(cr, HX - 66, t - 10, HX + 66, t - 10, HX + 58, HY + 4);
                    // From here the outline zigzags back from right to left; the alternating
                    // heights are the tips and gaps of the fringe.
                    cairo_line_to(cr, HX + 44, HY - 18);
                    cairo_line_to(cr, HX + 30, HY - 26);
                    cairo_line_to(cr, HX + 14, HY - 16);
                    cairo_line_to(cr, HX, HY - 28);
                    cairo_line_to(cr, HX - 18, HY - 14);
                    cairo_line_to(cr, HX - 34, HY - 26);
                    cairo_line_to(cr, HX - 46, HY - 12);
                    cairo_close_path(cr);
                    fillInk(cr, kHair, 4);
                    strands(cr, {{HX - 20, t + 6, HX - 28, t + 30}, {HX + 10, t + 4, HX + 16, t + 28}});
                    break;
                case 3:  // bald on top, tufts over the ears
                    for (int side : {-1, 1}) {
                        // Each tuft is a closed shape filled inside the loop, so the second one
                        // starts from an empty path.
                        cairo_move_to(cr, HX + side * 50, HY - 30);
                        cairo_curve_to(cr, HX + side * 70, HY - 24, HX + side * 70, HY + 10, HX + side * 56, HY + 18);
                        cairo_curve_to(cr, HX + side * 52, HY, HX + side * 50, HY - 14, HX + side * 50, HY - 30);
                        cairo_close_path(cr);
                        fillInk(cr, kHair, 4);
                    }
                    break;
                case 4:  // curls
                    for (int i = 0; i < 11; ++i) {
                        // Eleven circles go from 1.02 pi to 1.98 pi, over the top of the head. One
                        // step is about 17 px along the arc and a curl is 30 px across, so
                        // neighbours overlap and leave no gaps.
                        const double a = M_PI * (1.02 + i * 0.096);
                        ellipse(cr, HX + std::cos(a) * 56, HY - 10 + std::sin(a) * 56, 15, 15);
                        fillInk(cr, kHair, 3.5);
                    }
                    // Filled without an outline, so it blends into the curls and hides the ink
                    // lines on their inner side near the crown.
                    ellipse(cr, HX, t + 14, 36, 16);
                    fillOnly(cr, kHair);
                    break;
            }
        } else {
            switch (kind) {
                case 0:  // long and straight to the shoulders
                    cairo_move_to(cr, HX - 54, HY - 8);
                    cairo_curve_to(cr, HX - 66, t - 8, HX + 66, t - 8, HX + 54, HY - 8);
                    cairo_curve_to(cr, HX + 64, HY + 30, HX + 70, HY + 70, HX + 66, HY + 92);
                    cairo_line_to(cr, HX + 50, HY + 86);
                    // Turns back up along the inside of the right lock, crosses the forehead and
                    // comes down inside the left one. The hair is thus one outline around an open
                    // face.
                    cairo_curve_to(cr, HX + 56, HY + 50, HX + 54, HY + 10, HX + 40, HY - 24);
                    cairo_curve_to(cr, HX + 10, HY - 34, HX - 10, HY - 34, HX - 40, HY - 24);
                    cairo_curve_to(cr, HX - 54, HY + 10, HX - 56, HY + 50, HX - 50, HY + 86);
                    cairo_line_to(cr, HX - 66, HY + 92);
                    cairo_curve_to(cr, HX - 70, HY + 70, HX - 64, HY + 30, HX - 54, HY - 8);
                    cairo_close_path(cr);
                    fillInk(cr, kHair, 4);
                    strands(cr, {{HX - 60, HY, HX - 60, HY + 70},
                                 {HX + 60, HY, HX + 60, HY + 70},
                                 {HX, t + 2, HX - 6, t + 26}});
                    break;
                case 1:  // tied back with a braid over one shoulder
                    cairo_move_to(cr, HX - 56, HY - 2);
                    cairo_curve_to(cr, HX - 62, t - 6, HX + 62, t - 6, HX + 56, HY - 2);
                    cairo_curve_to(cr, HX + 36, HY - 30, HX - 36, HY - 30, HX - 56, HY - 2);
                    cairo_close_path(cr);
                    fillInk(cr, kHair, 4);
                    for (int i = 0; i < 5; ++i) {
                        // Five beads 16 px apart, each with a radius of 10, overlap into a braid;
                        // i % 2 shifts every other bead by 3 px so it looks woven. The red tie
                        // comes last and covers the lower part of the final bead.
                        ellipse(cr, HX + 60 + (i % 2) * 3, HY + 8 + i * 16, 10, 10);
                        fillInk(cr, kHair, 3.5);
                    }
                    ellipse(cr, HX + 62, HY + 88, 6, 5);
                    fillInk(cr, pal::red, 2.5);
                    break;
                case 2:  // wild mane
                    for (int i = 0; i < 16; ++i) {
                        // Sweeps from 0.78 pi to about 2.24 pi, more than a half turn, so the mane
                        // comes down below ear level on both sides. The radius cycles through 62,
                        // 68 and 74 to make the edge uneven.
                        const double a = M_PI * (0.78 + i * 0.097);
                        const double r = 62 + (i % 3) * 6;
                        ellipse(cr, HX + std::cos(a) * r, HY + std::sin(a) * r * 0.95, 17, 17);
                        fillInk(cr, kHair, 3.5);
                    }
                    // Covers the ink lines of the upper tufts where they reach inward. It has no
                    // outline of its own, so no seam shows.
                    cairo_move_to(cr, HX - 50, HY - 20);
                    cairo_curve_to(cr, HX - 50, t - 8, HX + 50, t - 8, HX + 50, HY - 20);
                    cairo_curve_to(cr, HX + 20, HY - 34, HX - 20, HY - 34, HX - 50, HY - 20);
                    fillOnly(cr, kHair);
                    break;
            }
        }
    };
}

// A beard: an outline around the jaw with a hole for the mouth.
void beardShape(cairo_t* cr, double width, double drop, double hole) {
    // With the even-odd rule the ellipse added inside the outline becomes a hole whatever
    // direction it is drawn in. Beards lie in front of the mouth, so the mouth is visible through
    // that hole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_move_to(cr, HX - width, HY + 8);
    // `drop` lengthens the beard, with its full value at the chin and 0.4 of it at the sides. The
    // lowest point is HY + 62 + drop, so drop = 60 reaches y = 226.
    cairo_curve_to(cr, HX - width, HY + 40 + drop * 0.4, HX - width * 0.5, HY + 56 + drop, HX, HY + 62 + drop);
    cairo_curve_to(cr, HX + width * 0.5, HY + 56 + drop, HX + width, HY + 40 + drop * 0.4, HX + width, HY + 8);
    cairo_line_to(cr, HX + width - 8, HY + 10);
    // The inner edge returns along the upper lip, keeping the cheeks above it free.
    cairo_curve_to(cr, HX + width - 10, HY + 30, HX + 30, HY + 34, HX, HY + 30);
    cairo_curve_to(cr, HX - 30, HY + 34, HX - width + 10, HY + 30, HX - width + 8, HY + 10);
    cairo_close_path(cr);
    // Centred 1 px below the mouth shapes' own reference height of HY + 40. The stroke in fillInk
    // follows this sub-path too, which gives the opening an ink rim. A hole of 0 or less leaves
    // the beard solid.
    if (hole > 0) ellipse(cr, HX, HY + 41, hole, hole * 0.6);
    fillInk(cr, kHair, 4);
    // Back to cairo's default rule, so that shapes drawn afterwards on the same context, such as a
    // mustache, are filled normally.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Both halves start at the centre line under the nose. `span` is how far each reaches sideways and
// `curl` how far its tip rises: 12 puts the tips at HY + 18, while 0 leaves them level with the
// start.
void mustache(cairo_t* cr, double span, double curl) {
    for (int side : {-1, 1}) {
        cairo_move_to(cr, HX, HY + 30);
        cairo_curve_to(cr, HX + side * span * 0.5, HY + 24, HX + side * span, HY + 30, HX + side * span,
                       HY + 30 - curl);
        cairo_curve_to(cr, HX + side * span * 0.9, HY + 40, HX + side * span * 0.4, HY + 38, HX, HY + 34);
        cairo_close_path(cr);
        fillInk(cr, kHair, 3.5);
    }
}

Draw beard(int kind, bool longSheet) {
    return [=](cairo_t* cr) {
        if (!longSheet) {
            switch (kind) {
                case 0: {  // stubble
                    // Created inside the closure from a constant, so each drawing begins the same
                    // sequence of dots. Changing the number or order of the draws below alters the
                    // whole pattern.
                    Rng rng(800);
                    for (int i = 0; i < 70; ++i) {
                        // Angles between 0.1 pi and 0.9 pi point downward, so the dots fall on the
                        // jaw and cheeks. The radius is between 30 and 54, squeezed vertically by
                        // 0.85: the lowest possible dot is near HY + 60.
                        const double a = rng.uniform(0.1, 0.9) * M_PI, r = rng.uniform(30, 54);
                        ellipse(cr, HX + std::cos(a) * r, HY + 14 + std::sin(a) * r * 0.85, 1.3, 1.3);
                        fillOnly(cr, kHairLine);
                    }
                    break;
                }
                case 1: beardShape(cr, 54, 0, 15); break;
                case 2:
                    // The mustache follows the beard so that it lies over the beard's inner edge;
                    // the other cases with both keep this order.
                    beardShape(cr, 60, 22, 14);
                    mustache(cr, 26, 2);
                    break;
                case 3:  // goatee
                    cairo_move_to(cr, HX - 14, HY + 50);
                    cairo_curve_to(cr, HX - 14, HY + 70, HX + 14, HY + 70, HX + 14, HY + 50);
                    cairo_close_path(cr);
                    fillInk(cr, kHair, 3.5);
                    mustache(cr, 20, 0);
                    break;
                case 4: mustache(cr, 34, 12); break;
            }
        } else {
            switch (kind) {
                case 0:  // long and pointed
                    beardShape(cr, 56, 60, 14);
                    mustache(cr, 28, 6);
                    break;
                case 1:  // forked braids
                    beardShape(cr, 54, 0, 15);
                    for (int side : {-1, 1})
                        for (int i = 0; i < 4; ++i) {
                            // With drop 0 the beard ends at HY + 62, and the first bead, centred
                            // at HY + 66 with radius 8, overlaps it. Beads 13 px apart and 16 px
                            // across also overlap, so each braid hangs together from the chin.
                            ellipse(cr, HX + side * 14, HY + 66 + i * 13, 8, 8);
                            fillInk(cr, kHair, 3);
                        }
                    for (int side : {-1, 1}) {
                        ellipse(cr, HX + side * 14, HY + 118, 5, 4);
                        fillInk(cr, pal::gold, 2);
                    }
                    break;
                case 2:  // huge and wild
                    for (int i = 0; i < 13; ++i) {
                        // Thirteen puffs run from 0.05 pi to 0.95 pi around the jaw; i = 6 is the
                        // lowest, centred at HY + 84. They are drawn first so that the beard shape
                        // hides their inner halves and just the ragged outer rim remains.
                        const double a = M_PI * (0.05 + i * 0.075);
                        ellipse(cr, HX + std::cos(a) * 52, HY + 22 + std::sin(a) * 62, 16, 16);
                        fillInk(cr, kHair, 3.5);
                    }
                    beardShape(cr, 56, 30, 14);
                    mustache(cr, 30, 8);
                    break;
            }
        }
    };
}

// --- hats ---

Draw hat(int kind, bool fancy) {
    // Heights are given relative to t, near the crown, so a hat can be moved as a whole by
    // changing t. Parts of a hat are painted back to front. Fancy hats have kinds 0 to 2, the
    // others 0 to 4.
    return [=](cairo_t* cr) {
        const double t = HY - 58;
        if (!fancy) {
            switch (kind) {
                case 0:  // bandana with a knot
                    cairo_move_to(cr, HX - 58, HY - 12);
                    cairo_curve_to(cr, HX - 62, t - 16, HX + 62, t - 16, HX + 58, HY - 12);
                    cairo_curve_to(cr, HX + 30, HY - 26, HX - 30, HY - 26, HX - 58, HY - 12);
                    cairo_close_path(cr);
                    fillInk(cr, pal::red, 4);
                    for (double x : {-30.0, -8.0, 14.0, 34.0}) {
                        // The dots sink by a fifth of their distance from the centre, following
                        // the curve of the cloth: the one at -30 sits 6 px below where a central
                        // one would be.
                        ellipse(cr, HX + x, t + 6 + std::abs(x) * 0.2, 4, 4);
                        fillOnly(cr, pal::white);
                    }
                    polygon(cr, {{HX + 56, HY - 16}, {HX + 80, HY - 2}, {HX + 70, HY + 14}});
                    fillInk(cr, pal::red, 3.5);
                    break;
                case 1:  // tricorn
                    polygon(cr, {{HX - 80, t + 12},
                                 {HX, t - 20},
                                 {HX + 80, t + 12},
                                 {HX + 50, t + 30},
                                 {HX, t + 22},
                                 {HX - 50, t + 30}});
                    fillInk(cr, hex(0x2e2a38), 4);
                    cairo_move_to(cr, HX - 70, t + 14);
                    cairo_line_to(cr, HX, t - 12);
                    cairo_line_to(cr, HX + 70, t + 14);
                    strokeOnly(cr, pal::gold, 3);
                    break;
                case 2:  // captain's bicorne with a skull
                    cairo_move_to(cr, HX - 86, t + 22);
                    cairo_curve_to(cr, HX - 60, t - 40, HX + 60, t - 40, HX + 86, t + 22);
                    cairo_curve_to(cr, HX + 40, t + 6, HX - 40, t + 6, HX - 86, t + 22);
                    cairo_close_path(cr);
                    fillInk(cr, hex(0x2e2a38), 4);
                    ellipse(cr, HX, t - 4, 11, 10);
                    fillOnly(cr, pal::white);
                    // Both eye sockets go into one path and one fill, painted over the white skull
                    // in the colour of the hat so they read as holes.
                    ellipse(cr, HX - 4, t - 5, 3, 3);
                    ellipse(cr, HX + 4, t - 5, 3, 3);
                    fillOnly(cr, hex(0x2e2a38));
                    cairo_move_to(cr, HX - 14, t + 8);
                    cairo_line_to(cr, HX + 14, t + 14);
                    cairo_move_to(cr, HX + 14, t + 8);
                    cairo_line_to(cr, HX - 14, t + 14);
                    strokeOnly(cr, pal::white, 3);
                    break;
                case 3:  // striped knit cap
                    cairo_move_to(cr, HX - 58, HY - 14);
                    cairo_curve_to(cr, HX - 58, t - 40, HX + 58, t - 40, HX + 58, HY - 14);
                    cairo_close_path(cr);
                    fillInk(cr, hex(0x3c7ad0), 4);
                    // The band runs from HY - 30 to HY - 10 and so hides the cap's straight lower
                    // edge at HY - 14. It is slightly wider than the cap, which makes it stand out
                    // at the sides.
                    roundedRect(cr, HX - 62, HY - 30, 124, 20, 8);
                    fillInk(cr, pal::white, 3.5);
                    ellipse(cr, HX, t - 28, 12, 12);
                    fillInk(cr, pal::white, 3.5);
                    break;
                case 4:  // straw hat
                    // The brim goes first, the crown stands on it, and the ribbon is laid over the
                    // crown.
                    ellipse(cr, HX, t + 16, 92, 22);
                    fillInk(cr, hex(0xf2d27a), 4);
                    cairo_move_to(cr, HX - 48, t + 14);
                    cairo_curve_to(cr, HX - 48, t - 36, HX + 48, t - 36, HX + 48, t + 14);
                    cairo_close_path(cr);
                    fillInk(cr, hex(0xf2d27a), 4);
                    roundedRect(cr, HX - 48, t - 2, 96, 12, 4);
                    fillInk(cr, pal::red, 3);
                    break;
            }
        } else {
            switch (kind) {
                case 0:  // cavalier hat with a feather
                    // The feather is painted before brim and crown, so its root at HX + 20
                    // disappears behind the crown.
                    cairo_move_to(cr, HX + 20, t - 10);
                    cairo_curve_to(cr, HX + 60, t - 60, HX + 100, t - 40, HX + 96, t - 10);
                    cairo_curve_to(cr, HX + 70, t - 34, HX + 44, t - 24, HX + 20, t - 10);
                    fillInk(cr, pal::white, 3.5);
                    ellipse(cr, HX, t + 16, 90, 20);
                    fillInk(cr, pal::purple, 4);
                    cairo_move_to(cr, HX - 46, t + 14);
                    cairo_curve_to(cr, HX - 46, t - 34, HX + 46, t - 34, HX + 46, t + 14);
                    cairo_close_path(cr);
                    fillInk(cr, pal::purple, 4);
                    roundedRect(cr, HX - 46, t, 92, 12, 4);
                    fillInk(cr, pal::gold, 3);
                    break;
                case 1: {  // crown
                    polygon(cr, {{HX - 48, t + 16},
                                 {HX - 52, t - 26},
                                 {HX - 26, t - 4},
                                 {HX, t - 34},
                                 {HX + 26, t - 4},
                                 {HX + 52, t - 26},
                                 {HX + 48, t + 16}});
                    fillInkV(cr, hex(0xffe67a), pal::goldDark, t - 34, t + 16, 4);
                    for (double x : {-24.0, 0.0, 24.0}) {
                        ellipse(cr, HX + x, t + 6, 5, 5);
                        // The comparison is exact because x comes from the literals in the loop:
                        // the middle jewel is red and the outer two are blue.
                        fillInk(cr, x == 0 ? pal::red : hex(0x3aa0ff), 2);
                    }
                    break;
                }
                case 2:  // admiral's bicorne with gold braid and plume
                    cairo_move_to(cr, HX - 90, t + 20);
                    cairo_curve_to(cr, HX - 60, t - 46, HX + 60, t - 46, HX + 90, t + 20);
                    cairo_curve_to(cr, HX + 40, t + 4, HX - 40, t + 4, HX - 90, t + 20);
                    cairo_close_path(cr);
                    fillInk(cr, pal::navy, 4);
                    cairo_move_to(cr, HX - 80, t + 14);
                    // Follows the lower edge of the hat from a few pixels inside it; the thick
                    // stroke stays open, so no line joins its ends.
                    cairo_curve_to(cr, HX - 40, t, HX + 40, t, HX + 80, t + 14);
                    strokeOnly(cr, pal::gold, 5);
                    for (int i = 0; i < 4; ++i) {
                        ellipse(cr, HX - 30 + i * 8, t - 34 - i * 4, 10, 7);
                        fillInk(cr, pal::white, 2.5);
                    }
                    ellipse(cr, HX, t - 8, 8, 8);
                    fillInk(cr, pal::gold, 2.5);
                    break;
            }
        }
    };
}

// --- body and clothes ---

// Torso from the shoulders (y 168) to the hips (y 252); `grow` widens it.
void torsoPath(cairo_t* cr, double grow, double bottom = 252) {
    // Shoulders are 44 + grow px from the centre line and hips 36 + grow. `bottom` moves just the
    // lower edge, so a longer garment keeps the same shoulders and its sides run more steeply. The
    // helper builds the path and leaves filling to the caller.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, HX - 44 - grow, 174);
    cairo_curve_to(cr, HX - 44 - grow, 164, HX - 30, 160, HX, 160);
    cairo_curve_to(cr, HX + 30, 160, HX + 44 + grow, 164, HX + 44 + grow, 174);
    cairo_line_to(cr, HX + 36 + grow, bottom);
    cairo_line_to(cr, HX - 36 - grow, bottom);
    cairo_close_path(cr);
}

void armPath(cairo_t* cr, int side, double grow, double length) {
    // The shoulder joint moves outward by the same grow as the torso, so arm and torso stay
    // connected at any width.
    const double x = HX + side * (50 + grow);
    cairo_save(cr);
    cairo_translate(cr, x, 176);
    // Turns about the shoulder so that the lower end swings away from the body. An arm of length
    // 84 ends 76 px below the joint, because its box starts 8 px above, and leans out by about 9
    // px. The restore undoes the rotation but keeps the path.
    cairo_rotate(cr, -side * 0.12);
    roundedRect(cr, -11, -8, 22, length, 11);
    cairo_restore(cr);
}

// Works from back to front: legs, arms with hands, neck, torso. The torso covers the upper ends of
// the legs, which begin at y 246, above its lower edge at 252. `grow` widens torso and arms while
// the legs stay in place, so pants and shoes need no variants for build.
Draw body(double grow) {
    return [=](cairo_t* cr) {
        for (int side : {-1, 1}) {
            roundedRect(cr, HX + side * 18 - 13, 246, 26, 58, 10);
            fillInk(cr, kSkin, 4);
        }
        for (int side : {-1, 1}) {
            armPath(cr, side, grow, 84);
            fillInk(cr, kSkin, 4);
            // The arm ends at about y 251 and the hand is centred at 262 with radius 11, so the
            // circle meets the end of the arm. Both move with grow.
            ellipse(cr, HX + side * (56 + grow), 262, 11, 11);
            fillInk(cr, kSkin, 4);
        }
        // Taller than the neck that stays visible: it ends at y 170, while the torso painted next
        // begins at 160. The shade colour sets it apart from the torso.
        roundedRect(cr, HX - 15, 140, 30, 30, 6);
        fillInk(cr, kSkinShade, 4);
        torsoPath(cr, grow);
        fillInkV(cr, kSkin, kSkinShade, 160, 252, 4);
    };
}

// Describes one garment as switches that top checks one by one. `trim` colours the stripes and the
// vest and has no other use, so garments with neither can pass any colour. The entries are filled
// by position, so inserting a field shifts the values in paintAvatar's lists.
struct TopLook {
    Rgb cloth, trim;
    bool stripes, vest, buttons, collar, epaulettes, belt, longCoat;
    double sleeve;  // sleeve length, px from the shoulder
};

// Sleeves come first, then the torso, then decoration clipped to the torso, then the outline once
// more, and finally the pieces that may stick out past it: collar, buttons and epaulettes. Moving
// one of those into the clipped part would cut it off at the outline.
Draw top(const TopLook& l) {
    return [=](cairo_t* cr) {
        const double grow = 4, bottom = l.longCoat ? 292 : 256;
        for (int side : {-1, 1}) {
            // Uses the same arm shape as the body, so a short sleeve covers the upper arm and
            // leaves the rest of the body sprite visible. The lengths 40, 60, 80 and 84 are in
            // use; 84 matches the whole arm.
            armPath(cr, side, grow, l.sleeve);
            fillInk(cr, l.cloth, 4);
        }
        torsoPath(cr, grow, bottom);
        // fillInkV clears the path, and the outline is needed twice more: as the clip and for the
        // final stroke. The copy belongs to this closure and must be released with
        // cairo_path_destroy.
        cairo_path_t* shape = cairo_copy_path(cr);
        fillInkV(cr, l.cloth, shade(l.cloth, -0.18), 160, bottom, 4);
        // The clip lasts until the matching restore. It lets stripes, vest and belt be plain
        // shapes 120 or 100 px wide, broader than the torso, and trims them to its sides.
        // cairo_clip also consumes the appended path.
        cairo_save(cr);
        cairo_append_path(cr, shape);
        cairo_clip(cr);
        if (l.stripes)
            for (double y = 172; y < bottom; y += 16) {
                // Stripes are 7 px high with 9 px between them. For a bottom of 256 they start at
                // y 172, 188, 204, 220, 236 and 252, and the clip cuts the last one short.
                cairo_rectangle(cr, HX - 60, y, 120, 7);
                fillOnly(cr, l.trim);
            }
        if (l.vest) {
            // Two panels leave an opening that narrows from 16 px at the neck to 8 px at the hem,
            // where the garment's base colour shows. Both go into one fill; the ink lines
            // afterwards mark the opening's edges.
            polygon(cr, {{HX - 50, 160}, {HX - 8, 160}, {HX - 4, bottom}, {HX - 50, bottom}});
            polygon(cr, {{HX + 50, 160}, {HX + 8, 160}, {HX + 4, bottom}, {HX + 50, bottom}});
            fillOnly(cr, l.trim);
            cairo_move_to(cr, HX - 6, 160);
            cairo_line_to(cr, HX - 3, bottom);
            cairo_move_to(cr, HX + 6, 160);
            cairo_line_to(cr, HX + 3, bottom);
            strokeOnly(cr, pal::ink, 3);
        }
        if (l.belt) {
            // Placed at a fixed height, so it sits at the waist on short and long coats alike; the
            // buckle is drawn over it.
            cairo_rectangle(cr, HX - 60, 232, 120, 12);
            fillOnly(cr, hex(0x4a3426));
            roundedRect(cr, HX - 9, 230, 18, 16, 3);
            fillInk(cr, pal::gold, 2.5);
        }
        cairo_restore(cr);
        cairo_append_path(cr, shape);
        // The decorations inside the clip cover the inner half of the ink line painted earlier, so
        // the outline is stroked again over them.
        strokeOnly(cr, pal::ink, 4);
        cairo_path_destroy(shape);
        if (l.collar) {
            polygon(cr, {{HX - 22, 158}, {HX, 182}, {HX + 22, 158}, {HX + 10, 156}, {HX, 166}, {HX - 10, 156}});
            fillInk(cr, pal::white, 3);
        }
        if (l.buttons)
            for (double y = 182; y < bottom - 8; y += 18) {
                // The limit keeps the last button clear of the hem: a bottom of 256 gives four
                // buttons, at 182, 200, 218 and 236, and a long coat with 292 gives six.
                ellipse(cr, HX, y, 4, 4);
                fillInk(cr, pal::gold, 1.5);
            }
        if (l.epaulettes)
            for (int side : {-1, 1}) {
                ellipse(cr, HX + side * 42, 166, 16, 8);
                fillInk(cr, pal::gold, 3);
                // Five fringe threads, 5 px apart, are centred under the shoulder pad. They are
                // collected first and stroked once after the loop.
                for (int k = -2; k <= 2; ++k) {
                    cairo_move_to(cr, HX + side * 42 + k * 5, 172);
                    cairo_line_to(cr, HX + side * 42 + k * 5, 182);
                }
                strokeOnly(cr, pal::goldDark, 2);
            }
    };
}

// `length` is measured from y 244: 52 ends the legs at 296, and 30 ends them at 274, leaving the
// lower leg of the body sprite bare.
Draw pants(Rgb cloth, Rgb stripe, double length) {
    return [=](cairo_t* cr) {
        // Fills the crotch: the two legs leave a 6 px gap around the centre line, which this block
        // closes down to y 260.
        cairo_rectangle(cr, HX - 40, 238, 80, 22);
        fillInk(cr, cloth, 4);
        for (int side : {-1, 1}) {
            roundedRect(cr, HX + side * 19 - 16, 244, 32, length, 8);
            fillInkV(cr, cloth, shade(cloth, -0.2), 244, 244 + length, 4);
            // Zero alpha stands for no stripes, so plain pants pass a transparent colour instead
            // of needing a separate flag.
            if (stripe.a > 0) {
                // Four stripes per leg, at -12, -4, 4 and 12 from its middle. They stop at 240 +
                // length, which is 4 px above the hem.
                for (double x = -12; x <= 12; x += 8) {
                    cairo_move_to(cr, HX + side * 19 + x, 250);
                    cairo_line_to(cr, HX + side * 19 + x, 240 + length);
                }
                strokeOnly(cr, stripe, 3);
            }
        }
        // Repeats the waist after the legs, 6 px shorter than the first block, to cover the
        // rounded tops of the legs and any stripes there with one continuous band.
        cairo_rectangle(cr, HX - 40, 238, 80, 16);
        fillInk(cr, cloth, 4);
    };
}

// The soles lie at y 316, which leaves room for the outline above the canvas edge at 320. Keep
// that level when adding a kind, so the figure stands equally high in each pair.
Draw shoes(int kind) {
    return [=](cairo_t* cr) {
        for (int side : {-1, 1}) {
            const double x = HX + side * 20;
            // Kind 3 replaces the shoe on the right of the picture; continue skips the boot code,
            // while the left foot goes on to it and gets the same dark boot as kind 0.
            if (kind == 3 && side > 0) {  // peg leg
                polygon(cr, {{x - 8, 284}, {x + 8, 284}, {x + 4, 316}, {x - 4, 316}});
                fillInk(cr, pal::wood, 3.5);
                cairo_rectangle(cr, x - 10, 284, 20, 6);
                fillInk(cr, pal::iron, 2.5);
                continue;
            }
            const Rgb c = kind == 1 ? hex(0x7a4a28) : kind == 2 ? hex(0x2e2a38) : hex(0x26232e);
            if (kind == 2) {
                cairo_move_to(cr, x - 14, 300);
                cairo_line_to(cr, x + 14, 300);
                cairo_curve_to(cr, x + side * 26 + 2, 300, x + side * 26, 316, x + side * 18, 316);
                cairo_line_to(cr, x - side * 14, 316);
                cairo_close_path(cr);
                fillInk(cr, c, 3.5);
                cairo_rectangle(cr, x - 6, 300, 12, 8);
                fillInk(cr, pal::gold, 2);
            } else {
                roundedRect(cr, x - 16, 276, 32, 34, 6);
                fillInk(cr, c, 3.5);
                cairo_move_to(cr, x - 16, 304);
                cairo_line_to(cr, x + side * 28, 304);
                cairo_curve_to(cr, x + side * 32, 310, x + side * 28, 316, x + side * 20, 316);
                cairo_line_to(cr, x - side * 16, 316);
                cairo_close_path(cr);
                fillInk(cr, c, 3.5);
                // The cuff spans y 272 to 282 and is painted last, over the shaft's upper edge at
                // 276. It is 2 px wider on each side and a quarter lighter than the boot.
                roundedRect(cr, x - 18, 272, 36, 10, 3);
                fillInk(cr, shade(c, 0.25), 3);
            }
        }
    };
}

}  // namespace

// Produces 64 sprites in 16 calls to sheet. The order of options fixes each sprite's number, so
// new ones belong at the end of a list. The order of the calls decides the order of the manifest
// entries; how the parts are layered is not recorded here.
void paintAvatar(SpriteSet& set) {
    sheet(set, "Head", "default",
          {head(60, 46, 62, 18), head(66, 38, 70, 10), head(58, 54, 60, 26), head(56, 58, 58, 30)});
    sheet(set, "Hat", "default", {hat(0, false), hat(1, false), hat(2, false), hat(3, false), hat(4, false)});
    sheet(set, "Hat", "fancy", {hat(0, true), hat(1, true), hat(2, true)});
    sheet(set, "Hair", "default", {hair(0, false), hair(1, false), hair(2, false), hair(3, false), hair(4, false)});
    sheet(set, "Hair", "long", {hair(0, true), hair(1, true), hair(2, true)});
    sheet(set, "Ears", "default", {ear(0), ear(1), ear(2)});
    sheet(set, "Eyes", "default", {eyes(0), eyes(1), eyes(2), eyes(3), eyes(4)});
    sheet(set, "Nose", "default", {nose(0), nose(1), nose(2), nose(3)});
    sheet(set, "Mouth", "default", {mouth(0), mouth(1), mouth(2), mouth(3), mouth(4)});
    sheet(set, "Beard", "default",
          {beard(0, false), beard(1, false), beard(2, false), beard(3, false), beard(4, false)});
    sheet(set, "Beard", "long", {beard(0, true), beard(1, true), beard(2, true)});
    // The three builds give shoulder half-widths of 40, 44 and 49 px.
    sheet(set, "Body", "default", {body(-4), body(0), body(5)});
    // Fully transparent. In pants it switches the stripes off; in tops it fills the trim slot of
    // garments that have neither stripes nor a vest and so never read it.
    const Rgb none{0, 0, 0, 0};
    sheet(set, "Top", "default",
          {top({pal::white, pal::navy, true, false, false, false, false, false, false, 40}),
           top({pal::cloth, pal::red, false, true, false, false, false, false, false, 80}),
           top({hex(0x4f9f4a), none, false, false, false, true, false, true, false, 60}),
           top({pal::red, none, false, false, true, true, false, false, false, 80}),
           top({hex(0x2e2a38), none, false, false, true, true, false, true, false, 80})});
    sheet(set, "Top", "captain",
          {top({pal::navy, none, false, false, true, true, true, false, true, 84}),
           top({pal::redDark, none, false, false, true, true, false, true, true, 84}),
           top({pal::cloth, hex(0x8a5a2b), false, true, false, false, false, true, false, 84})});
    sheet(set, "Pants", "default",
          {pants(hex(0x8a5a2b), none, 52), pants(pal::navy, none, 52), pants(pal::white, pal::red, 52),
           pants(pal::cloth, none, 30)});
    sheet(set, "Shoes", "default", {shoes(0), shoes(1), shoes(2), shoes(3)});
}

}  // namespace assetgen
