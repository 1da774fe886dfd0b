/*
 * Checks generated assets against their manifests in two independent passes, one drawing sprites
 * and one measuring sounds. Both start with readJson and give up if the manifest is unusable,
 * while a bad entry is recorded and the pass carries on. The sprite pass groups entries by folder,
 * works out the full sheet size, and only then creates the surface and paints it group by group.
 * The sound pass decodes each clip through readClip and compares what it measures with what the
 * manifest claims.
 */
#include "assetgen/AssetReview.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "assetgen/AssetFormat.h"
#include "assetgen/Font.h"

namespace assetgen {
namespace {

bool readJson(const std::filesystem::path& path, nlohmann::json& j, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path.string() + ": cannot open (has the build generated the assets?)";
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        error = path.string() + ": not valid JSON";
        return false;
    }
    return true;
}

struct SheetSprite {
    std::string name, file;
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Centres `text` in `maxWidth` pixels from `x`, with its baseline at `y`, in the font face already
// set on `cr`. In 132 px, a text 100 wide starts 16 px in, and one 200 wide is squeezed to 0.66 of
// its width.
void label(cairo_t* cr, const std::string& text, double x, double y, double maxWidth, double size) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    // Long names are squeezed rather than cut, so every name stays readable in full.
    const double squeeze = ext.x_advance > maxWidth ? maxWidth / ext.x_advance : 1.0;
    cairo_save(cr);
    // Translating before scaling keeps the offset in sheet pixels; the save and restore stop the
    // squeeze from reaching later drawing.
    cairo_translate(cr, x + (maxWidth - ext.x_advance * squeeze) / 2, y);
    cairo_scale(cr, squeeze, 1);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

}  // namespace

bool writeContactSheet(const std::filesystem::path& genDir, const std::filesystem::path& out,
                       const SheetOptions& options, int& drawn, std::vector<std::string>& problems) {
    drawn = 0;
    nlohmann::json manifest;
    std::string error;
    if (!readJson(genDir / "sprites" / "manifest.json", manifest, error)) {
        problems.push_back(error);
        return false;
    }
    // The contains test also fails when the top level is not an object, so indexing is reached
    // only when the key exists.
    if (!manifest.contains("sprites") || !manifest["sprites"].is_array()) {
        problems.push_back("sprites/manifest.json: no \"sprites\" array");
        return false;
    }
    // Group by folder in order of first appearance, keeping the manifest's order inside each group.
    std::vector<std::pair<std::string, std::vector<SheetSprite>>> groups;
    for (const auto& e : manifest["sprites"]) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
            !e["file"].is_string()) {
            problems.push_back("sprites/manifest.json: an entry lacks \"name\" or \"file\"");
            continue;
        }
        const std::string name = e["name"], file = e["file"];
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; an empty prefix matches every name.
        if (name.rfind(options.onlyPrefix, 0) != 0) continue;
        const auto slash = name.rfind('/');
        // "Pirates/Pawn/Idle_West_0" belongs to the folder "Pirates/Pawn"; a name without a slash
        // goes to the unnamed top group.
        const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == folder; });
        // Inserting may move the vector's storage, so the iterator is taken afresh from insert.
        if (group == groups.end()) group = groups.insert(groups.end(), {folder, {}});
        group->second.push_back({name, file});
    }

    // No wider than the largest group needs.
    size_t widest = 1;
    for (const auto& g : groups) widest = std::max(widest, g.second.size());
    const int cell = std::max(48, options.cell), cols = std::max(1, std::min(options.columns, int(widest)));
    const int labelH = 16, headH = 26, margin = 10;
    // Adds up the same row heights that the drawing loop later adds to `y`, so the two must change
    // together. Rows round up: 13 sprites in 12 columns take 2 rows, and with 136 px cells that
    // group is 26 + 2 * 152 = 330 px high.
    int height = margin;
    for (const auto& g : groups)
        height += headH + int((g.second.size() + size_t(cols) - 1) / size_t(cols)) * (cell + labelH);
    height += margin;
    const int width = margin * 2 + cols * cell;
    // Cairo image surfaces stop at 32767 px a side, so a taller sheet could not be created.
    if (height > 32000) {
        problems.push_back("the sheet would be taller than 32000 px; narrow it with --only PREFIX");
        return false;
    }
    cairo_font_face_t *regular = nullptr, *bold = nullptr;
    // Fetched before the surface and context exist, so the early return has nothing to release.
    // The faces belong to houseFont's cache and are not destroyed here.
    try {
        regular = houseFont(FontStyle::Sans);
        bold = houseFont(FontStyle::SansBold);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
        return false;
    }
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, std::max(height, 1)), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(sheet.get());
    cairo_set_source_rgb(cr, 0.13, 0.2, 0.3);
    cairo_paint(cr);
    cairo_set_font_face(cr, regular);

    int y = margin;
    for (const auto& [folder, sprites] : groups) {
        cairo_set_source_rgb(cr, 1, 0.85, 0.35);
        cairo_set_font_face(cr, bold);
        cairo_set_font_size(cr, 15);
        cairo_move_to(cr, margin, y + 18);
        cairo_show_text(cr, (folder.empty() ? "(top)" : folder + "/").c_str());
        // label draws with the current face, so the heading's bold must be undone first.
        cairo_set_font_face(cr, regular);
        y += headH;
        for (size_t i = 0; i < sprites.size(); ++i) {
            // With 12 columns, sprite 13 lands in column 1 of row 1, both counted from 0.
            const double x0 = margin + double(i % size_t(cols)) * cell;
            const double y0 = y + double(i / size_t(cols)) * (cell + labelH);
            const double box = cell - 6;
            // A two-tone sea checkerboard shows transparency and white art alike.
            for (int cy = 0; cy < 4; ++cy)
                for (int cx = 0; cx < 4; ++cx) {
                    const bool dark = (cx + cy) % 2 == 0;
                    cairo_set_source_rgb(cr, dark ? 0.16 : 0.22, dark ? 0.52 : 0.6, dark ? 0.74 : 0.82);
                    cairo_rectangle(cr, x0 + 3 + cx * box / 4, y0 + 3 + cy * box / 4, box / 4, box / 4);
                    cairo_fill(cr);
                }
            const auto path = genDir / sprites[i].file;
            Surface img(cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
            // On failure cairo returns an error surface rather than null, so the status is what
            // has to be tested.
            if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) {
                problems.push_back(sprites[i].name + ": cannot read " + path.string());
                cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
                cairo_set_line_width(cr, 4);
                cairo_move_to(cr, x0 + 10, y0 + 10);
                cairo_line_to(cr, x0 + box - 4, y0 + box - 4);
                cairo_move_to(cr, x0 + box - 4, y0 + 10);
                cairo_line_to(cr, x0 + 10, y0 + box - 4);
                cairo_stroke(cr);
            } else {
                const double w = cairo_image_surface_get_width(img.get()),
                             h = cairo_image_surface_get_height(img.get());
                // The 1.0 keeps small sprites at their own size. In a 130 px box, a 260 x 130
                // sprite is halved to 130 x 65 and moved down 32.5 px to sit in the middle.
                const double s = std::min({1.0, box / w, box / h});
                cairo_save(cr);
                cairo_translate(cr, x0 + 3 + (box - w * s) / 2, y0 + 3 + (box - h * s) / 2);
                cairo_scale(cr, s, s);
                cairo_set_source_surface(cr, img.get(), 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
                ++drawn;
            }
            cairo_set_source_rgb(cr, 0.92, 0.95, 1);
            // Drops the folder and its slash, since the heading already shows them.
            const std::string leaf = sprites[i].name.substr(folder.empty() ? 0 : folder.size() + 1);
            label(cr, leaf, x0 + 2, y0 + cell + 8, cell - 4, 10.5);
        }
        y += int((sprites.size() + size_t(cols) - 1) / size_t(cols)) * (cell + labelH);
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(sheet.get(), out.c_str()) != CAIRO_STATUS_SUCCESS) {
        problems.push_back(out.string() + ": cannot write the sheet");
        return false;
    }
    return true;
}

