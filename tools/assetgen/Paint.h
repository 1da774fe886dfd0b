// Drawing kit of the sprite generator: colours of the house palette, a cairo
// canvas per sprite, the sprite set that writes PNGs and the manifest, and the
// few shape helpers every painter uses (outlined fills, rounded boxes, stars).
//
// House style: bright sea palette, flat fills with one soft highlight, a dark
// ink outline of about 3 px at 100 px per world unit.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assetgen/Rng.h"

namespace assetgen {

constexpr double kPixelsPerUnit = 100;  // 100 px of a sprite = 1 world unit

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
};

/// 0xRRGGBB to a colour.
constexpr Rgb hex(uint32_t v, double a = 1) {
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, a};
}
Rgb mix(Rgb a, Rgb b, double t);
/// f < 0 darkens toward black, f > 0 lightens toward white (|f| <= 1).
Rgb shade(Rgb c, double f);
Rgb withAlpha(Rgb c, double a);

namespace pal {
constexpr Rgb ink = hex(0x1f1a2e);
constexpr Rgb seaDeep = hex(0x1577b8);
constexpr Rgb sea = hex(0x2a9ad8);
constexpr Rgb seaLight = hex(0x5cc3ee);
constexpr Rgb foam = hex(0xeafaff);
constexpr Rgb sand = hex(0xf4d98e);
constexpr Rgb sandDark = hex(0xd9b062);
constexpr Rgb grass = hex(0x63c24e);
constexpr Rgb grassDark = hex(0x3d8f3b);
constexpr Rgb rock = hex(0x959aa6);
constexpr Rgb rockDark = hex(0x636874);
constexpr Rgb wood = hex(0xb9773c);
constexpr Rgb woodDark = hex(0x7d4c24);
constexpr Rgb woodLight = hex(0xdda064);
constexpr Rgb gold = hex(0xffd43f);
constexpr Rgb goldDark = hex(0xd8961c);
constexpr Rgb red = hex(0xe2433b);
constexpr Rgb redDark = hex(0x9e2525);
constexpr Rgb cloth = hex(0xf7f1e1);
constexpr Rgb iron = hex(0x4a4f5c);
constexpr Rgb ironLight = hex(0x7d8494);
constexpr Rgb green = hex(0x4fc15a);
constexpr Rgb orange = hex(0xff9a2e);
constexpr Rgb purple = hex(0x8a5cd6);
constexpr Rgb white = hex(0xffffff);
constexpr Rgb parchment = hex(0xfbeccb);
constexpr Rgb navy = hex(0x24406e);
}  // namespace pal

/// One sprite's canvas: a transparent ARGB32 cairo surface and its context.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

/// A box of pixels, from the top left of a canvas.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelBox&) const = default;
};

/// The smallest box that holds every pixel of `canvas` that is not fully
/// transparent, grown by `margin` pixels on each side and kept inside the
/// canvas; an empty box (w = h = 0) for a fully transparent canvas.
PixelBox visibleBox(const Canvas& canvas, int margin);

/// A fully transparent box of `canvas` around pixel (x, y), grown from it a
/// row or a column at a time while the next one is transparent too, so no
/// side can grow further; an empty box when (x, y) itself is not transparent.
PixelBox clearBoxAround(const Canvas& canvas, int x, int y);

/// Collects sprites: writes each as a PNG under the generated folder and
/// lists it in sprites/manifest.json.
class SpriteSet {
public:
    explicit SpriteSet(std::filesystem::path root) : root_(std::move(root)) {}

