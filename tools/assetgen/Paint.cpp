/*
 * Provides the drawing kit for generated sprites: pictures are painted on cairo surfaces, read
 * back as pixels, converted to straight-alpha RGBA and encoded by libpng. A painter builds a path
 * with the shape helpers and then fills or strokes it, which also clears the path for the next
 * shape. The finished canvas goes to a SpriteSet, whose add variants choose a pixel box and a
 * pivot and hand both to store, which writes the PNG at once but keeps the entry in memory. The
 * manifest is written by writeManifest, so that call comes last, after any append of other sets.
 */
#include "assetgen/Paint.h"

#include "assetgen/AssetFormat.h"
#include "assetgen/Font.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace assetgen {

namespace {

// Encodes 8-bit RGBA rows as PNG bytes: rows unfiltered, zlib at its
// strongest. The art is flat colours, outlines and transparent margins, which
// zlib matches best as they are: row filters (libpng picks them per row by
// default) turn runs of one colour into varied bytes and cost about a fifth
// more. No time or text chunks: the same pixels give the same bytes.
std::vector<png_byte> encodePng(const std::vector<png_byte>& rgba, int w, int h) {
    std::vector<png_byte> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a failure in the calls below by jumping back to this setjmp, which then
    // returns nonzero; the branch frees both structs and turns the failure into an exception.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot encode PNG");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<png_byte>*>(png_get_io_ptr(p));
            // The encoder hands over its output in chunks of varying size, so each chunk is
            // appended and the vector ends up holding the complete stream in order.
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgba[size_t(y) * size_t(w) * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// cairo's own PNG writer drops the alpha channel of opaque images; the engine
// expects RGBA everywhere, so sprites go through libpng: 8-bit RGBA, straight
// alpha. Writes the part `box` of the canvas.
void writePng(const Canvas& canvas, const PixelBox& box, const std::filesystem::path& path) {
    // Drawing may still be pending inside cairo; without the flush the raw pixel memory could lag
    // behind what was painted.
    cairo_surface_flush(canvas.surface());
    const int w = box.w, h = box.h;
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    const unsigned char* src = cairo_image_surface_get_data(canvas.surface());
    std::vector<png_byte> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        // The stride counts bytes and may exceed width * 4, so the row is found in bytes first and
        // box.x is added after the cast, in whole pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(src + size_t(box.y + y) * size_t(stride)) + box.x;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];  // premultiplied ARGB in native order
            const unsigned a = p >> 24;
            png_byte* d = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Rounds to nearest by adding half the divisor: c = 64 at a = 128 gives (16320 + 64) /
            // 128 = 128. A premultiplied c is at most a, so the result stays within 255. Alpha 0
            // would divide by zero and holds no colour, so it becomes black.
            auto unpremultiply = [a](unsigned c) { return png_byte(a == 0 ? 0 : (c * 255 + a / 2) / a); };
            d[0] = unpremultiply((p >> 16) & 0xff);
            d[1] = unpremultiply((p >> 8) & 0xff);
            d[2] = unpremultiply(p & 0xff);
            d[3] = png_byte(a);
        }
    }
    const std::vector<png_byte> bytes = encodePng(rgba, w, h);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error(path.string() + ": cannot create");
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error(path.string() + ": cannot write PNG");
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream keeps its failed state, so this one test catches both a file that could not be
    // opened and a write that failed.
    if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

}  // namespace

// Blends linearly, alpha included: t = 0 gives a and t = 1 gives b. t is not clamped, so values
// outside 0..1 run past the two colours.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The black or white target takes c's own alpha, so shading leaves transparency alone. A channel
// of 0.5 becomes 0.4 at f = -0.2 and 0.6 at f = 0.2.
Rgb shade(Rgb c, double f) { return f < 0 ? mix(c, Rgb{0, 0, 0, c.a}, -f) : mix(c, Rgb{1, 1, 1, c.a}, f); }

Rgb withAlpha(Rgb c, double a) { return {c.r, c.g, c.b, a}; }

// The context is created from surface_, which works because the header declares surface_ before
// cr_ and members are initialised in declaration order. The round joins and caps set here hold for
// whatever is stroked on the canvas later.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

namespace {

const unsigned char* flushedPixels(const Canvas& canvas) {
    cairo_surface_flush(canvas.surface());
    return cairo_image_surface_get_data(canvas.surface());
}

// Reads the alpha of a canvas's pixels.
class AlphaReader {
public:
    // Keeps a raw pointer into the surface, so the canvas must outlive the reader and must not be
    // drawn on while it is in use.
    explicit AlphaReader(const Canvas& canvas)
        : data_(flushedPixels(canvas)), stride_(cairo_image_surface_get_stride(canvas.surface())) {}
    // Does no range check; callers keep x and y inside the canvas. The shift leaves the top byte
    // of the native-order ARGB word, which is the alpha.
    unsigned at(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(data_ + size_t(y) * size_t(stride_))[x] >> 24;
    }
    bool clearRow(int y, int x0, int x1) const {  // x0 <= x < x1
        for (int x = x0; x < x1; ++x)
            if (at(x, y)) return false;
        return true;
    }
    bool clearColumn(int x, int y0, int y1) const {
        for (int y = y0; y < y1; ++y)
            if (at(x, y)) return false;
        return true;
    }

private:
    const unsigned char* data_;
    int stride_;
};

}  // namespace

PixelBox visibleBox(const Canvas& canvas, int margin) {
    const AlphaReader alpha(canvas);
    const int w = canvas.width(), h = canvas.height();
    // Starts inside out, so the first visible pixel sets each bound; x1 still at -1 after the scan
    // means nothing was visible. With visible columns 3 to 5 and a margin of 2 on a canvas 10
    // wide, the box starts at 1 and is 7 wide.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;  // inclusive bounds of the visible pixels
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!alpha.at(x, y)) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {};
    x0 = std::max(0, x0 - margin);
    y0 = std::max(0, y0 - margin);
    x1 = std::min(w - 1, x1 + margin);
    y1 = std::min(h - 1, y1 + margin);
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

PixelBox clearBoxAround(const Canvas& canvas, int x, int y) {
    const AlphaReader alpha(canvas);
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height() || alpha.at(x, y)) return {};
    int x0 = x, y0 = y, x1 = x + 1, y1 = y + 1;  // x0 <= x < x1, y0 <= y < y1
    // Each pass tries to add one row above, one below, one column left and one right. Every test
    // spans the box as already grown in that pass, so the corners are checked too and the box
    // stays fully transparent. The loop ends after a pass in which no side moved. The result
    // depends on this order and need not be the largest clear box.
    for (bool grew = true; grew;) {
        grew = false;
        if (y0 > 0 && alpha.clearRow(y0 - 1, x0, x1)) --y0, grew = true;
        if (y1 < canvas.height() && alpha.clearRow(y1, x0, x1)) ++y1, grew = true;
        if (x0 > 0 && alpha.clearColumn(x0 - 1, y0, y1)) --x0, grew = true;
        if (x1 < canvas.width() && alpha.clearColumn(x1, y0, y1)) ++x1, grew = true;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void SpriteSet::add(const std::string& name, const Canvas& canvas, double pivotX, double pivotY, double pixelsPerUnit) {
    store(name, canvas, {0, 0, canvas.width(), canvas.height()}, {}, pivotX, pivotY, pixelsPerUnit);
}

void SpriteSet::addPart(const std::string& name, const Canvas& canvas, const PixelBox& box, double pivotX,
                        double pivotY, double pixelsPerUnit) {
    if (box.w <= 0 || box.h <= 0 || box.x < 0 || box.y < 0 || box.x + box.w > canvas.width() ||
        box.y + box.h > canvas.height())
        throw std::runtime_error("sprite '" + name + "': its part lies outside the canvas");
    // Widens the picture by one pixel per side, stopping at the canvas edge. On a canvas 100 px
    // square, the box {0, 10, 20, 20} gives the picture {0, 9, 21, 22} and the rect {0, 1, 20,
    // 20}: no extra column on the left, where the canvas ends.
    const int x0 = std::max(0, box.x - 1), y0 = std::max(0, box.y - 1);
    const int x1 = std::min(canvas.width(), box.x + box.w + 1), y1 = std::min(canvas.height(), box.y + box.h + 1);
    store(name, canvas, {x0, y0, x1 - x0, y1 - y0}, {box.x - x0, box.y - y0, box.w, box.h}, pivotX, pivotY,
          pixelsPerUnit);
}

void SpriteSet::addTrimmed(const std::string& name, const Canvas& canvas, int margin, double pivotX, double pivotY,
                           double pixelsPerUnit) {
    const int w = canvas.width(), h = canvas.height();
    PixelBox box = visibleBox(canvas, margin);
    if (box.w == 0) box = {0, 0, w, h};  // nothing visible: kept whole, there is nothing to gain
    // The pivot, in pixels from the canvas's left and bottom edges, is kept
    // inside the box so the stored pivot stays a fraction of 0..1.
    const double px = pivotX * w, py = pivotY * h;
    // Rounds outward, so a pivot between two pixels still falls inside the box. Boxes count y from
    // the top but the pivot counts from the bottom, hence h - py for the vertical bounds.
    const int left = std::min(box.x, int(std::floor(px)));
    const int right = std::max(box.x + box.w, int(std::ceil(px)));
    const int top = std::min(box.y, int(std::floor(h - py)));
    const int bottom = std::max(box.y + box.h, int(std::ceil(h - py)));
    box = {std::max(0, left), std::max(0, top), std::min(w, right) - std::max(0, left),
           std::min(h, bottom) - std::max(0, top)};
    // The same point of the picture stays at the pivot: the sprite draws
    // where the whole canvas would have.
    const double boxBottom = h - (box.y + box.h);  // px from the canvas's bottom edge
    // Example: a 100 px square canvas with pivot (0.5, 0.5) and a trimmed box {60, 20, 20, 20}.
    // Reaching the pivot at (50, 50) grows the box to {50, 20, 30, 30}; boxBottom is then 50, and
    // the stored pivot is (0, 0), the same point of the picture.
    store(name, canvas, box, {}, (px - box.x) / box.w, (py - boxBottom) / box.h, pixelsPerUnit);
}

void SpriteSet::store(const std::string& name, const Canvas& canvas, const PixelBox& picture, const PixelBox& rect,
                      double pivotX, double pivotY, double pixelsPerUnit) {
    // The name is checked before anything touches the disk, so a repeated name cannot overwrite
    // the picture written under it earlier.
    for (const auto& e : entries_)
        if (e.name == name) throw std::runtime_error("sprite '" + name + "' is drawn twice");
    const std::string file = spriteFileFor(name);
    const auto path = root_ / file;
    std::filesystem::create_directories(path.parent_path());
    writePng(canvas, picture, path);
    // Recorded after writePng has returned, so a failed write leaves no entry behind.
    entries_.push_back({name, file, pivotX, pivotY, pixelsPerUnit, rect});
}

void SpriteSet::append(const SpriteSet& other) {
    for (const auto& e : other.entries_) {
        // store compares names within its own set, so a name used in both sets is first noticed
        // here.
        for (const auto& mine : entries_)
            if (mine.name == e.name) throw std::runtime_error("sprite '" + e.name + "' is drawn twice");
        entries_.push_back(e);
    }
}

void SpriteSet::writeManifest() const {
    // One entry per line keeps the manifest readable and its diffs small.
    std::string text = "{\"sprites\":[\n";
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // ordered_json keeps keys in the order they are assigned; the plain json type would sort
        // them by name.
        nlohmann::ordered_json j;
        j["name"] = e.name;
        j["file"] = e.file;
        j["pivot"] = {e.pivotX, e.pivotY};
        j["pixelsPerUnit"] = e.ppu;
        // A zero width marks a sprite that uses its whole picture, and the key is then left out.
        // addPart refuses empty boxes, so its rects pass this test.
        if (e.rect.w > 0) j["rect"] = {e.rect.x, e.rect.y, e.rect.w, e.rect.h};
        text += j.dump() + (i + 1 < entries_.size() ? ",\n" : "\n");
    }
    text += "]}\n";
    writeText(root_ / "sprites" / "manifest.json", text);
}

void trackAndFill(SpriteSet& set, const std::string& trackName, const std::string& fillName, int width, Rgb top,
                  Rgb bottom) {
    // Both canvases have the same size, so the two sprites line up when drawn at one place. The
    // fill is inset 4 px from the track on each side and its radius is 8 instead of 12, which
    // keeps the rounded ends concentric.
    Canvas track(width, 32);
    roundedRect(track.cr(), 3, 4, width - 6, 24, 12);
    fillInk(track.cr(), withAlpha(pal::navy, 0.8), 3.5);
    set.add(trackName, track);
    Canvas fill(width, 32);
    roundedRect(fill.cr(), 7, 8, width - 14, 16, 8);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 8, 0, 24);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(fill.cr(), g);
    cairo_fill(fill.cr());
    cairo_pattern_destroy(g);
    cairo_move_to(fill.cr(), 14, 12);
    cairo_line_to(fill.cr(), width - 14, 12);
    strokeOnly(fill.cr(), withAlpha(pal::white, 0.5), 2.5);
    set.add(fillName, fill);
}

