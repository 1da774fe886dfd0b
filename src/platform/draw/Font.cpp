/*
 * Finds font files on disk and converts font fields to and from JSON. Reading a field settles a
 * file name and a size from whichever form the data uses, checks the size, and asks Resources for
 * the matching font. Writing gives the object form with both values, so a default size becomes
 * explicit.
 */
#include "platform/draw/Font.h"

#include <filesystem>

#include "platform/core/Paths.h"
#include "platform/resources/Resources.h"

namespace th {

namespace {
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu/";
}

std::string resolveFontFile(const std::string& file, std::string* error) {
    std::error_code ec;
    // An absolute path is tried just as given, with no fallback. For a relative name the data
    // folder comes before the system folder, so a game's own copy of a font takes precedence.
    if (std::filesystem::path(file).is_absolute()) {
        if (std::filesystem::is_regular_file(file, ec)) return file;
    } else {
        std::string data = findDataFile("fonts/" + file);
        if (!data.empty()) return data;
        std::string system = std::string(kSystemFontFolder) + file;
        if (std::filesystem::is_regular_file(system, ec)) return system;
    }
    if (error) {
        *error = "font \"" + file + "\" not found (looked for data file fonts/" + file + " and in " +
                 kSystemFontFolder + "); install the Debian package fonts-dejavu-core";
    }
    return {};
}

void FieldCodec<const Font*>::read(const Font*& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    std::string file = Font::kDefaultFile;
    int size = 32;
    if (j.is_string()) {
        file = j.get<std::string>();
        // The last colon separates the size: "DejaVuSans.ttf:48" splits into the file name and 48.
        // Without a colon the size stays 32.
        auto colon = file.rfind(':');
        if (colon != std::string::npos) {
            std::string num = file.substr(colon + 1);
            if (num.empty() || num.find_first_not_of("0123456789") != std::string::npos)
                ctx.fail("expected \"FILE\" or \"FILE:SIZE\", not \"" + file + "\"");
            // std::stoi throws on empty or overlong numbers, hence the check above and the cut to
            // five digits. 1000000 is read as 10000, which the range check below still refuses.
            size = std::stoi(num.substr(0, 5));
            file.resize(colon);
        }
    } else if (j.is_object()) {
        if (j.contains("file")) {
            LoadContext::Step step(ctx, "file");
            FieldCodec<std::string>::read(file, j["file"], ctx);
        }
        if (j.contains("size")) {
            LoadContext::Step step(ctx, "size");
            FieldCodec<int>::read(size, j["size"], ctx);
        }
    } else {
        ctx.fail("expected a font: \"DejaVuSans.ttf\", \"DejaVuSans.ttf:48\" or {\"file\": ..., \"size\": ...}");
    }
    if (size < 1 || size > 1024) ctx.fail("font size must be 1 to 1024 pixels");
    v = Resources::font(file, size);
}

Json FieldCodec<const Font*>::write(const Font* const& v, DumpContext&) {
    if (!v) return nullptr;
    return Json{{"file", v->file}, {"size", v->size}};
}

}  // namespace th