    /// Writes `canvas` as sprite `name` (folders separated by '/'). The pivot is
    /// a fraction of the size from the bottom-left corner (the engine's y
    /// grows upward). Throws on I/O failure or a repeated name.
    void add(const std::string& name, const Canvas& canvas, double pivotX = 0.5, double pivotY = 0.5,
             double pixelsPerUnit = kPixelsPerUnit);
    /// Like add(), but writes only the canvas's visibleBox() with `margin`
    /// transparent pixels around it (linear filtering at the picture's edge
    /// then blends with transparent pixels, as it did on the whole canvas),
    /// grown to hold the pivot. The pivot given is the whole canvas's; the
    /// one listed is moved with the box, so the sprite draws exactly where
    /// the whole canvas would. For animation frames drawn on a roomy canvas:
    /// each frame's picture and texture hold only what it shows.
    void addTrimmed(const std::string& name, const Canvas& canvas, int margin, double pivotX = 0.5, double pivotY = 0.5,
                    double pixelsPerUnit = kPixelsPerUnit);
    /// Writes the part `box` of `canvas` as sprite `name`; the pivot is a
    /// fraction of the box. Its picture holds one more pixel of the canvas on
    /// each side that has one, outside the sprite's rect (listed in the
    /// manifest): linear filtering at the part's edges blends with the same
    /// neighbours as on the whole canvas, so parts drawn side by side show no
    /// seam. Throws when the box is empty or leaves the canvas.
    void addPart(const std::string& name, const Canvas& canvas, const PixelBox& box, double pivotX = 0.5,
                 double pivotY = 0.5, double pixelsPerUnit = kPixelsPerUnit);
    /// Lists the sprites of `other` after this set's own (their files are written already).
    void append(const SpriteSet& other);
    /// Writes sprites/manifest.json, entries in the order they were added.
    void writeManifest() const;
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string name, file;
        double pivotX, pivotY, ppu;
        PixelBox rect;  // the sprite's part of its picture; empty for the whole picture
    };
    // Writes the part `picture` of `canvas`; `rect` is the sprite's part of that.
    void store(const std::string& name, const Canvas& canvas, const PixelBox& picture, const PixelBox& rect,
               double pivotX, double pivotY, double pixelsPerUnit);
    std::filesystem::path root_;
    std::vector<Entry> entries_;
};

/// A bar's empty track (navy) and its fill (a glossy gradient from `top` to
/// `bottom`), both `width`×32 px, for gauges and sliders drawn as filled images.
void trackAndFill(SpriteSet& set, const std::string& trackName, const std::string& fillName, int width, Rgb top,
                  Rgb bottom);

/// One state of an animation: frames are sprite names.
struct AnimState {
    std::string name;
    std::vector<std::string> frames;
    double fps = 8;
    bool loop = true;
    std::string next;  // state entered when a one-shot ends; empty = hold the last frame
};

/// A parameter the animation's users set by name.
struct AnimParam {
    std::string name;
    std::string type;  // "float", "int" or "bool"
};

/// Writes animations/<name>.json; the first state is the one a controller
/// starts in. Throws on I/O failure.
void writeAnimation(const std::filesystem::path& root, const std::string& name, const std::vector<AnimState>& states,
                    const std::vector<AnimParam>& params = {});

// --- shape helpers (all act on the current path or add a closed sub-path) ---

void setColor(cairo_t* cr, Rgb c);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn = 0);
void polygon(cairo_t* cr, const std::vector<std::pair<double, double>>& pts);
/// Fills the current path with `fill`, then strokes it with the ink outline; clears the path.
void fillInk(cairo_t* cr, Rgb fill, double lineWidth = 3, Rgb line = pal::ink);
/// Same, but fills with a vertical gradient from `top` at y0 to `bottom` at y1.
void fillInkV(cairo_t* cr, Rgb top, Rgb bottom, double y0, double y1, double lineWidth = 3, Rgb line = pal::ink);
/// Fills the current path and clears it.
void fillOnly(cairo_t* cr, Rgb fill);
/// Strokes the current path with round caps and clears it.
void strokeOnly(cairo_t* cr, Rgb line, double lineWidth);
/// Centred bold text in the house font, drawn as an outlined path.
void outlinedText(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb fill, double outline,
                  Rgb line = pal::ink, bool serif = false);

}  // namespace assetgen
