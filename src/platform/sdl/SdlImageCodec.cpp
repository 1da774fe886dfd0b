/*
 * Moves pictures between files and Bitmap by way of SDL surfaces. Loading decodes the file,
 * converts it to RGBA32 and copies the rows; saving wraps the bitmap's own memory in a surface and
 * encodes that. SurfacePtr frees the surfaces on every return path.
 */
#include "platform/sdl/SdlImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace th {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

bool loadPicture(const std::string& path, Bitmap& out, std::string& error) {
    SurfacePtr raw(IMG_Load(path.c_str()));
    if (!raw) {
        error = path + ": cannot read picture (" + IMG_GetError() + ")";
        return false;
    }
    // RGBA32 is R, G, B, A in byte order on every machine: Rgba8's layout.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        error = path + ": cannot convert picture to RGBA (" + SDL_GetError() + ")";
        return false;
    }
    Bitmap bmp(rgba->w, rgba->h);
    SDL_LockSurface(rgba.get());
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    for (int y = 0; y < rgba->h; ++y) {
        // The surface's rows may be padded, so each is found through pitch and only its pixels are
        // copied.
        std::memcpy(&bmp.at(0, y), src + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * sizeof(Rgba8));
    }
    SDL_UnlockSurface(rgba.get());
    // Assigned only once everything has worked, so a failed load leaves the caller's bitmap as it
    // was.
    out = std::move(bmp);
    return true;
}

bool savePng(const std::string& path, const Bitmap& bitmap, std::string& error) {
    if (bitmap.empty()) {
        error = path + ": nothing to write (empty picture)";
        return false;
    }
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // A failure here is not reported by itself; the write below then fails and supplies the
    // message.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // The surface borrows the bitmap's pixels without copying or owning them, so the bitmap must
    // outlive it.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba8*>(bitmap.data()), bitmap.width(),
                                                    bitmap.height(), 32, bitmap.width() * 4,
                                                    SDL_PIXELFORMAT_RGBA32));
    if (!s) {
        error = path + ": cannot wrap picture (" + SDL_GetError() + ")";
        return false;
    }
    if (IMG_SavePNG(s.get(), path.c_str()) != 0) {
        error = path + ": cannot write PNG (" + IMG_GetError() + ")";
        return false;
    }
    return true;
}

}  // namespace th
