/*
 * Finds DejaVu font files on disk and opens them through FreeType as cairo font faces. houseFont
 * keeps one face per style and calls load the first time a style is wanted. load does no locking
 * of its own and relies on the mutex houseFont holds, which also covers starting the FreeType
 * library.
 */
#include "assetgen/Font.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

namespace assetgen {
namespace {

const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                                 "/usr/local/share/fonts/dejavu"};

const char* fileFor(FontStyle style) {
    switch (style) {
        case FontStyle::Sans: return "DejaVuSans.ttf";
        case FontStyle::SansBold: return "DejaVuSans-Bold.ttf";
        case FontStyle::SerifBold: return "DejaVuSerif-Bold.ttf";
    }
    return "DejaVuSans.ttf";
}

cairo_font_face_t* load(FontStyle style) {
    // The library and faces live until the process ends: cairo keeps using the
    // FT_Face for as long as the font face exists.
    static FT_Library library = nullptr;
    if (!library && FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType failed to start");
    const std::string file = fileFor(style);
    for (const char* dir : kFontDirs) {
        const std::filesystem::path path = std::filesystem::path(dir) / file;
        // An absent file moves the search on to the next folder; a file that exists but cannot be
        // opened ends it with an exception.
        if (!std::filesystem::exists(path)) continue;
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
            throw std::runtime_error(path.string() + ": not a readable font file");
        return cairo_ft_font_face_create_for_ft_face(face, 0);
    }
    throw std::runtime_error(file + " not found in " + kFontDirs[0] + " (install the package fonts-dejavu-core)");
}

}  // namespace

cairo_font_face_t* houseFont(FontStyle style) {
    static std::mutex mutex;
    static cairo_font_face_t* faces[3] = {};
    std::lock_guard<std::mutex> lock(mutex);
    // Indexed by the enum's value, so the array must grow with FontStyle. If load throws, the slot
    // stays null and the next call tries again.
    cairo_font_face_t*& face = faces[int(style)];
    if (!face) face = load(style);
    return face;
}

}  // namespace assetgen