void writeAnimation(const std::filesystem::path& root, const std::string& name, const std::vector<AnimState>& states,
                    const std::vector<AnimParam>& params) {
    // The outer object is assembled by hand to give each state its own line, so the name goes
    // through json to be quoted and escaped.
    std::string text = "{\"name\":" + nlohmann::json(name).dump() + ",";
    if (!params.empty()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const AnimParam& p : params) {
            nlohmann::ordered_json j;
            j["name"] = p.name;
            j["type"] = p.type;
            // Any type other than "bool" gets the number 0, "float" as well as "int".
            if (p.type == "bool") j["default"] = false;
            else j["default"] = 0;
            list.push_back(j);
        }
        text += "\"parameters\":" + list.dump() + ",";
    }
    text += "\"states\":[\n";
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimState& s = states[i];
        nlohmann::ordered_json j;
        j["name"] = s.name;
        j["frames"] = s.frames;
        j["fps"] = s.fps;
        j["loop"] = s.loop;
        if (!s.next.empty()) j["next"] = s.next;
        text += j.dump() + (i + 1 < states.size() ? ",\n" : "\n");
    }
    text += "]}\n";
    writeText(root / "animations" / (name + ".json"), text);
}

void setColor(cairo_t* cr, Rgb c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius above half the shorter side would make the corner arcs overlap. A box 30 by 16 with
    // r = 20 uses 8, which gives semicircular ends.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    // cairo_arc draws a straight line from the current point to the start of its arc, so the four
    // corners, taken clockwise from the top right, produce the sides as well.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // Path points are transformed as they are added and the path is not part of the saved state.
    // Restoring therefore keeps the ellipse but drops the scale, so a later stroke has even width.
    // The 1e-6 floor avoids a zero scale, which cairo treats as an invalid matrix.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, std::max(rx, 1e-6), std::max(ry, 1e-6));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Outer and inner corners alternate at steps of pi / points, 36 degrees for five points.
        // Subtracting a quarter turn puts the first outer corner straight up when turn is 0.
        const double a = turn - M_PI / 2 + i * M_PI / points;
        const double r = (i % 2 == 0) ? outer : inner;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void polygon(cairo_t* cr, const std::vector<std::pair<double, double>>& pts) {
    cairo_new_sub_path(cr);
    for (auto [x, y] : pts) cairo_line_to(cr, x, y);
    cairo_close_path(cr);
}

void fillInk(cairo_t* cr, Rgb fill, double lineWidth, Rgb line) {
    setColor(cr, fill);
    // The fill has to keep the path because the stroke needs it. The stroke is centred on the
    // path, so half of lineWidth covers the rim of the fill.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, lineWidth);
    setColor(cr, line);
    cairo_stroke(cr);
}

void fillInkV(cairo_t* cr, Rgb top, Rgb bottom, double y0, double y1, double lineWidth, Rgb line) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the gradient, so this gives up just the local one.
    // Above y0 and below y1 the end colours continue.
    cairo_pattern_destroy(g);
    cairo_set_line_width(cr, lineWidth);
    setColor(cr, line);
    cairo_stroke(cr);
}

void fillOnly(cairo_t* cr, Rgb fill) {
    setColor(cr, fill);
    cairo_fill(cr);
}

void strokeOnly(cairo_t* cr, Rgb line, double lineWidth) {
    setColor(cr, line);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

void outlinedText(cairo_t* cr, const std::string& text, double cx, double cy, double size, Rgb fill, double outline,
                  Rgb line, bool serif) {
    cairo_save(cr);
    cairo_set_font_face(cr, houseFont(serif ? FontStyle::SerifBold : FontStyle::SansBold));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    cairo_new_path(cr);
    // Centres the inked box of the text instead of its advance width and baseline. With a height
    // of 20 and a y_bearing of -20 the baseline lands at cy + 10. Font and size must be set before
    // measuring, or the extents belong to another face.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_text_path(cr, text.c_str());
    if (outline > 0) {
        setColor(cr, line);
        // The stroke is doubled because the fill painted next covers its inner half, leaving
        // `outline` pixels visible outside the letters.
        cairo_set_line_width(cr, outline * 2);
        cairo_stroke_preserve(cr);
    }
    setColor(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace assetgen