// The return value speaks only for the manifest: clips with problems still give true, and callers
// must look at each report's `problem`.
bool reviewSounds(const std::filesystem::path& genDir, std::vector<ClipReport>& clips, std::string& error) {
    clips.clear();
    nlohmann::json manifest;
    if (!readJson(genDir / "sounds" / "manifest.json", manifest, error)) return false;
    if (!manifest.contains("sounds") || !manifest["sounds"].is_array()) {
        error = "sounds/manifest.json: no \"sounds\" array";
        return false;
    }
    for (const auto& e : manifest["sounds"]) {
        ClipReport r;
        // A missing key yields the null default, which is not a string, so absent and wrongly
        // typed fields are caught alike.
        if (!e.is_object() || !e.value("name", nlohmann::json()).is_string() ||
            !e.value("file", nlohmann::json()).is_string()) {
            r.problem = "entry lacks \"name\" or \"file\"";
            clips.push_back(r);
            continue;
        }
        r.name = e["name"];
        r.file = e["file"];
        r.manifestSeconds = e.value("seconds", 0.0);
        r.manifestPeak = e.value("peak", 0.0);
        WavClip clip;
        std::string wavError;
        if (!readClip(genDir / r.file, clip, wavError)) {
            r.problem = wavError;
        } else {
            r.seconds = clip.seconds();
            r.peak = clip.peak();
            // Only the first failing check is reported, in the order rate, peak, mismatch. The
            // peak limit falls between sample values 29204, which passes, and 29205, which does
            // not. Length may differ by up to 2 ms.
            if (clip.sampleRate != kSampleRate)
                r.problem = "sample rate " + std::to_string(clip.sampleRate) + ", expected 44100";
            else if (r.peak > kMaxPeak) r.problem = "peaks above -1 dBFS";
            else if (std::abs(r.seconds - r.manifestSeconds) > 0.002 || std::abs(r.peak - r.manifestPeak) > 0.002)
                r.problem = "length or peak differs from the manifest";
        }
        clips.push_back(r);
    }
    return true;
}

}  // namespace assetgen
