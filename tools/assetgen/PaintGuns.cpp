// Cannons by gun type for the HUD (plain, red and display sets), the upgrade
// icon and timer, reload gauges, and the defence map: tower sites with their
// build icon, two towers (base, cannon, range), blocked-cell marker and the
// four camera move buttons.
#include <cmath>
#include <string>
#include <vector>

#include "assetgen/Painters.h"

namespace assetgen {
namespace {

// Gun names in `Gun` order.
const char* const kGuns[4] = {"None", "Default", "FastCannon", "MachineGun"};

struct GunPaint {
    Rgb barrel, band, carriage;
};

// Side view, muzzle to the right, in a 128×80 box. `gun` is the Gun value.
void cannonSide(cairo_t* cr, int gun, const GunPaint& p) {
    // Carriage and wheels are common to all guns.
    polygon(cr, {{22, 52}, {88, 52}, {80, 66}, {28, 66}});
    fillInk(cr, p.carriage, 3);
    for (double wx : {38.0, 74.0}) {
        ellipse(cr, wx, 66, 11, 11);
        fillInk(cr, shade(p.carriage, -0.25), 3);
        ellipse(cr, wx, 66, 3.5, 3.5);
        fillOnly(cr, p.band);
    }
    if (gun == 0) {
        // No gun: the empty carriage with its cradle.
        cairo_arc(cr, 55, 50, 12, 0, M_PI);
        strokeOnly(cr, pal::ink, 7);
        cairo_arc(cr, 55, 50, 12, 0, M_PI);
        strokeOnly(cr, p.band, 3.5);
        return;
    }
    cairo_save(cr);
    cairo_translate(cr, 52, 44);
    cairo_rotate(cr, -0.22);
    if (gun == 3) {
        // Three stacked barrels on a drum.
        for (int k = 0; k < 3; ++k) {
            roundedRect(cr, -6, -17 + k * 10, 68, 9, 4);
            fillInk(cr, shade(p.barrel, 0.12 * k), 2.5);
        }
        roundedRect(cr, -22, -20, 30, 34, 7);
        fillInk(cr, p.barrel, 3);
        for (double bx : {-14.0, -2.0}) {
            cairo_rectangle(cr, bx, -20, 5, 34);
            fillInk(cr, p.band, 2);
        }
        roundedRect(cr, 54, -19, 8, 32, 3);
        fillInk(cr, p.band, 2.5);
    } else {
        const double len = gun == 2 ? 78 : 62, thick = gun == 2 ? 17 : 22;
        // Tapered barrel with a round breech and a flared muzzle.
        polygon(cr, {{-16, -thick / 2 - 2}, {len, -thick / 2 + 3}, {len, thick / 2 - 3}, {-16, thick / 2 + 2}});
        fillInk(cr, p.barrel, 3);
        ellipse(cr, -17, 0, thick / 2 + 3, thick / 2 + 3);
        fillInk(cr, p.barrel, 3);
        ellipse(cr, -29, 0, 5, 5);
        fillInk(cr, p.band, 2.5);
        roundedRect(cr, len - 4, -thick / 2, 10, thick, 3);
        fillInk(cr, p.band, 2.5);
        for (double bx : gun == 2 ? std::vector<double>{6, 30, 52} : std::vector<double>{10, 36}) {
            cairo_rectangle(cr, bx, -thick / 2 - 1, 5, thick + 2);
            fillInk(cr, p.band, 2);
        }
        // Shine along the top of the barrel.
        cairo_move_to(cr, -8, -thick / 2 + 4);
        cairo_line_to(cr, len - 8, -thick / 2 + 6);
        strokeOnly(cr, withAlpha(pal::white, 0.35), 3);
    }
    cairo_restore(cr);
}

void gunSets(SpriteSet& set) {
    const GunPaint plain{pal::iron, pal::ironLight, pal::wood};
    const GunPaint red{pal::red, pal::gold, pal::woodDark};
    for (int g = 0; g < 4; ++g) {
        {
            Canvas c(128, 80);
            cannonSide(c.cr(), g, plain);
            set.add(std::string("Guns/Plain/") + kGuns[g], c);
        }
        {
            Canvas c(128, 80);
            cannonSide(c.cr(), g, red);
            set.add(std::string("Guns/Red/") + kGuns[g], c);
        }
        {
            // Display: the red gun on a round plaque with a rank of stars.
            Canvas c(160, 160);
            cairo_t* cr = c.cr();
            ellipse(cr, 80, 80, 74, 74);
            fillInkV(cr, hex(0x3c6fb0), pal::navy, 6, 154, 4);
            ellipse(cr, 80, 80, 66, 66);
            strokeOnly(cr, pal::gold, 4);
            cairo_save(cr);
            cairo_translate(cr, 16, 42);
            cannonSide(cr, g, red);
            cairo_restore(cr);
            for (int s = 0; s < g; ++s) {
                star(cr, 80 + (s - (g - 1) / 2.0) * 24, 30, 10, 4.5, 5);
                fillInk(cr, pal::gold, 2);
            }
            set.add(std::string("Guns/Display/") + kGuns[g], c);
        }
    }
}

void hudGunParts(SpriteSet& set) {
    {
        Canvas c(96, 96);
        cairo_t* cr = c.cr();
        ellipse(cr, 48, 48, 44, 44);
        fillInkV(cr, hex(0x7ddc5a), pal::grassDark, 4, 92, 4);
        polygon(cr, {{48, 14}, {76, 46}, {60, 46}, {60, 78}, {36, 78}, {36, 46}, {20, 46}});
        fillInk(cr, pal::gold, 3.5);
        star(cr, 72, 24, 12, 5, 5);
        fillInk(cr, pal::white, 2.5);
        set.add("Guns/UpgradeIcon", c);
    }
    {
        // A ring; drawn as a radially filled image it shows the upgrade time left.
        Canvas c(96, 96);
        cairo_t* cr = c.cr();
        ellipse(cr, 48, 48, 42, 42);
        strokeOnly(cr, pal::ink, 12);
        ellipse(cr, 48, 48, 42, 42);
        strokeOnly(cr, pal::gold, 7);
        set.add("Guns/UpgradeTimer", c);
    }
    trackAndFill(set, "Guns/ReloadGaugeFrame", "Guns/ReloadGaugeFill", 176, hex(0xffe680), pal::orange);
}

void towerSite(SpriteSet& set) {
    {
        Canvas c(128, 128);
        cairo_t* cr = c.cr();
        ellipse(cr, 66, 70, 56, 52);
        fillOnly(cr, withAlpha(pal::seaDeep, 0.4));
        ellipse(cr, 64, 64, 56, 52);
        fillInkV(cr, pal::sand, pal::sandDark, 12, 116, 3.5);
        // Stone ring of the foundation.
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            ellipse(cr, 64 + std::cos(a) * 38, 64 + std::sin(a) * 35, 9, 8);
            fillInk(cr, i % 2 ? pal::rock : shade(pal::rock, 0.15), 2.5);
        }
        ellipse(cr, 64, 64, 26, 24);
        fillInk(cr, pal::woodLight, 2.5);
        for (int i = -1; i <= 1; ++i) {
            cairo_move_to(cr, 42, 64 + i * 10);
            cairo_line_to(cr, 86, 64 + i * 10);
        }
        strokeOnly(cr, withAlpha(pal::woodDark, 0.6), 1.5);
        set.add("Defence/TowerSite", c);
    }
    {
        // BuildIcon: a hammer over a plus on a round badge; the site tints it when selected.
        Canvas c(80, 80);
        cairo_t* cr = c.cr();
        ellipse(cr, 40, 40, 36, 36);
        fillInkV(cr, pal::white, hex(0xd8e6f2), 4, 76, 4);
        cairo_save(cr);
        cairo_translate(cr, 40, 40);
        cairo_rotate(cr, -M_PI / 4);
        roundedRect(cr, -4, -8, 8, 30, 3);
        fillInk(cr, pal::wood, 2.5);
        roundedRect(cr, -13, -20, 26, 12, 3);
        fillInk(cr, pal::iron, 2.5);
        cairo_restore(cr);
        ellipse(cr, 58, 58, 14, 14);
        fillInk(cr, pal::green, 2.5);
        cairo_move_to(cr, 58, 51);
        cairo_line_to(cr, 58, 65);
        cairo_move_to(cr, 51, 58);
        cairo_line_to(cr, 65, 58);
        strokeOnly(cr, pal::white, 3.5);
        set.add("Defence/BuildIcon", c);
    }
}

// Tower body from above: a round wooden keep (1) or an octagonal stone fort (2).
void towerBase(SpriteSet& set, int kind) {
    Canvas c(128, 128);
    cairo_t* cr = c.cr();
    ellipse(cr, 68, 70, 52, 52);
    fillOnly(cr, withAlpha(pal::ink, 0.3));
    if (kind == 1) {
        ellipse(cr, 64, 64, 52, 52);
        fillInkV(cr, pal::woodLight, pal::wood, 12, 116, 4);
        for (int i = 0; i < 16; ++i) {
            const double a = i * M_PI / 8;
            cairo_move_to(cr, 64 + std::cos(a) * 40, 64 + std::sin(a) * 40);
            cairo_line_to(cr, 64 + std::cos(a) * 52, 64 + std::sin(a) * 52);
        }
        strokeOnly(cr, withAlpha(pal::woodDark, 0.7), 2);
        ellipse(cr, 64, 64, 40, 40);
        fillInk(cr, shade(pal::woodLight, 0.2), 3);
        // Deck planks inside the palisade.
        cairo_save(cr);
        ellipse(cr, 64, 64, 39, 39);
        cairo_clip(cr);
        for (double y = 30; y < 100; y += 11) {
            cairo_move_to(cr, 20, y);
            cairo_line_to(cr, 108, y);
        }
        strokeOnly(cr, withAlpha(pal::woodDark, 0.5), 1.5);
        cairo_restore(cr);
    } else {
        std::vector<std::pair<double, double>> oct;
        for (int i = 0; i < 8; ++i)
            oct.push_back({64 + std::cos(M_PI / 8 + i * M_PI / 4) * 56, 64 + std::sin(M_PI / 8 + i * M_PI / 4) * 56});
        polygon(cr, oct);
        fillInkV(cr, shade(pal::rock, 0.2), pal::rockDark, 8, 120, 4);
        // Crenellations on the rim.
        for (int i = 0; i < 8; ++i) {
            const double a = M_PI / 8 + i * M_PI / 4 + M_PI / 8;
            cairo_save(cr);
            cairo_translate(cr, 64 + std::cos(a) * 46, 64 + std::sin(a) * 46);
            cairo_rotate(cr, a);
            cairo_rectangle(cr, -6, -9, 12, 18);
            cairo_restore(cr);
            fillInk(cr, shade(pal::rock, 0.3), 2.5);
        }
        ellipse(cr, 64, 64, 34, 34);
        fillInk(cr, hex(0xc9b38a), 3);
        polygon(cr, {{92, 18}, {112, 24}, {92, 30}});
        fillInk(cr, pal::red, 2);
    }
    set.add("Defence/Tower" + std::to_string(kind) + "/Base", c);
}

// Tower gun from above, muzzle to the right; its pivot is the swivel.
void towerCannon(SpriteSet& set, int kind) {
    Canvas c(112, 56);
    cairo_t* cr = c.cr();
    const int barrels = kind == 1 ? 1 : 2;
    for (int b = 0; b < barrels; ++b) {
        const double y = barrels == 1 ? 28 : 18 + b * 20;
        polygon(cr, {{30, y - 9}, {98, y - 6}, {98, y + 6}, {30, y + 9}});
        fillInk(cr, kind == 1 ? pal::iron : hex(0xb07a3a), 3);
        roundedRect(cr, 94, y - 8, 12, 16, 3);
        fillInk(cr, kind == 1 ? pal::ironLight : pal::gold, 2.5);
        cairo_move_to(cr, 36, y - 4);
        cairo_line_to(cr, 92, y - 3);
        strokeOnly(cr, withAlpha(pal::white, 0.35), 2.5);
    }
    ellipse(cr, 32, 28, 20, 20);
    fillInk(cr, kind == 1 ? pal::iron : hex(0x8a5a2b), 3);
    ellipse(cr, 32, 28, 8, 8);
    fillInk(cr, kind == 1 ? pal::ironLight : pal::gold, 2);
    set.add("Defence/Tower" + std::to_string(kind) + "/Cannon", c, 32.0 / 112, 0.5);
}

void defenceMarkers(SpriteSet& set) {
    {
        // Range: a unit circle (256 px at 128 px per unit, radius 1), to be
        // scaled by the range collider's radius.
        Canvas c(256, 256);
        cairo_t* cr = c.cr();
        ellipse(cr, 128, 128, 124, 124);
        fillOnly(cr, withAlpha(pal::white, 0.14));
        const double dashes[] = {16, 12};
        cairo_set_dash(cr, dashes, 2, 0);
        ellipse(cr, 128, 128, 124, 124);
        strokeOnly(cr, withAlpha(pal::white, 0.8), 4);
        set.add("Defence/Range", c, 0.5, 0.5, 128);
    }
    {
        Canvas c(16, 16);
        ellipse(c.cr(), 8, 8, 6, 6);
        fillInk(c.cr(), withAlpha(pal::gold, 0.9), 2);
        set.add("Defence/Nozzle", c);
    }
    {
        // One cell at 32 px per unit, pivot at the lower-left corner (a cell is
        // placed by that corner): the map scales it to the cell size.
        Canvas c(32, 32);
        cairo_rectangle(c.cr(), 1, 1, 30, 30);
        fillInk(c.cr(), withAlpha(pal::red, 0.3), 2, withAlpha(pal::red, 0.7));
        set.add("Defence/BlockedCell", c, 0, 1, 32);
    }
    const char* dirs[4] = {"Up", "Down", "Left", "Right"};
    const double angles[4] = {-M_PI / 2, M_PI / 2, M_PI, 0};
    for (int i = 0; i < 4; ++i) {
        Canvas c(96, 96);
        cairo_t* cr = c.cr();
        ellipse(cr, 48, 48, 42, 42);
        fillInk(cr, withAlpha(pal::navy, 0.55), 4, withAlpha(pal::white, 0.9));
        cairo_save(cr);
        cairo_translate(cr, 48, 48);
        cairo_rotate(cr, angles[i]);
        polygon(cr, {{26, 0}, {-4, -22}, {-4, -10}, {-22, -10}, {-22, 10}, {-4, 10}, {-4, 22}});
        cairo_restore(cr);
        fillInk(cr, pal::white, 3);
        set.add(std::string("Defence/Move") + dirs[i], c);
    }
}

}  // namespace

void paintGunsAndDefence(SpriteSet& set) {
    gunSets(set);
    hudGunParts(set);
    towerSite(set);
    for (int kind = 1; kind <= 2; ++kind) {
        towerBase(set, kind);
        towerCannon(set, kind);
    }
    defenceMarkers(set);
}

}  // namespace assetgen
